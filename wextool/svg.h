// A standalone SVG quick look of a dataset's first channel: the curve over
// the dataset's span, broken at every undefined sample, gaps shaded, a time
// axis with hour ticks, a value axis with round-number ticks, and a title
// with the site and the date. A long run is reduced to the minimum and the
// maximum of each pixel column, so the file stays small and spikes survive.
#ifndef MAGWEX_WEXTOOL_SVG_H
#define MAGWEX_WEXTOOL_SVG_H

#include <string>

#include "series.h"

// Plot sizes in pixels that plot accepts.
constexpr int minPlotSize = 200;
constexpr int maxPlotSize = 10000;

// False, with the reason in error, when the dataset has no readable channel.
bool svg(const Series& s, int width, int height, std::string& text, std::string& error);

#endif  // MAGWEX_WEXTOOL_SVG_H
