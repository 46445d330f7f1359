// dts: calendar day numbers, time spans and points in time.
//
// Everything lives in namespace DT. Nothing throws: readers return false and
// leave a defined fallback value (span 0, date -1).
//
// Day numbers count calendar days of the proleptic Gregorian calendar, day 0
// being 1 March of year 0 (astronomical years: year 0 is a leap year).
//   DT::absDay(1, 1, 2000);          // 730425
//   int c[3]; DT::dmyDate(c, 0);     // c = {1, 3, 0}: 1 March of year 0
//
// A span (DT::time) is a signed count of microseconds with a text form:
//   DT::time t; t.set("1h30m");      // true, 5400 s
//   t.get();                         // "1h 30m"
//   t.set("1.5m");                   // false, 0: fractions only with seconds
//
// A point in time (DT::date) is a signed count of microseconds since
// 00:00:00 of day number 0; every negative count is undefined.
//   DT::date d("31.08.2022 23:59:59.5");
//   d.getstr(3);                     // "31.08.2022 23:59:59.500"
//   DT::date("1 jan 2000 0:0:0").good();  // true
//   DT::date("").good();             // false, count -1
#ifndef MAGWEX_DATETIME_DTS_H
#define MAGWEX_DATETIME_DTS_H

#include <string>

namespace DT {

// Time units in microseconds, the unit of DT::time and DT::date counts.
constexpr long long usPerMs = 1000;
constexpr long long usPerS = 1000 * usPerMs;
constexpr long long usPerMin = 60 * usPerS;
constexpr long long usPerHour = 60 * usPerMin;
constexpr long long usPerDay = 24 * usPerHour;

// Half a unit of the n-th decimal of a second, in microseconds, n = 0..5:
// {500000, 50000, 5000, 500, 50, 5}. Used for rounding to n decimals.
extern const int rnd[6];

// Microseconds in one unit of the k-th decimal of a second, at index k - 1,
// k = 1..6: {100000, 10000, 1000, 100, 10, 1}.
extern const int pwd[6];

// Month abbreviations "Jan" .. "Dec" in calendar order; read, never written.
extern const char* const mon[12];

// The count of the undefined date given by the default constructor and by a
// failed read. Every negative count is undefined, not only this one.
constexpr long long undefined_date = -1;

// ---- Calendar day numbers ---------------------------------------------------
//
// Nothing is validated: a day beyond the month's length runs on into the next
// month (absDay(31, 2, 2001) == absDay(3, 3, 2001)). Results outside the
// domain (years from 0, day numbers from 0) are those of the defining integer
// formulas; intermediates are computed in 64 bits, so years so large that the
// formulas leave the 32-bit range give a wrapped result, never undefined
// behaviour.

// Day number of a date given as day, month, year.
//   absDay(1, 3, 0) == 0, absDay(29, 2, 0) == -1, absDay(1, 1, 1970) == 719468
int absDay(int day, int month, int year);

// Day number of c[0] day, c[1] month, c[2] year; same results as the other
// form for months 1 to 12.
int absDay(int const* c);

// Writes the date of day number n to c[0] day, c[1] month, c[2] year.
//   dmyDate(c, 1491308);   // {24, 3, 4083}
void dmyDate(int* c, int n);

// Day of the year, 1 for 1 January up to 365 or 366.
//   relDay(1, 3, 2000) == 61, relDay(1, 3, 1900) == 60
int relDay(int day, int month, int year);

// Inverse of relDay: day of the year yday of year -> day and month.
// The day of the year is taken modulo the year's length, so 0 gives
// 31 December and the day after the last gives 1 January.
void dmDate(int yday, int year, int& day, int& month);

// Number of days of a month; month 13 is January of the next year, 14 its
// February, and so on. lMonth(2, 1900) == 28, lMonth(14, 2003) == 29.
// Month numbers below 1 are reduced the same way toward earlier years.
int lMonth(int month, int year);

// ---- Time span ---------------------------------------------------------------

class time {
 public:
  long long us;  // the span in microseconds; every value is a span

  time();                         // 0
  time(long long const& us);      // the given count of microseconds
  time(std::string const& text);  // set(text), result ignored: bad text gives 0

  operator long long() const;  // the count of microseconds

  // Reads a span text: terms "<number>[unit]" added up, unit one of s, m, h, d
  // (none means seconds), blanks (spaces only) optional between and inside
  // terms, a fraction of up to 7 counted digits allowed only with seconds and
  // rounded half up to microseconds. Returns false, leaving the span at 0, for
  // any other text, the empty text, a number above 2147483647, a total
  // beyond the 64-bit range, or a text longer than 2147483647 bytes.
  //   "86400s" -> 1 day;  "1d 2h 3m 4.5s" -> 93784.5 s;  "1 2" -> 3 s
  //   "1m.5" -> 60.5 s;   "1.5m", "-1s", "1S", "1e3", "" -> false, 0
  bool set(std::string const& text);

  // The span text: "0s" for 0, else the non-zero parts with their unit letters
  // separated by blanks, the fraction of a second directly behind the seconds
  // or, without whole seconds, as a part of its own; negative spans start
  // with "-" and two blanks. Every text written for a span >= 0 reads back
  // to the same span.
  //   90 s -> "1m 30s";  60.5 s -> "1m .5s";  -1 s -> "-  1s"
  // The most negative count is written with its exact magnitude,
  // "-  106751991d 4h 54.775808s".
  std::string get() const;

