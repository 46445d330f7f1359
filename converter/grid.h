// grid: one day's readings as a WEX dataset: a one-second time grid from the
// first reading to the last, channel 1 "F" in "nT" stored as f4, undefined
// wherever no reading falls on a grid point.
#ifndef MAGWEX_CONVERTER_GRID_H
#define MAGWEX_CONVERTER_GRID_H

#include <iosfwd>
#include <string>
#include <vector>

#include "../datetime/dts.h"
#include "gsm90.h"

namespace conv {

// Most samples of a day: the f4 data file must stay below 2^31 bytes.
constexpr long long max_grid = 536870911;

// How the conversion of a day ended. The kinds from no_readings to too_long
// are days without a usable grid, for which nothing is written.
enum class grid_status {
  ok,  // converted; for a plan: the grid is usable
  no_readings,
  bad_start,     // the first reading's timestamp does not parse
  bad_end,       // the last reading's timestamp does not parse
  not_positive,  // the last reading lies a second or more before the first
  too_long,      // more than max_grid samples
  create_error,  // the dataset cannot be created
  write_error,   // an existing description cannot be emptied, or a data file
                 // or the description file cannot be written
};

// Why a day without a usable grid is skipped, for the message naming it.
const char* skip_reason(grid_status s);

// The time grid of a day: from the first reading's timestamp to the last's,
// in list order, not the earliest and latest.
struct grid {
  grid_status status = grid_status::no_readings;
  DT::date start;
  DT::date end;
  int length = 0;  // (end - start) / 1 s + 1, truncated toward zero
};

grid plan(const std::vector<reading>& readings);
// The grid from start to end; its status no_readings never comes from here.
grid plan(const DT::date& start, const DT::date& end);

// Writes the readings as the dataset at path (the output directory and the
// day's eight-character date): prints the start and end time to err and the
// sampling to out, then empties an existing description path.wex, writes
// the data file path.1 and writes the description path.wex with the five
// metadata lines site, latitude, longitude, height and comment. Of several
// readings on one grid point the last is kept; readings outside [start, end]
// are left out. From the emptying on, path.wex is empty or describes the new
// data file in full, also after a failure.
grid_status convert(const std::vector<reading>& readings, const std::string& path,
                    const std::vector<std::string>& meta, std::ostream& out, std::ostream& err);
// The same for readings already placed on a grid that holds them whole
// (placed.whole); its samples are cut or filled to the grid's length.
grid_status convert(day_grid& placed, const std::string& path, const std::vector<std::string>& meta,
                    std::ostream& out, std::ostream& err);

}  // namespace conv

#endif  // MAGWEX_CONVERTER_GRID_H
