// A standalone SVG quick look of one dataset, or of several datasets of the
// same channels and sampling as one picture over their whole span (a week of
// seconds, a month of minutes). Every channel gets a panel of its own: the
// curve broken at every undefined sample, gaps shaded, a value axis with
// round-number ticks and the channel's quantity, "F [nT]". The panels are
// stacked on one time axis, with hour or day ticks under the lowest; a title
// gives the site, the quantities and the days, a subtitle the span and the
// counts of samples, defined samples and gaps.
//
// The datasets are drawn in time order. A sample that a later dataset holds
// at or before the last sample of those before it is drawn once, from the
// earlier dataset (the converter's reading of the next midnight ends one day
// and begins the next); the stretch between two datasets that do not touch
// (more than one and a half samplings apart) is a gap. A long run is reduced
// to the minimum and the maximum of each pixel column, so the file stays
// small and spikes survive. The samples are read in blocks, in passes: value
// ranges and counts, gaps, then one pass per panel for its curve, so memory
// is bounded by a block and the picture, never by the number of samples.
//
//   std::vector<Dataset*> days = {&d30, &d29};   // any order
//   if (!plotMismatch(d29, d30).empty()) ...     // cannot share a picture
//   svg(days, 960, defaultPlotHeight(panels(d29)), out, error);
#ifndef MAGWEX_WEXTOOL_SVG_H
#define MAGWEX_WEXTOOL_SVG_H

#include <string>
#include <vector>

#include "dataset.h"
#include "output.h"

namespace wextool {

// Plot sizes in pixels that plot accepts.
constexpr int minPlotSize = 200;
constexpr int maxPlotSize = 10000;

// The panels of a dataset's picture: one per channel.
int panels(const Dataset& d);
// The height of a picture of that many panels unless one is asked for: 400
// pixels for one panel, 200 more for each further one, at most maxPlotSize.
int defaultPlotHeight(int panels);
// The least height that leaves each of that many panels room for its axis.
int leastPlotHeight(int panels);

// Why datasets a and b cannot be one picture: their channels differ (names
// and units, in order) or their samplings do. Empty when they can.
std::string plotMismatch(const Dataset& a, const Dataset& b);

// Writes the picture of the datasets (at least one) to out. False, with the
// reason in error, when a dataset is not usable, two do not match
// (plotMismatch), the height is below leastPlotHeight, the span cannot be
// placed on a time axis, or a data file could not be read.
bool svg(const std::vector<Dataset*>& sets, int width, int height, Output& out, std::string& error);
// The picture of one dataset.
bool svg(Dataset& d, int width, int height, Output& out, std::string& error);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_SVG_H
