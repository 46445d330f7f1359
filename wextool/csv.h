// CSV text of a dataset: the header "time" and every channel's name, then
// one line per sample, the grid time in ISO 8601 UTC with milliseconds and
// each channel's value as its channel writes values (values.h), an empty
// field where the sample is undefined.
//   time,F
//   2022-08-30T21:59:59.000Z,48983.48
//   2022-08-30T22:00:00.000Z,
#ifndef MAGWEX_WEXTOOL_CSV_H
#define MAGWEX_WEXTOOL_CSV_H

#include <string>

#include "dataset.h"
#include "output.h"

namespace wextool {

// Writes the CSV text of d to out. False, with the reason in error, when the
// dataset is not usable or a data file could not be read.
bool csv(Dataset& d, Output& out, std::string& error);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_CSV_H
