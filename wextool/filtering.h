// Filtering one-second datasets into one-minute values, hourly or daily
// means (the rules in filter.h), written as new datasets through the dataset
// library.
//
// The inputs are taken in order of their start time, so that the filter
// reaches across midnight into the neighbouring day's dataset. A second that
// two datasets both hold (the converter's reading of the next midnight) is
// one sample: a defined value is taken over an undefined one, and of two
// defined values the earlier dataset's. Each sample lies at its grid time
// rounded half up to the whole second. A day counts when an input sample
// other than its midnight lies in it. Every channel is filtered on its own;
// memory holds one day of samples per channel, whatever the number of days.
//
// What is written, in DIR, for the channels of the inputs (same numbers,
// names and units; code f4 without calibration), with the site, position,
// height and comment of the first input of the day, and in the comment how
// the values were made:
//   Product::minute  DIR/YYYYMMDD per day: 1440 samples from 00:00:00, 60 s
//   Product::hour    DIR/YYYYMMDD per day: 24 samples from 00:29:30, 3600 s
//   Product::day     DIR/YYYYMMDD named after the first day: a sample per
//                    day from its 11:59:30, 1 day apart (undefined for days
//                    that no input covers)
#ifndef MAGWEX_WEXTOOL_FILTERING_H
#define MAGWEX_WEXTOOL_FILTERING_H

#include <ostream>
#include <string>
#include <vector>

#include "dataset.h"

namespace wextool {

enum class Product { minute, hour, day };

// Opens the dataset named as every command does (openDataset) and checks
// that it can be filtered: at least one channel holds samples, each such
// channel usable (a text channel is passed over), the start time is defined
// and the sampling is 1 s. False, with the reason in error, when it cannot be
// filtered.
bool openInput(const std::string& name, Dataset& d, std::string& error);

// Filters the datasets named into dir, which must exist. Writes nothing to
// stdout; on err one line for each dataset refused or not written, and one
// for each day that gets no defined value at all, with the reason (such a day
// is still written, all undefined). True when no dataset was refused and
// every output was written.
bool filterDatasets(const std::vector<std::string>& names, Product to, const std::string& dir,
                    std::ostream& err);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_FILTERING_H
