// Runs of undefined samples.
#ifndef MAGWEX_WEXTOOL_GAPS_H
#define MAGWEX_WEXTOOL_GAPS_H

#include <vector>

// A run of samples: the index of its first and how many there are.
struct Run {
  int first;
  int count;
};

// The runs of NaN in values, in order.
std::vector<Run> undefinedRuns(const std::vector<double>& values);
// The runs of defined values between them, in order.
std::vector<Run> definedRuns(const std::vector<double>& values);

#endif  // MAGWEX_WEXTOOL_GAPS_H
