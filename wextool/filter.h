// The INTERMAGNET rules that turn one-second samples into one-minute values,
// and one-minute values into hourly and daily means.
//
// A value is a double; it is missing when UNDEF::isValid refuses it (NaN, as
// iwex::read gives undefined samples, included). A value that the rules
// cannot make is NaN.
//
//   double x[filterTaps];               // the seconds T-45 .. T+45 of mark T
//   minuteValue(x);                     // the value stamped at T, or NaN
//   hourlyMean(minutes + 60 * h);       // stamped hh:29:30, or NaN
//   dailyMean(minutes);                 // stamped 11:59:30, or NaN
#ifndef MAGWEX_WEXTOOL_FILTER_H
#define MAGWEX_WEXTOOL_FILTER_H

#include "../datetime/dts.h"

namespace wextool {

// The Gaussian filter reaches 45 s either side of the minute mark: 91 taps.
constexpr int filterReach = 45;
constexpr int filterTaps = 2 * filterReach + 1;

// Weight of the sample k seconds from the mark, k = 0 .. 45, as published
// (the table in intermagnet-gaussian-1s.txt beside this file); tap -k weighs
// the same as tap k. The 91 weights sum to 1.0000019.
extern const double gaussianWeights[filterReach + 1];

// One-minute value from x[0 .. 90], the samples of the seconds T-45 .. T+45:
// the mean of the present samples weighted by their taps, sum(w x) / sum(w),
// when their weights make up at least 90 % of the filter's total (exactly
// 90 % counts); NaN when they do not. Losing the 3 central samples still
// gives a value, losing 4 does not; an edge may lose 25 samples in a row.
double minuteValue(const double* x);

// Minutes of an hour and of a day, and how many of them a mean needs.
constexpr int minutesPerHour = 60;
constexpr int minutesPerDay = 24 * minutesPerHour;
constexpr int hourNeeds = 54;
constexpr int dayNeeds = 1296;

// The plain mean of n values when at least `needs` of them are defined, else
// NaN. The count is of whole values, never a sum of weights.
double meanOf(const double* values, int n, int needs);
// Mean of the minutes hh:00 .. hh:59 in minutes[0 .. 59]: at least 54.
double hourlyMean(const double* minutes);
// Mean of the minutes 00:00 .. 23:59 in minutes[0 .. 1439]: at least 1296.
double dailyMean(const double* minutes);

// Where each value is stamped, in microseconds from the start of its minute,
// hour or day: a minute at its mark, an hour at hh:29:30, a day at 11:59:30.
constexpr long long hourStampUs = 29 * DT::usPerMin + 30 * DT::usPerS;
constexpr long long dayStampUs = 11 * DT::usPerHour + 59 * DT::usPerMin + 30 * DT::usPerS;

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_FILTER_H
