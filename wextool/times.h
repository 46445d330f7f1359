// Grid times as wextool writes them.
#ifndef MAGWEX_WEXTOOL_TIMES_H
#define MAGWEX_WEXTOOL_TIMES_H

#include <string>

#include "../dataset/wex.h"
#include "../datetime/dts.h"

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
// "22:00:00.000" (stampBytes bytes for a year of four digits): the day's text and day of year are
// made once per day and the clock advanced by the sampling when that is a whole number of
// milliseconds; any other sampling, or a jump, takes clockOf.
class Stamps {
 public:
  static constexpr int stampBytes = 23;

  Stamps(const iwex& set, char between);
  // Writes the stamp of grid sample i at out (room for 2 * stampBytes);
  // returns the bytes written.
  int write(int i, char* out);
  int dayOfYear() const { return yday; }

 private:
  void start(int i);

  const iwex& set;
  char between;
  long long stepMs = 0;  // the sampling in milliseconds; 0 when it is not whole
  int last = -2;         // the sample stamped last
  long long msOfDay = 0;
  char day[24];  // "2022-08-30"
  int dayBytes = 0;
  int yday = 0;
};

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_TIMES_H
