// A standalone SVG quick look of a dataset's first channel: the curve over
// the dataset's span, broken at every undefined sample, gaps shaded, a time
// axis with hour ticks, a value axis with round-number ticks, and a title
// with the site, the date and the counts of samples, defined samples and
// gaps. A long run is reduced to the minimum and the maximum of each pixel
// column, so the file stays small and spikes survive. The samples are read
// in three passes of blocks: value range, gaps, curve.
#ifndef MAGWEX_WEXTOOL_SVG_H
#define MAGWEX_WEXTOOL_SVG_H

#include <string>

#include "dataset.h"
#include "output.h"

namespace wextool {

// Plot sizes in pixels that plot accepts.
constexpr int minPlotSize = 200;
constexpr int maxPlotSize = 10000;

// Writes the picture to out. False, with the reason in error, when the
// dataset is not usable, its span cannot be placed on a time axis, or a data
// file could not be read.
bool svg(Dataset& d, int width, int height, Output& out, std::string& error);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_SVG_H
