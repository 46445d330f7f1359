// CSV text of a dataset's first channel: the header "time,<channel name>",
// then one line per sample, the grid time in ISO 8601 UTC with milliseconds
// and the value with at least two decimals, an empty field where the sample
// is undefined.
//   time,F
//   2022-08-30T21:59:59.000Z,48983.48
//   2022-08-30T22:00:00.000Z,
#ifndef MAGWEX_WEXTOOL_CSV_H
#define MAGWEX_WEXTOOL_CSV_H

#include <string>

#include "series.h"

// False, with the reason in error, when the dataset has no readable channel.
bool csv(const Series& s, std::string& text, std::string& error);

#endif  // MAGWEX_WEXTOOL_CSV_H
