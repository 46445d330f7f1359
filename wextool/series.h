// The samples of one dataset as wextool works with them: the dataset's
// header, read through the dataset library, and every channel's samples on
// the dataset's time grid, undefined samples as NaN.
#ifndef MAGWEX_WEXTOOL_SERIES_H
#define MAGWEX_WEXTOOL_SERIES_H

#include <string>
#include <vector>

#include "../dataset/wex.h"

// One channel of a dataset with its samples 0 .. length - 1 of the grid.
struct Channel {
  int number = 0;
  std::string name, unit, code;  // code by its name: u2, u3, u4, f4, txt
  std::string file;              // the data file's path
  long long bytes = -1;          // size of the data file; -1 when it cannot be opened
  long long expected = 0;        // size the description gives it
  std::vector<double> values;    // empty when the data file could not be read
  std::string problem;           // why the channel is not as described; empty when it is
};

struct Series {
  iwex set;  // header fields of the dataset, opened read-only; Time(i) of the grid
  std::vector<Channel> channels;

  int length() const { return set.length; }
  long long samplingUs() const { return static_cast<long long>(set.sampling); }
  // The time that count samples span, in microseconds, saturated at the
  // 64-bit limits.
  long long spanUs(long long count) const;
};

// Microseconds per millisecond, second and day: the unit of DT::date counts.
constexpr long long usPerMs = 1000;
constexpr long long usPerS = 1000000;
constexpr long long dayUs = 86400 * usPerS;

// Longest dataset that wextool reads: 100 days of one-second samples.
constexpr int maxSamples = 8640000;

// Opens the dataset of description path p (".wex" optional) and reads every
// channel. False, with the reason in error, when the description cannot be
// read or the dataset is too long; a channel whose data file does not match
// the description gets its problem and the others are still read.
bool load(const std::string& p, Series& s, std::string& error);

// True when channel 0, the one that export and plot use, was read; else
// false with the reason in error.
bool hasSamples(const Series& s, std::string& error);

// The reason of a dataset status after a failed open.
std::string describeStatus(int status);

// Grid time rounded half up to the millisecond, the carry running into the
// seconds, the day and the year, never second 60.
struct Clock {
  int year, month, day, hour, minute, second, milli;
};
Clock clockOf(const DT::date& d);
// "2022-08-30" + between + "22:00:00.000"
std::string clockText(const Clock& c, char between);
// "2022-08-30T22:00:00.000Z"
std::string isoTime(const DT::date& d);
// A value with the fewest decimals, at least 2 and at most 9, that read back
// as the same single-precision value: 48983.48, 0.125.
std::string number(double v);
// A span in seconds, without a fraction when it is whole: 900, 0.5.
std::string seconds(long long us);

#endif  // MAGWEX_WEXTOOL_SERIES_H
