// The texts of wextool info and wextool gaps.
#ifndef MAGWEX_WEXTOOL_REPORT_H
#define MAGWEX_WEXTOOL_REPORT_H

#include <string>

#include "series.h"

// The header, the span and, per channel, its labels, code, data file,
// defined and undefined counts, minimum, maximum and mean of the defined
// values, the gaps and the longest one, and every problem found. problems
// counts the channels whose data file does not match the description.
std::string info(const Series& s, const std::string& name, int& problems);

// One line per run of undefined samples of channel 0 lasting at least
// minUs: first and last missing time and the duration in seconds (missing
// samples times sampling), each line behind prefix.
//   2022-08-30T22:00:00.000Z 2022-08-30T22:14:59.000Z 900
std::string gapLines(const Series& s, long long minUs, const std::string& prefix);

#endif  // MAGWEX_WEXTOOL_REPORT_H