  // Clock text "days hours:minutes:seconds" with n decimals: n = 0..5 rounds
  // half up at the n-th decimal, n >= 6 gives six decimals unrounded, n < 0
  // truncates to whole seconds without a fraction.
  //   1.55 s, n = 1 -> "0 0:0:1.6";  90061.0005 s, n = 3 -> "1 1:1:1.001"
  // A negative span is written as "-" followed by the text of its magnitude.
  // The parts are computed in 64 bits, so every span, also one of 2^31
  // minutes or more, is written exactly.
  std::string rgetstr(int n);
};

// ---- Point in time -------------------------------------------------------------
//
// Component array: seven ints, day, month, year, hour, minute, second,
// microsecond. Dates from 01.03.0000 00:00:00 on are defined; conversions are
// done in 64 bits, so every count >= 0 converts exactly (years up to 292277).

class date {
 public:
  long long us;  // microseconds since 00:00:00 of day number 0; < 0 undefined

  date();  // undefined, count -1
  // Defined here, so that copying a date or making one of a count costs no
  // call: the converter makes one for every reading.
  date(date const& d) = default;         // copy
  date(long long const& us) : us(us) {}  // the given count; negative is undefined
  date(std::string const& text);         // set(text), result ignored
  date& operator=(date const& d) = default;

  // Reads a date-time text (DT::setDate) and makes the count with setnc.
  // Returns good(): false, with the count -1, for a refused text (one with a
  // NUL byte inside or longer than 2147483647 bytes included); false, with
  // the negative count of that instant, for an accepted text before 1 March
  // of year 0; false, with the count -1, for a text whose count leaves the
  // 64-bit range.
  //   "31.08.2022 23:59:59.5", "1 jan 2000 0:0:0"   -> true
  //   "1.1.2000 0:0", "1.1.2000 24:0:0", "1.1.0 0:0:0" -> false
  bool set(std::string const& text);

  // Makes the count from a component array, without any check (a day beyond
  // the month runs on). A count that would leave the 64-bit range gives the
  // undefined date -1.
  void setnc(int const* c);

  // Fills all seven components from the count, defined or not.
  void getnc(int* c) const;

  // getnc for a defined date; returns good() and leaves c alone otherwise.
  bool get(int* c) const;

  // Replaces s by the date-time text with n decimals (DT::getDate, fraction
  // cut off) for a defined date; returns good() and leaves s alone otherwise.
  bool get(std::string& s, int n);

  // The date-time text with n decimals, fraction cut off; "" when undefined.
  //   getstr(0) -> "01.01.2000 00:00:00";  getstr(3) -> "01.01.2000 00:00:00.000"
  std::string getstr(int n) const;

  // As get(s, n) and getstr(n), but rounded half up to n decimals for n = 0..5;
  // the carry may run into the seconds, the day and the year.
  //   31.12.1999 23:59:59.999999, n = 5 -> "01.01.2000 00:00:00.00000"
  bool rget(std::string& s, int n);
  std::string rgetstr(int n);

  bool good() const;       // count >= 0
  bool operator!() const;  // count < 0

  // Shift by a span or a count of microseconds. The counts are added whether
  // the date is defined or not (date(-1) + 1 is 01.03.0000 00:00:00); a sum
  // beyond the 64-bit range gives the undefined date -1.
  date operator+(time const& t) const;
  date operator+(long long const& us) const;
  date operator+(int us) const;
  date& operator+=(time const& t);
  date& operator+=(long long const& us);
  date& operator+=(int us);

  // The span from d to this date (this count minus d's), saturated at the
  // 64-bit limits.
  time operator-(date const& d) const;

  // Signed comparison of the counts: the undefined date is earlier than every
  // defined one.
  bool operator<=(date const& d) const;
  bool operator>=(date const& d) const;
};

// ---- Date-time text ---------------------------------------------------------------

// Reads a date-time text into the component array c: optional whitespace, then
// the numeric form "day.month.year" or the month-name form "day month year"
// (blanks after the day, three letters of a month in any case, optional
// whitespace before the year), whitespace, "hour:minute:second", an optional
// "." and fraction, optional whitespace, the end. Returns false for any other
// text or a field out of range (day 1-31, month 1-12, year >= 0, hour 0-23,
// minute and second 0-59); the components read before the failure stay.
// Positions are ints: the text must be shorter than 2147483647 characters.
bool setDate(int* c, char const* text);

// Reads an unsigned decimal number at text[p], advancing p; skips whitespace
// first when skip is true. Returns -1 when no digit is there (p then stands
// where the skip left it) or when the number exceeds 2147483647 (p then stands
// behind its digits).
int ird(int& p, char const* text, bool skip);

// Reads the fraction that starts with the "." at text[p], advancing p past it
// and all the digits behind it. The first seven digits count, rounded half up
// to microseconds: ".1234565" -> 123457, ".99999995" -> 1000000.
int frd(int& p, char const* text);

// Writes the components as "dd.mm.yyyy hh:mm:ss" followed, for n > 0, by "."
// and min(n, 6) decimals of the second (cut off, not rounded).
//   n = 6 -> "31.08.2022 23:59:59.500000"
std::string getDate(int const* c, int n);

}  // namespace DT

#endif  // MAGWEX_DATETIME_DTS_H
