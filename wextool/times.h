// Grid times as wextool writes them.
#ifndef MAGWEX_WEXTOOL_TIMES_H
#define MAGWEX_WEXTOOL_TIMES_H

#include <cstring>
#include <string>

#include "../dataset/wex.h"
#include "../datetime/dts.h"
#include "values.h"

namespace wextool {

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
// "2022-08-30"
std::string dayText(const Clock& c);
// A span in seconds, without a fraction when it is whole: 900, 0.5.
std::string seconds(long long us);

// The stamps of a dataset's grid times in order, "2022-08-30" + between +
// "22:00:00.000" (stampBytes bytes for a year of four digits): the day's
// text and day of year are made once per day, and the clock is advanced by
// the sampling when that is a whole number of milliseconds below a day; any
// other sampling, a jump or a new day takes clockOf. Each stamp is written
// straight to its place, the day copied as a block of fixed size.
class Stamps {
 public:
  static constexpr int stampBytes = 23;

  Stamps(const iwex& set, char between);
  // Writes the stamp of grid sample i at out (room for 2 * stampBytes);
  // returns the bytes written.
  int write(int i, char* out) {
    if (!(i == last + 1 && whole && advance())) start(i);
    last = i;
    std::memcpy(out, day, sizeof day);
    char* const p = out + clockAt;
    pair(p, now.hour);
    p[2] = ':';
    pair(p + 3, now.minute);
    p[5] = ':';
    pair(p + 6, now.second);
    p[8] = '.';
    p[9] = static_cast<char>('0' + now.milli / 100);
    pair(p + 10, now.milli % 100);
    return clockAt + clockBytes;
  }
  int dayOfYear() const { return yday; }

 private:
  static constexpr int clockBytes = 12;  // "22:00:00.000"

  // A clock of the day, or a step of it.
  struct Hms {
    int hour, minute, second, milli;
  };
  static void pair(char* p, int v) { putPair(p, static_cast<unsigned>(v)); }
  // Adds the step to the clock; false when it runs past the day.
  bool advance() {
    Hms t{now.hour + step.hour, now.minute + step.minute, now.second + step.second,
          now.milli + step.milli};
    if (t.milli >= 1000) t.milli -= 1000, ++t.second;
    if (t.second >= 60) t.second -= 60, ++t.minute;
    if (t.minute >= 60) t.minute -= 60, ++t.hour;
    if (t.hour >= 24) return false;
    now = t;
    return true;
  }
  void start(int i);

  const iwex& set;
  char between;
  bool whole = false;  // the sampling is whole milliseconds, below a day
  Hms step{0, 0, 0, 0};
  Hms now{0, 0, 0, 0};
  int last = -2;    // the sample stamped last
  char day[32];     // "2022-08-30" and between, for the day of sample last
  int clockAt = 0;  // where the clock begins: behind the day and between
  int yday = 0;
};

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_TIMES_H
