/*
 * Computes minute values as weighted means, and hourly and daily means as plain ones, giving NaN
 * when too little is defined. The weight that a minute needs is summed once from the table at
 * start-up; the functions themselves keep no state.
 */
#include "filter.h"

#include <limits>

#include "../dataset/wex.h"

namespace wextool {

const double gaussianWeights[filterReach + 1] = {
    0.0251958,  0.02514602, 0.02499727, 0.02475132, 0.02441104, 0.0239804,  0.02346437, 0.02286881,
    0.02220039, 0.02146643, 0.0206748,  0.01983377, 0.01895183, 0.01803763, 0.01709976, 0.01614667,
    0.01518651, 0.01422707, 0.01327563, 0.01233892, 0.01142303, 0.01053338, 0.0096747,  0.0088509,
    0.0080653,  0.0073204,  0.0066181,  0.0059596,  0.0053454,  0.0047755,  0.0042496,  0.0037667,
    0.0033254,  0.0029243,  0.0025614,  0.0022347,  0.0019419,  0.0016809,  0.0014492,  0.0012445,
    0.0010645,  0.000907,   0.00077,    0.000651,   0.000548,   0.000459,
};

namespace {

constexpr double neededShare = 0.9;
// The published weights have eight decimals, so sums of them differ by at
// least 1e-8; rounding a sum of 91 doubles errs by far less than 1e-9. With
// this margin exactly 90 % counts and nothing less does.
constexpr double weightTolerance = 1e-9;

double weightAt(int k) { return gaussianWeights[k < 0 ? -k : k]; }

double neededWeight() {
  double total = 0;
  for (int k = -filterReach; k <= filterReach; ++k) total += weightAt(k);
  return neededShare * total - weightTolerance;
}

const double needed = neededWeight();
const double undefinedValue = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double minuteValue(const double* x) {
  double weights = 0, sum = 0;
  for (int i = 0; i < filterTaps; ++i) {
    if (!UNDEF::isValid(x[i])) continue;
    const double w = weightAt(i - filterReach);
    weights += w;
    sum += w * x[i];
  }
  // Without the 3 central samples the weights come to 1.0000019 - 0.0754878 = 0.9245141, above the
  // needed 0.9000017; a fourth takes 0.0249973 more and leaves 0.8995168, too little. Dividing by
  // the weights present keeps a constant series at its value despite gaps.
  return weights >= needed ? sum / weights : undefinedValue;
}

double meanOf(const double* values, int n, int needs) {
  int count = 0;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    if (!UNDEF::isValid(values[i])) continue;
    ++count;
    sum += values[i];
  }
  // The divisor is the count of defined values, not n: an hour with 54 of them divides by 54.
  return count >= needs ? sum / count : undefinedValue;
}

double hourlyMean(const double* minutes) { return meanOf(minutes, minutesPerHour, hourNeeds); }

// Taken from the minutes, not from hourly means: two wholly missing hours leave 1320 minutes,
// still enough.
double dailyMean(const double* minutes) { return meanOf(minutes, minutesPerDay, dayNeeds); }

}  // namespace wextool
