/*
 * Pins down the calendar and time arithmetic of the DT code with fixed tables, full walks and
 * generated values. The tests build up in layers: day numbers and their inverse, then spans of
 * microseconds, then the readers and writers of date text, then the point in time that joins them
 * as one signed 64-bit count. Expected values in the later layers are computed with absDay and
 * usPerDay, so a fault in the day numbers shows up there too, and the first failing group is the
 * one to look at. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "../datetime/dts.h"

namespace {

// Day 0 is 1 March of year 0, so this is the day number of 1 January 2000 times the microseconds
// of a day. The tables below check 730425 itself against absDay.
constexpr long long newYear2000 = 730425 * DT::usPerDay;  // 01.01.2000 00:00:00

// The members run day, month, year despite the order in the name, so {29, 2, 2000} is 29 February
// 2000. The int arrays passed to DT use the same order.
struct Ymd {
  int day, month, year;
};

// ---- Calendar day numbers ---------------------------------------------------

TEST(DayNumber, BothAbsDayFormsGiveReferenceDayNumbers) {
  struct Case {
    Ymd d;
    int n;
  };
  // Starting the year in March puts the leap day last. From 1 March to 31 December there are 306
  // days, which makes 1.1.1 number 306, and 29.2.0 is the day before the origin, -1. 1.3.2000 lies
  // 31 + 29 = 60 days after 1.1.2000, hence 730485.
  const Case cases[] = {
      {{1, 3, 0}, 0},           {{29, 2, 0}, -1},       {{1, 1, 1}, 306},
      {{1, 1, 1970}, 719468},   {{1, 1, 2000}, 730425}, {{24, 3, 4083}, 1491308},
      {{31, 12, 1999}, 730424}, {{1, 3, 2000}, 730485},
  };
  for (const Case& c : cases) {
    // The array form must give the same number as the form with three arguments, so both are held
    // against one expected value.
    int const a[3] = {c.d.day, c.d.month, c.d.year};
    EXPECT_EQ(DT::absDay(c.d.day, c.d.month, c.d.year), c.n)
        << c.d.day << "." << c.d.month << "." << c.d.year;
    EXPECT_EQ(DT::absDay(a), c.n) << c.d.day << "." << c.d.month << "." << c.d.year;
  }
}

TEST(DayNumber, DmyDateGivesReferenceDates) {
  struct Case {
    int n;
    Ymd d;
  };
  // 146097 is the length of 400 Gregorian years, so 146096 is the leap day that closes the first
  // cycle and 146097 opens the next. 106751991 is the last day that a signed 64-bit count of
  // microseconds reaches: LLONG_MAX / usPerDay.
  const Case cases[] = {
      {0, {1, 3, 0}},         {306, {1, 1, 1}},         {719468, {1, 1, 1970}},
      {730425, {1, 1, 2000}}, {1491308, {24, 3, 4083}}, {730484, {29, 2, 2000}},
      {146096, {29, 2, 400}}, {146097, {1, 3, 400}},    {106751991, {10, 3, 292277}},
  };
  for (const Case& c : cases) {
    int a[3] = {};
    DT::dmyDate(a, c.n);
    EXPECT_EQ(a[0], c.d.day) << c.n;
    EXPECT_EQ(a[1], c.d.month) << c.n;
    EXPECT_EQ(a[2], c.d.year) << c.n;
  }
}

TEST(DayNumber, DmyDateWritesOnlyTheFirstThreeElements) {
  // Elements 3 to 6 hold the time of day in a seven-element component array. The nonzero values
  // there would show a write past the date part.
  int c[7] = {0, 0, 0, 4, 5, 6, 7};
  DT::dmyDate(c, 730425);
  EXPECT_EQ(c[3], 4);
  EXPECT_EQ(c[6], 7);
}

// Walks every day from 1 March of year 0 to the year 10000: each day number
// converts back to its date, the next day number is the next calendar day,
// and the day of the year runs from 1 and converts back.
TEST(DayNumber, EveryDayRoundTripsAndFollowsThePreviousDay) {
  // The loop includes this day, so the step from 31.12.9999 to 1.1.10000 is covered as well.
  int const last = DT::absDay(1, 1, 10000);
  int prev[3];
  // Day 0 has to be converted before the loop, because the first pass already compares day 1 with
  // its predecessor.
  DT::dmyDate(prev, 0);
  int yday = 61;  // 1 March of the leap year 0
  for (int n = 1; n <= last; ++n) {
    int c[3];
    DT::dmyDate(c, n);
    // The checks in this loop are ASSERTs so that the first wrong day ends the test. With EXPECT,
    // one broken formula could report a failure for each of more than three million days.
    ASSERT_EQ(DT::absDay(c), n) << n;
    ASSERT_EQ(DT::absDay(c[0], c[1], c[2]), n) << n;
    bool const sameMonth = c[0] == prev[0] + 1 && c[1] == prev[1] && c[2] == prev[2];
    // A first of the month may follow only the last day of the previous month as lMonth gives it,
    // so this also ties lMonth to dmyDate. For example 1.3.2000 is accepted after 29.2.2000 but
    // not after 28.2.2000. December is the one month after which the year must go up.
    bool const nextMonth = c[0] == 1 && prev[0] == DT::lMonth(prev[1], prev[2]) &&
                           ((c[1] == prev[1] + 1 && c[2] == prev[2]) ||
                            (prev[1] == 12 && c[1] == 1 && c[2] == prev[2] + 1));
    ASSERT_TRUE(sameMonth || nextMonth) << n;
    // The expected day of the year is counted here without calling DT, so relDay is checked
    // against an independent number. Year 0 reaches 61 + 305 = 366 on 31 December, and 1 January
    // sets the count back to 1.
    yday = c[1] == 1 && c[0] == 1 ? 1 : yday + 1;
    ASSERT_EQ(DT::relDay(c[0], c[1], c[2]), yday) << n;
    int day = 0, month = 0;
    // The year has to be passed in because the same day of the year means different dates: 60 is
    // 29 February in a leap year and 1 March in any other.
    DT::dmDate(yday, c[2], day, month);
    ASSERT_EQ(day, c[0]) << n;
    ASSERT_EQ(month, c[1]) << n;
    // This must stay the last step, since the comparisons above need the date of the day before.
    std::copy(c, c + 3, prev);
  }
}

TEST(DayNumber, NeighbouringDaysAcrossMonthAndYearEnds) {
  struct Case {
    Ymd from;
    int step;
    Ymd to;
  };
  // 1900 is divisible by 100 but not by 400, so 28 February is followed by 1 March; 2000 is
  // divisible by 400 and has a 29 February.
  const Case cases[] = {
      {{28, 2, 2000}, 1, {29, 2, 2000}},  {{28, 2, 1900}, 1, {1, 3, 1900}},
      {{1, 1, 2000}, -1, {31, 12, 1999}}, {{1, 3, 2000}, -1, {29, 2, 2000}},
      {{31, 12, 2022}, 1, {1, 1, 2023}},  {{30, 4, 2022}, 1, {1, 5, 2022}},
  };
  for (const Case& c : cases) {
    int a[3];
    // The step is taken on the day number, not on the fields, so each case passes through both
    // conversions.
    DT::dmyDate(a, DT::absDay(c.from.day, c.from.month, c.from.year) + c.step);
    EXPECT_EQ(a[0], c.to.day) << c.from.day << "." << c.from.month << "." << c.from.year;
    EXPECT_EQ(a[1], c.to.month) << c.from.day << "." << c.from.month << "." << c.from.year;
    EXPECT_EQ(a[2], c.to.year) << c.from.day << "." << c.from.month << "." << c.from.year;
  }
}

TEST(DayNumber, DayBeyondMonthLengthRunsIntoNextMonth) {
  int const beyond[3] = {31, 2, 2001};
  // absDay does not check the day against the month. February 2001 has 28 days, so its "31st" is
  // 31 - 28 = 3 days into March.
  EXPECT_EQ(DT::absDay(31, 2, 2001), DT::absDay(3, 3, 2001));
  EXPECT_EQ(DT::absDay(beyond), DT::absDay(3, 3, 2001));
  int c[3];
  DT::dmyDate(c, DT::absDay(31, 2, 2001));
  EXPECT_EQ(c[0], 3);
  EXPECT_EQ(c[1], 3);
  EXPECT_EQ(c[2], 2001);
  // The overrun also crosses the year end, and on the other side day 0 of a month is the last day
  // of the month before.
  EXPECT_EQ(DT::absDay(32, 12, 1999), DT::absDay(1, 1, 2000));
  EXPECT_EQ(DT::absDay(0, 3, 2000), DT::absDay(29, 2, 2000));
}

// Outside the domain the results are those of the integer formulas with
// division truncating toward zero, not the true proleptic dates.
TEST(DayNumber, OutsideTheDomainTheFormulasDecide) {
  // Here truncation still matches the true date: 1.1.0 is number -60, and the 365 days of year -1
  // before it give -425.
  EXPECT_EQ(DT::absDay(1, 1, -1), -425);
  EXPECT_EQ(DT::absDay(1, 1, -4), -1520);  // the true date would be -1521
  int c[3];
  // The result 0.3.0 is not a calendar date, so negative day numbers must not be shown as dates.
  // The text members of DT::date return an empty text for negative counts.
  DT::dmyDate(c, -1);
  EXPECT_EQ(c[0], 0);  // not 29 February
  EXPECT_EQ(c[1], 3);
  EXPECT_EQ(c[2], 0);
}

// Years so large that the formulas leave 32 bits give the low 32 bits of the
// 64-bit result; under the sanitizers this also shows the absence of overflow.
TEST(DayNumber, HugeArgumentsWrapWithoutOverflow) {
  int const huge[3] = {1, 3, INT_MAX};
  EXPECT_EQ(DT::absDay(1, 3, INT_MAX), -1626719229);
  EXPECT_EQ(DT::absDay(huge), -1626719229);
  // Months are reduced modulo 12. 2147483647 leaves 7, and -2147483648 leaves -8, which is 4 once
  // 12 is added.
  EXPECT_EQ(DT::lMonth(INT_MAX, 0), 31);        // month 2147483647 is July
  EXPECT_EQ(DT::lMonth(INT_MIN, INT_MIN), 30);  // month -2147483648 is April
  int c[3];
  // No results are compared for the calls from here on, as none are specified. They are made so
  // that a sanitizer build can report undefined behaviour on the extreme arguments.
  DT::dmyDate(c, INT_MAX);
  DT::dmyDate(c, INT_MIN);
  int day, month;
  DT::dmDate(INT_MAX, INT_MAX, day, month);
  DT::dmDate(INT_MIN, INT_MIN, day, month);
  DT::relDay(INT_MAX, INT_MAX, INT_MAX);
  DT::relDay(INT_MIN, INT_MIN, INT_MIN);
  DT::absDay(INT_MIN, INT_MIN, INT_MIN);
}

TEST(DayNumber, RelDayGivesDayOfYear) {
  struct Case {
    Ymd d;
    int yday;
  };
  // 1 March tells the leap years apart: it is day 61 in 2000 and in year 0, which counts as a leap
  // year, and day 60 in 1900 and 2001.
  const Case cases[] = {
      {{1, 1, 2001}, 1},     {{1, 3, 2000}, 61},    {{1, 3, 1900}, 60},  {{1, 3, 2001}, 60},
      {{31, 12, 2000}, 366}, {{31, 12, 2001}, 365}, {{29, 2, 2004}, 60}, {{1, 3, 0}, 61},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DT::relDay(c.d.day, c.d.month, c.d.year), c.yday)
        << c.d.day << "." << c.d.month << "." << c.d.year;
  }
}

TEST(DayNumber, DmDateReducesModuloTheYearLength) {
  struct Case {
    int yday, year;
    int day, month;
  };
  // Day 0 wraps to 31 December and day 366 of 2001 wraps to 1 January, 366 - 365 = 1. Only day and
  // month are returned, so a caller that passes a number outside the year must adjust the year
  // itself.
  const Case cases[] = {
      {60, 2000, 29, 2},   {60, 2001, 1, 3},  {0, 2001, 31, 12}, {366, 2001, 1, 1},
      {366, 2000, 31, 12}, {367, 2000, 1, 1}, {1, 1900, 1, 1},   {365, 1900, 31, 12},
  };
  for (const Case& c : cases) {
    int day = 0, month = 0;
    DT::dmDate(c.yday, c.year, day, month);
    EXPECT_EQ(day, c.day) << c.yday << " of " << c.year;
    EXPECT_EQ(month, c.month) << c.yday << " of " << c.year;
  }
}

TEST(DayNumber, LMonthReducesMonthNumbersToTheCalendar) {
  struct Case {
    int month, year, days;
  };
  // A month outside 1 to 12 moves into a neighbouring year, and that year decides about the leap
  // day. Month 14 of 2003 is February 2004 with 29 days, while month 14 of 2000 is February 2001
  // with 28. Downwards, month 0 is December of the year before, so month -10 of 2001 is February
  // 2000.
  const Case cases[] = {
      {2, 2000, 29},  {2, 1900, 28},  {2, 2004, 29},   {2, 2001, 28},   {1, 2001, 31},
      {4, 2001, 30},  {12, 2001, 31}, {13, 2001, 31},  {14, 2003, 29},  {14, 2000, 28},
      {26, 2002, 29}, {0, 2001, 31},  {-10, 2001, 29}, {-22, 2001, 28},  // below 1: earlier years
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DT::lMonth(c.month, c.year), c.days) << c.month << " of " << c.year;
  }
}

// ---- Time span ---------------------------------------------------------------

TEST(Span, SetReadsValidTexts) {
  struct Case {
    const char* text;
    long long us;
  };
  // Parts add up, may repeat, and count as seconds without a unit, so "1 2" is 3 seconds. A
  // fraction is rounded half up at its seventh digit and later digits are ignored: "1.99999949" is
  // cut to .9999994 and gives 1999999, while "1.9999999" carries to 2 seconds. The last text is
  // exactly LLONG_MAX microseconds: 106751991 days, 4 hours and 54.775807 seconds.
  const Case cases[] = {
      {"86400s", DT::usPerDay},
      {"1s", DT::usPerS},
      {"0s", 0},
      {"0", 0},
      {"1.5", 1500000},
      {".5s", 500000},
      {"1d 2h 3m 4.5s", 93784500000},
      {"1h30m", 5400 * DT::usPerS},
      {"5 m", 300 * DT::usPerS},
      {"1 2", 3 * DT::usPerS},
      {"1m .5s", 60500000},
      {"1m.5", 60500000},
      {"0.0000005", 1},
      {"0.0000004", 0},
      {"1.99999949", 1999999},
      {"1.9999999", 2 * DT::usPerS},
      {".9999995", DT::usPerS},
      {"5.s", 5 * DT::usPerS},
      {"5.", 5 * DT::usPerS},
      {"  1s  ", DT::usPerS},
      {"2d 2d", 4 * DT::usPerDay},
      {"0001s", DT::usPerS},
      {"1d1h1m1s", 90061 * DT::usPerS},
      {"2147483647", 2147483647 * DT::usPerS},
      {"106751991d", 106751991 * DT::usPerDay},
      {"106751991d 4h 54.775807s", LLONG_MAX},
  };
  for (const Case& c : cases) {
    // The span starts at a nonzero value, so a set that returned true without storing anything
    // would fail even for the texts that mean 0.
    DT::time t(7);
    EXPECT_TRUE(t.set(c.text)) << c.text;
    EXPECT_EQ(t.us, c.us) << c.text;
  }
}

// Invalid texts leave the span at 0 even when it held something before.
TEST(Span, SetRefusesInvalidTextsAndLeavesZero) {
  // The elements are std::string because one text carries a NUL byte that a plain C string would
  // lose. Only seconds may have a fraction, units are lower case, and tabs and line feeds do not
  // separate parts. "-  .5s" is what get writes for a negative span, so such texts cannot be read
  // back by set. 54.775808 in the list of large values is one microsecond above LLONG_MAX.
  const std::string cases[] = {
      "1.5m",
      "3 .5",
      "-1s",
      "1S",
      "1x",
      "1e3",
      "1:00",
      "",
      "   ",
      "1s\t2s",
      "1s\t",
      "1s\n",
      ".",
      ".s",
      "s",
      "1ss",
      "1s 1.5m",
      "5.m",
      "1.5h",
      "1.5d",
      "-  .5s",
      "+1s",
      "1s x",
      std::string("1s\0", 3),
      // Numbers beyond the signed 32-bit range and totals beyond 64 bits.
      "2147483648",
      "2147483648s",
      "99999999999999999999s",
      "2147483647d",
      "106751992d",
      "106751991d 4h 54.775808s",
      "106751991d 106751991d",
  };
  for (const std::string& text : cases) {
    DT::time t(7);
    EXPECT_FALSE(t.set(text)) << text;
    EXPECT_EQ(t.us, 0) << text;
  }
}

TEST(Span, ConstructorsGiveTheSpanOrZero) {
  EXPECT_EQ(DT::time().us, 0);
  EXPECT_EQ(DT::time(1000000LL).us, DT::usPerS);
  EXPECT_EQ(static_cast<long long>(DT::time(-5LL)), -5);
  EXPECT_EQ(DT::time(std::string("1h")).us, 3600 * DT::usPerS);
  // A constructor cannot report a refused text, and its result 0 looks the same as a valid "0s".
  // Code that must tell them apart has to call set.
  EXPECT_EQ(DT::time(std::string("1.5m")).us, 0);
}

TEST(Span, GetWritesSpanTexts) {
  struct Case {
    long long us;
    const char* text;
  };
  // Parts that are zero are left out, except that an empty span is written "0s". Seconds below 1
  // have no leading 0, and trailing zeros of the fraction are dropped: 250 microseconds after a
  // full second read "1.00025s". The magnitude of LLONG_MIN is one more than LLONG_MAX, so it
  // cannot be formed by negating a long long.
  const Case cases[] = {
      {0, "0s"},
      {DT::usPerS, "1s"},
      {DT::usPerDay, "1d"},
      {90 * DT::usPerS, "1m 30s"},
      {1500000, "1.5s"},
      {500000, ".5s"},
      {60500000, "1m .5s"},
      {3600 * DT::usPerS + 1, "1h .000001s"},
      {90061000250, "1d 1h 1m 1.00025s"},
      {172805 * DT::usPerS, "2d 5s"},
      {DT::usPerDay + 500000, "1d .5s"},
      {1, ".000001s"},
      {-DT::usPerS, "-  1s"},
      {-500000, "-  .5s"},
      {-90 * DT::usPerS, "-  1m 30s"},
      {LLONG_MAX, "106751991d 4h 54.775807s"},
      {LLONG_MIN, "-  106751991d 4h 54.775808s"},
  };
  for (const Case& c : cases) EXPECT_EQ(DT::time(c.us).get(), c.text) << c.us;
}

TEST(Span, GetTextReadsBackToTheSameSpan) {
  // The seed is fixed, so each run tests the same spans and a failure can be repeated. It must not
  // be 0, which xorshift would never leave.
  unsigned long long x = 88172645463325252ULL;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;  // xorshift: spans of every size, fractions included
    x ^= x >> 7;
    x ^= x << 17;
    // The shift runs from 1 to 60. At least 1 keeps the sign bit clear, which is needed because
    // set refuses the minus sign that get writes; the larger shifts leave spans of a few
    // microseconds.
    long long const us = static_cast<long long>(x >> (1 + i % 60));
    DT::time t;
    ASSERT_TRUE(t.set(DT::time(us).get())) << us;
    ASSERT_EQ(t.us, us) << us;
  }
  DT::time t;
  EXPECT_TRUE(t.set(DT::time(LLONG_MAX).get()));
  EXPECT_EQ(t.us, LLONG_MAX);
}

TEST(Span, RgetstrRoundsHalfUpAtTheGivenDecimal) {
  struct Case {
    long long us;
    int n;
    const char* text;
  };
  // The form is days, then hours, minutes and seconds without padding. For n from 0 up the value
  // is rounded, 1.55 to 1.6 at one decimal; a negative n cuts, so 1.9 seconds become 1, and n
  // above 6 acts as 6. Negative spans round by magnitude, away from zero at the half. LLONG_MAX
  // must round to 55 seconds, although adding half a second to that count would overflow.
  const Case cases[] = {
      {90 * DT::usPerS, 0, "0 0:1:30"},
      {1550000, 1, "0 0:0:1.6"},
      {999999, 5, "0 0:0:1.00000"},
      {90061000500, 3, "1 1:1:1.001"},
      {1500000, 0, "0 0:0:2"},
      {1499999, 0, "0 0:0:1"},
      {1900000, -1, "0 0:0:1"},
      {1999999, 6, "0 0:0:1.999999"},
      {1999999, 9, "0 0:0:1.999999"},
      {1234567, 2, "0 0:0:1.23"},
      {DT::usPerDay - 1, 5, "1 0:0:0.00000"},  // the carry runs into the days
      {0, 4, "0 0:0:0.0000"},
      {2147483648LL * 60 * DT::usPerS, 0, "1491308 2:8:0"},  // 2^31 minutes
      {LLONG_MAX, 6, "106751991 4:0:54.775807"},
      {LLONG_MAX, 0, "106751991 4:0:55"},
      // Negative spans: "-" and the text of the magnitude.
      {-1550000, 1, "-0 0:0:1.6"},
      {-90 * DT::usPerS, -1, "-0 0:1:30"},
      {LLONG_MIN, 0, "-106751991 4:0:55"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DT::time(c.us).rgetstr(c.n), c.text) << c.us << " n=" << c.n;
  }
}

// ---- Date-time text readers ---------------------------------------------------

TEST(Ird, ReadsUnsignedDigitRuns) {
  struct Case {
    const char* text;
    bool skip;
    int value, end;
  };
  // The result is -1 both when no digit is found and when the number exceeds INT_MAX; the end
  // position tells them apart, as an oversized run is still consumed to its last digit. Skipped
  // whitespace stays consumed even if no digit follows, so "  x" ends at 2, while without skip the
  // position does not move.
  const Case cases[] = {
      {"123x", false, 123, 3},       {"007", false, 7, 3},
      {"  12", true, 12, 4},         {"  12", false, -1, 0},
      {" \t\n\v\f\r7", true, 7, 7},  {"x", true, -1, 0},
      {"  x", true, -1, 2},          {"", true, -1, 0},
      {"-5", false, -1, 0},          {"2147483647", false, INT_MAX, 10},
      {"2147483648", false, -1, 10}, {"99999999999999999999z", false, -1, 20},
  };
  for (const Case& c : cases) {
    int p = 0;
    EXPECT_EQ(DT::ird(p, c.text, c.skip), c.value) << c.text;
    EXPECT_EQ(p, c.end) << c.text;
  }
}

TEST(Frd, RoundsTheFirstSevenDigitsToMicroseconds) {
  struct Case {
    const char* text;
    int us, end;
  };
  // The seventh digit only rounds: .1234565 gives 123457. Digits after it are consumed but have no
  // effect, which is why the last case ends at 12. The result can be 1000000, a full second, so a
  // caller must be ready to carry it.
  const Case cases[] = {
      {".1234565", 123457, 8},
      {".99999995", 1000000, 9},
      {".5", 500000, 2},
      {".", 0, 1},
      {".x", 0, 1},
      {".0000005", 1, 8},
      {".0000004", 0, 8},
      {".12345678901", 123457, 12},
  };
  for (const Case& c : cases) {
    int p = 0;
    EXPECT_EQ(DT::frd(p, c.text), c.us) << c.text;
    EXPECT_EQ(p, c.end) << c.text;
  }
}

TEST(SetDate, AcceptsBothFormsIntoComponents) {
  struct Case {
    const char* text;
    int c[7];
  };
  // The elements are day, month, year, hour, minute, second and microsecond. Values are stored as
  // read: 31.2.2001 stays as it is because the day is not checked against the month, and a
  // fraction that rounds up leaves 1000000 in the last element instead of raising the seconds.
  // DT::date resolves both when it forms the count.
  const Case cases[] = {
      {"01.01.2000 00:00:00.000000", {1, 1, 2000, 0, 0, 0, 0}},
      {"1.1.2000 0:0:0", {1, 1, 2000, 0, 0, 0, 0}},
      {"31.08.2022 23:59:59.5", {31, 8, 2022, 23, 59, 59, 500000}},
      {"1 jan 2000 0:0:0", {1, 1, 2000, 0, 0, 0, 0}},
      {"1 JAN 2000 00:00:00", {1, 1, 2000, 0, 0, 0, 0}},
      {"1 jan2000 0:0:0", {1, 1, 2000, 0, 0, 0, 0}},
      {"15   dEc \t 1999 12:30:45", {15, 12, 1999, 12, 30, 45, 0}},
      {" \t 2.3.4 5:6:7.25 \r\n", {2, 3, 4, 5, 6, 7, 250000}},
      {"1.1.2000\t0:0:0", {1, 1, 2000, 0, 0, 0, 0}},
      {"0001.00012.02000 00023:00059:00059", {1, 12, 2000, 23, 59, 59, 0}},
      {"1.1.2000 0:0:0.", {1, 1, 2000, 0, 0, 0, 0}},
      {"1.1.2000 0:0:0.99999995", {1, 1, 2000, 0, 0, 0, 1000000}},
      {"31.2.2001 0:0:0", {31, 2, 2001, 0, 0, 0, 0}},
      {"1.1.0 0:0:0", {1, 1, 0, 0, 0, 0, 0}},
      {"1.1.2147483647 0:0:0", {1, 1, INT_MAX, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int got[7] = {};
    EXPECT_TRUE(DT::setDate(got, c.text)) << c.text;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], c.c[i]) << c.text << " element " << i;
  }
}

TEST(SetDate, ReadsEveryMonthNameInAnyCase) {
  const char* const names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) {
    // The name table is indexed from 0, while the month component counts from 1, hence the m + 1
    // below.
    EXPECT_STREQ(DT::mon[m], names[m]);
    std::string const name = names[m];
    std::string lower, upper;
    for (char ch : name) {
      // In ASCII the two cases of a letter differ only in the bit 0x20: setting it turns 'J'
      // (0x4A) into 'j' (0x6A), and clearing it goes back. This holds for letters only, which is
      // all the names contain.
      lower += static_cast<char>(ch | 0x20);
      upper += static_cast<char>(ch & ~0x20);
    }
    for (const std::string& n : {name, lower, upper}) {
      int c[7] = {};
      std::string const text = "9 " + n + " 2020 1:2:3";
      EXPECT_TRUE(DT::setDate(c, text.c_str())) << text;
      EXPECT_EQ(c[1], m + 1) << text;
    }
  }
}

TEST(SetDate, RefusesOtherTexts) {
  // Some of the oversized numbers are chosen for what they would become in 32 bits: 4294967297
  // would wrap to month 1 and 4294967296 to minute 0, both valid, so they pass only if overflow is
  // detected and not wrapped. In "1.1.20000:0:0" the year takes all five digits, and no hour is
  // left to read.
  const char* const cases[] = {
      "1 january 2000 0:0:0",
      "1-1-2000 0:0:0",
      "1.1.2000 0:0",
      "1.1.2000 24:0:0",
      "1.1.2000 0:60:0",
      "1.1.2000 0:0:60",
      "32.1.2000 0:0:0",
      "0.1.2000 0:0:0",
      "1.13.2000 0:0:0",
      "1.0.2000 0:0:0",
      "1.1.2000 0: 0:0",
      "1.1.2000 0:0:0 x",
      "",
      "   ",
      "1\tjan 2000 0:0:0",
      "1 .1.2000 0:0:0",
      "1. 1.2000 0:0:0",
      "1.1. 2000 0:0:0",
      "1.1.2000 0:0: 0",
      "1.1 .2000 0:0:0",
      "1 .1 .2000 0:0:0",
      "1.1.2000 0 :0:0",
      "1.1.2000 0:0 :0",
      "1.1.2000 0:0:0 .5",
      "1 ja 2000 0:0:0",
      "1 jan 0:0:0",
      "1.1.-5 0:0:0",
      "1.1.2000",
      "1.1.2000 0:0:0:0",
      "1 jxn 2000 0:0:0",
      "1 ja",
      "1.1.20000:0:0",
      "1.1.2000 -1:0:0",
      // Digit runs beyond 2147483647.
      "2147483648.1.2000 0:0:0",
      "1.4294967297.2000 0:0:0",
      "1.1.2147483648 0:0:0",
      "1.1.2000 99999999999:0:0",
      "1.1.2000 0:4294967296:0",
      "1.1.2000 0:0:4294967296",
  };
  for (const char* text : cases) {
    int c[7] = {};
    EXPECT_FALSE(DT::setDate(c, text)) << text;
  }
}

TEST(SetDate, KeepsComponentsReadBeforeTheFailure) {
  // No component in these texts has the value -7, so an element that still holds it was not
  // written.
  int c[7] = {-7, -7, -7, -7, -7, -7, -7};
  // Month 13 is stored before its range is checked, so a refused text leaves the array partly
  // overwritten. Callers must look at the result before using the components.
  EXPECT_FALSE(DT::setDate(c, "5.13.2000 0:0:0"));
  EXPECT_EQ(c[0], 5);
  EXPECT_EQ(c[1], 13);
  EXPECT_EQ(c[2], -7);
  // The array is deliberately not reset, so the 13 from the first text is still there to show that
  // the month was left alone.
  EXPECT_FALSE(DT::setDate(c, "6 xyz 2000 0:0:0"));
  EXPECT_EQ(c[0], 6);
  EXPECT_EQ(c[1], 13);  // no month matched, so none was written
}

TEST(GetDate, PadsFieldsAndCutsTheFraction) {
  struct Case {
    int c[7];
    int n;
    const char* text;
  };
  // Decimals are cut, not rounded: .987654 with two decimals is .98. An n above 6 writes six
  // decimals, and an n of 0 or less writes no point. The year is padded to four digits but may be
  // longer.
  const Case cases[] = {
      {{1, 1, 2000, 0, 0, 0, 0}, 0, "01.01.2000 00:00:00"},
      {{1, 1, 2000, 0, 0, 0, 0}, 3, "01.01.2000 00:00:00.000"},
      {{31, 8, 2022, 23, 59, 59, 500000}, 6, "31.08.2022 23:59:59.500000"},
      {{31, 8, 2022, 23, 59, 59, 987654}, 2, "31.08.2022 23:59:59.98"},
      {{31, 8, 2022, 23, 59, 59, 987654}, 9, "31.08.2022 23:59:59.987654"},
      {{31, 8, 2022, 23, 59, 59, 987654}, -3, "31.08.2022 23:59:59"},
      {{1, 3, 0, 0, 0, 0, 0}, 6, "01.03.0000 00:00:00.000000"},
      {{5, 6, 12345, 7, 8, 9, 1}, 6, "05.06.12345 07:08:09.000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(DT::getDate(c.c, c.n), c.text) << c.text;
}

// ---- Point in time -------------------------------------------------------------

TEST(Date, BothFormsGiveTheReferenceCount) {
  EXPECT_EQ(DT::date("1 jan 2000 0:0:0").us, newYear2000);
  EXPECT_EQ(DT::date("01.01.2000 00:00:00.000000").us, newYear2000);
  EXPECT_EQ(DT::date("1.3.0 0:0:0").us, 0);
  // 23:59:59 is 23 * 3600 + 59 * 60 + 59 = 86399 seconds into the day.
  EXPECT_EQ(DT::date("31.08.2022 23:59:59.5").us,
            DT::absDay(31, 8, 2022) * DT::usPerDay + 86399 * DT::usPerS + 500000);
}

TEST(Date, SetReportsDefinedDatesAndLeavesTheFallback) {
  struct Case {
    const char* text;
    bool ok;
    long long us;
  };
  // A false result does not imply a count of -1. January and February of year 0 have 31 + 29 = 60
  // days, so 1.1.0 is refused but leaves -60 days. The last microsecond before the origin is -1 by
  // calculation, the same value that a refused text gives.
  const Case cases[] = {
      {"31.2.2001 0:0:0", true, DT::absDay(3, 3, 2001) * DT::usPerDay},
      {"10.3.292277 4:0:54.775807", true, LLONG_MAX},
      // Accepted texts before 1 March of year 0 keep the count of that instant.
      {"1.1.0 0:0:0", false, -60 * DT::usPerDay},
      {"29 feb 0 23:59:59.999999", false, -1},
      // Refused texts and counts beyond 64 bits give -1.
      {"", false, -1},
      {"1.1.2000 24:0:0", false, -1},
      {"1.1.2000 0:0", false, -1},
      {"1.1.2147483648 0:0:0", false, -1},
      {"10.3.292277 4:0:54.775808", false, -1},
      {"1.1.2147483647 0:0:0", false, -1},
  };
  for (const Case& c : cases) {
    // The object starts with a good date, so a failed set that kept the old count would be
    // noticed.
    DT::date d(newYear2000);
    EXPECT_EQ(d.set(c.text), c.ok) << c.text;
    EXPECT_EQ(d.us, c.us) << c.text;
    EXPECT_EQ(DT::date(std::string(c.text)).us, c.us) << c.text;
  }
}

TEST(Date, SetRefusesATextWithANulInside) {
  DT::date d(newYear2000);
  // The length 16 covers the 14 characters of a valid text, the NUL and the x. Reading only up to
  // the NUL would accept it.
  EXPECT_FALSE(d.set(std::string("1.1.2000 0:0:0\0x", 16)));
  EXPECT_EQ(d.us, -1);
}

TEST(Date, UndefinedDatesAreNotGood) {
  EXPECT_FALSE(DT::date().good());
  EXPECT_TRUE(!DT::date());
  EXPECT_EQ(DT::date().us, DT::undefined_date);
  EXPECT_FALSE(DT::date(std::string("")).good());
  EXPECT_TRUE(!DT::date(std::string("")));
  // Being good depends on the sign of the count, not on equality with -1: 0 is the first good date
  // and every negative value tried here is undefined.
  EXPECT_FALSE(DT::date(-2LL).good());
  EXPECT_FALSE(DT::date(LLONG_MIN).good());
  EXPECT_TRUE(DT::date(0LL).good());
  EXPECT_FALSE(!DT::date(0LL));
  DT::date const original(newYear2000);
  DT::date const copy(original);
  EXPECT_EQ(copy.us, newYear2000);
}

TEST(Date, GetstrCutsAndRgetstrRoundsWithCarry) {
  struct Case {
    long long us;
    int n;
    const char* cut;
    const char* rounded;
  };
  // One microsecond before the new year, rounding at five decimals has to carry through every
  // field up to the year, whereas six decimals leave nothing to round.
  long long const lastOf1999 = newYear2000 - 1;
  // The cases half a second before this midnight and the one below round across the end of
  // February, once into the leap day and once straight into March.
  long long const leap = DT::absDay(29, 2, 2000) * DT::usPerDay;
  long long const common = DT::absDay(1, 3, 1900) * DT::usPerDay;
  const Case cases[] = {
      {lastOf1999, 5, "31.12.1999 23:59:59.99999", "01.01.2000 00:00:00.00000"},
      {lastOf1999, 6, "31.12.1999 23:59:59.999999", "31.12.1999 23:59:59.999999"},
      {lastOf1999, -1, "31.12.1999 23:59:59", "31.12.1999 23:59:59"},
      {newYear2000 + 1500000, 0, "01.01.2000 00:00:01", "01.01.2000 00:00:02"},
      {newYear2000 + 1450000, 1, "01.01.2000 00:00:01.4", "01.01.2000 00:00:01.5"},
      {newYear2000 + 1449999, 1, "01.01.2000 00:00:01.4", "01.01.2000 00:00:01.4"},
      {leap - 500000, 0, "28.02.2000 23:59:59", "29.02.2000 00:00:00"},
      {common - 500000, 0, "28.02.1900 23:59:59", "01.03.1900 00:00:00"},
      {0, 6, "01.03.0000 00:00:00.000000", "01.03.0000 00:00:00.000000"},
      {LLONG_MAX, 6, "10.03.292277 04:00:54.775807", "10.03.292277 04:00:54.775807"},
      {LLONG_MAX, 0, "10.03.292277 04:00:54", "10.03.292277 04:00:55"},
  };
  for (const Case& c : cases) {
    DT::date d(c.us);
    EXPECT_EQ(d.getstr(c.n), c.cut) << c.us << " n=" << c.n;
    EXPECT_EQ(d.rgetstr(c.n), c.rounded) << c.us << " n=" << c.n;
    std::string s = "old", r = "old";
    EXPECT_TRUE(d.get(s, c.n)) << c.us;
    EXPECT_TRUE(d.rget(r, c.n)) << c.us;
    EXPECT_EQ(s, c.cut) << c.us << " n=" << c.n;
    EXPECT_EQ(r, c.rounded) << c.us << " n=" << c.n;
  }
}

TEST(Date, TextsAreWrittenBackAsRead) {
  struct Case {
    const char* text;
    const char* written;
  };
  // The written form must read back to itself, even where the first text was normalised: 31.2.2001
  // becomes 03.03.2001 and then stays so.
  const Case cases[] = {
      {"31.2.2001 0:0:0", "03.03.2001 00:00:00.000000"},
      {"1.1.2000 0:0:0.99999995", "01.01.2000 00:00:01.000000"},
      {"1 jan 2000 0:0:0", "01.01.2000 00:00:00.000000"},
      {"31.08.2022 23:59:59.5", "31.08.2022 23:59:59.500000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DT::date(std::string(c.text)).getstr(6), c.written) << c.text;
    EXPECT_EQ(DT::date(std::string(c.written)).getstr(6), c.written) << c.written;
  }
}

TEST(Date, OutputMembersLeaveTheirArgumentForUndefinedDates) {
  // -60 days is the count of 1.1.0, an instant that can be computed, but it is treated as
  // undefined like the other negative counts.
  for (long long us : {-1LL, -2LL, -60 * DT::usPerDay, LLONG_MIN}) {
    DT::date d(us);
    std::string s = "old", r = "old";
    int c[7] = {9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(d.get(s, 3)) << us;
    EXPECT_FALSE(d.rget(r, 3)) << us;
    EXPECT_FALSE(d.get(c)) << us;
    EXPECT_EQ(s, "old") << us;
    EXPECT_EQ(r, "old") << us;
    EXPECT_EQ(c[0], 9) << us;
    EXPECT_EQ(c[6], 9) << us;
    // These members have no result flag, so an empty text is their sign of an undefined date.
    EXPECT_EQ(d.getstr(6), "") << us;
    EXPECT_EQ(d.rgetstr(0), "") << us;
  }
}

TEST(Date, GetncFillsComponentsOfAnyCount) {
  struct Case {
    long long us;
    int c[7];
  };
  // getnc does not check for undefined dates. Division truncates toward zero, so -1 splits into
  // day 0 and a remainder of -1 microsecond, giving 1.3.0 with -1 in the last element. In the
  // first case, 3723 seconds are 1:02:03.
  const Case cases[] = {
      {newYear2000 + 3723000004, {1, 1, 2000, 1, 2, 3, 4}},
      {LLONG_MAX, {10, 3, 292277, 4, 0, 54, 775807}},
      {-1, {1, 3, 0, 0, 0, 0, -1}},  // undefined: the truncating split
  };
  for (const Case& c : cases) {
    int got[7] = {};
    DT::date(c.us).getnc(got);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], c.c[i]) << c.us << " element " << i;
  }
  int got[7];
  DT::date(LLONG_MIN).getnc(got);  // defined behaviour, whatever the result
}

TEST(Date, SetncAndGetncRoundTripEveryCount) {
  unsigned long long x = 2463534242ULL;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Shifting by at least 1 keeps the count nonnegative, as get refuses undefined dates.
    long long const us = static_cast<long long>(x >> (1 + i % 40));
    int c[7];
    DT::date d(us);
    ASSERT_TRUE(d.get(c)) << us;
    DT::date back;
    back.setnc(c);
    ASSERT_EQ(back.us, us) << us;
    // The way through text needs all six decimals, since getstr cuts and fewer would lose
    // microseconds.
    ASSERT_EQ(DT::date(d.getstr(6)).us, us) << us;
  }
}

TEST(Date, SetncDoesNotCheckAndRefusesCountsBeyond64Bits) {
  struct Case {
    int c[7];
    long long us;
  };
  // Fields beyond their range are simply added up: 1000001 microseconds are one more second and 1
  // microsecond, which is why 61 seconds appear as 62 in the expected count. The third case
  // reverses what getnc gives for -1. When the total leaves 64 bits, the date becomes undefined.
  const Case cases[] = {
      {{31, 2, 2001, 0, 0, 0, 0}, DT::absDay(3, 3, 2001) * DT::usPerDay},
      {{1, 1, 2000, 25, 61, 61, 1000001},
       newYear2000 + (25 * 3600 + 61 * 60 + 62) * DT::usPerS + 1},
      {{1, 3, 0, 0, 0, 0, -1}, -1},
      {{1, 1, INT_MAX, 0, 0, 0, 0}, -1},
      {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, -1},
      {{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN}, -1},
  };
  for (const Case& c : cases) {
    DT::date d(newYear2000);
    d.setnc(c.c);
    EXPECT_EQ(d.us, c.us) << c.c[0] << "." << c.c[1] << "." << c.c[2];
  }
}

TEST(Date, AdditionsWorkOnCountsAndRefuseOverflow) {
  // An undefined date takes part in sums as the plain number -1, so adding 1 microsecond gives the
  // good date 0. Code that must keep a date undefined has to check good before adding.
  DT::date const undefined;
  EXPECT_EQ((undefined + 1).getstr(6), "01.03.0000 00:00:00.000000");
  EXPECT_EQ((undefined + 1LL).us, 0);
  EXPECT_EQ((undefined + DT::time(1LL)).us, 0);
  DT::date const d(newYear2000);
  EXPECT_EQ((d + DT::time(std::string("1d"))).getstr(0), "02.01.2000 00:00:00");
  EXPECT_EQ((d + -1).getstr(6), "31.12.1999 23:59:59.999999");
  EXPECT_EQ((d + 5 * DT::usPerS).us, newYear2000 + 5 * DT::usPerS);
  DT::date e(newYear2000);
  // The operator changes e itself, so the following expectations build on one another and their
  // order matters.
  EXPECT_EQ((e += DT::time(DT::usPerS)).us, newYear2000 + DT::usPerS);
  EXPECT_EQ((e += 2 * DT::usPerS).us, newYear2000 + 3 * DT::usPerS);
  EXPECT_EQ((e += 4).us, newYear2000 + 3 * DT::usPerS + 4);
  EXPECT_EQ(e.us, newYear2000 + 3 * DT::usPerS + 4);
  // Sums beyond the 64-bit range give the undefined date -1.
  EXPECT_EQ((DT::date(LLONG_MAX) + 1).us, -1);
  EXPECT_EQ((DT::date(LLONG_MAX) + LLONG_MAX).us, -1);
  EXPECT_EQ((DT::date(LLONG_MIN) + -1).us, -1);
  EXPECT_EQ((DT::date(LLONG_MIN) + DT::time(LLONG_MIN)).us, -1);
  DT::date f(LLONG_MAX);
  EXPECT_EQ((f += 1).us, -1);
  // Extreme operands whose sum fits are plain sums.
  EXPECT_EQ((DT::date(LLONG_MAX) + LLONG_MIN).us, -1);
  // -1 is the true sum here and not a refusal, so the result alone does not tell whether an
  // addition overflowed.
  EXPECT_EQ((DT::date(LLONG_MIN) + DT::time(LLONG_MAX)).us, -1);
  EXPECT_EQ((DT::date(LLONG_MAX) + -LLONG_MAX).us, 0);
}

TEST(Date, DifferenceIsSignedAndSaturates) {
  struct Case {
    long long a, b, diff;
  };
  // A difference that does not fit stops at the nearest limit, unlike a sum, which becomes -1: for
  // a span, -1 is an ordinary value. LLONG_MAX - (-1) would be 2^63 and gives LLONG_MAX; -2 -
  // LLONG_MAX is one below the range and gives LLONG_MIN. Undefined dates get no special
  // treatment, so 0 - (-1) is 1.
  const Case cases[] = {
      {newYear2000 + DT::usPerS, newYear2000, DT::usPerS},
      {newYear2000, newYear2000 + DT::usPerS, -DT::usPerS},
      {0, -1, 1},
      {LLONG_MAX, -1, LLONG_MAX},
      {LLONG_MAX, LLONG_MIN, LLONG_MAX},
      {LLONG_MIN, 1, LLONG_MIN},
      {-2, LLONG_MAX, LLONG_MIN},
      {LLONG_MIN, LLONG_MIN, 0},
      {0, LLONG_MIN, LLONG_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((DT::date(c.a) - DT::date(c.b)).us, c.diff) << c.a << " - " << c.b;
  }
}

TEST(Date, ComparisonsAreSignedOnTheCounts) {
  // With the count -1, an undefined date sorts before every good one, so sorting or taking a
  // minimum brings undefined dates to the front.
  DT::date const undefined, first(0LL), later(newYear2000);
  EXPECT_TRUE(undefined <= first);
  EXPECT_FALSE(undefined >= first);
  EXPECT_TRUE(later >= first);
  EXPECT_FALSE(later <= first);
  EXPECT_TRUE(later <= later);
  EXPECT_TRUE(later >= later);
  // Undefined dates are also ordered among themselves by their counts; they do not compare as
  // equal.
  EXPECT_TRUE(DT::date(LLONG_MIN) <= undefined);
}

}  // namespace
