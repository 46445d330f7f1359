// The texts of wextool info and wextool gaps.
#ifndef MAGWEX_WEXTOOL_REPORT_H
#define MAGWEX_WEXTOOL_REPORT_H

#include <string>

#include "dataset.h"
#include "output.h"

namespace wextool {

// The header, the span and, per channel, its labels, code, data file,
// defined and undefined counts, minimum, maximum and mean of the defined
// values (one count of decimals for the three), the gaps and the longest
// one, and every problem found. problems counts the channels that do not
// match the description; false, with the reason in error, when a data file
// could not be read.
bool info(Dataset& d, const std::string& name, Output& out, int& problems, std::string& error);

// One line per run of undefined samples lasting at least minUs: first and
// last missing time and the duration in seconds (missing samples times
// sampling), each line behind prefix. A dataset of several channels gives
// them channel by channel, each line behind prefix and the channel's name.
// False, with the reason in error, when the dataset is not usable or a data
// file could not be read.
//   2022-08-30T22:00:00.000Z 2022-08-30T22:14:59.000Z 900
//   Z 2022-08-30T22:00:00.000Z 2022-08-30T22:00:04.000Z 5      (several channels)
bool gapLines(Dataset& d, long long minUs, const std::string& prefix, Output& out,
              std::string& error);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_REPORT_H
