// grid: one day's readings as a WEX dataset: a one-second time grid from the
// first reading to the last, channel 1 "F" in "nT" stored as f4, undefined
// wherever no reading falls on a grid point.
#ifndef MAGWEX_CONVERTER_GRID_H
#define MAGWEX_CONVERTER_GRID_H

#include <algorithm>
#include <iosfwd>
#include <string>
#include <vector>

#include "../dataset/wex.h"
#include "../datetime/dts.h"

namespace conv {

// One reading: what the conversion takes of a record, its value and the
// timestamp of its date and time fields. A day holds tens of thousands, so
// the fields themselves are not kept: the timestamp is all that the grid
// asks of them.
struct reading {
  double value;    // field 3 in nT
  DT::date stamp;  // timestamp(field 1, field 2)
};

// The grid's sampling step in microseconds: one second, so that a grid
// index counts the seconds from the first reading.
constexpr long long step_us = DT::usPerS;

// Where a reading at the count t lies on a grid that starts at the count
// start: on point (t - start) / 1 s, rounded down; on none (-1) before the
// start. Every grid of the converter places its readings by this rule.
inline long long grid_point(long long t, long long start) {
  if (t < start) return -1;
  // Not negative, so divided without sign; taken without sign, the
  // difference cannot overflow either.
  const unsigned long long d =
      static_cast<unsigned long long>(t) - static_cast<unsigned long long>(start);
  return static_cast<long long>(d / static_cast<unsigned long long>(step_us));
}

// Most samples of a day's grid that are built in memory. A longer grid, of a
// day whose readings lie far apart, is written from the list of readings in
// pieces, in bounded memory.
constexpr int whole_grid = 1 << 18;

// A day's readings placed straight on their one-second grid as they are
// read, from the first reading's timestamp on (grid_point): a reading before
// it is left out, and of several on one grid point the last is kept. A
// reading after the last one lands beyond the grid's end, which is cut off,
// or on its last point, which the last reading then takes; so samples, cut
// to the grid's length, hold what placing the list of readings gives.
struct day_grid {
  std::vector<double> samples;  // UNDEF::undef() where no reading fell
  DT::date start, end;          // the first and the last reading's timestamps
  std::size_t count = 0;        // readings
  bool whole = true;            // false once a reading fell whole_grid samples or
                                // more after the first: samples are then not complete

  void clear();
  void place(const reading& r);
  // Places the n readings at(0) to at(n - 1) in order, as place places each.
  template <class At>
  void place_all(std::size_t n, At at);
};

// Samples by which a day's grid grows past the last reading placed.
constexpr std::size_t grid_step = 1 << 12;

inline void day_grid::clear() {
  samples.clear();
  start = end = DT::date();
  count = 0;
  whole = true;
}

inline void day_grid::place(const reading& r) {
  if (count++ == 0) start = r.stamp;
  end = r.stamp;
  if (!whole) return;
  const long long point = grid_point(r.stamp.us, start.us);
  if (point < 0) return;
  const auto k = static_cast<std::size_t>(point);
  if (k >= whole_grid) {
    whole = false;
    return;
  }
  // Grown a step at a time, so that the undefined samples are still in the
  // cache when the readings overwrite them (the vector's room grows by
  // doubling); samples past the last reading are cut off by the grid's
  // length in the end.
  if (k >= samples.size())
    samples.resize(std::min(std::max(k + 1, samples.size() + grid_step), std::size_t{whole_grid}),
                   UNDEF::undef());
  samples[k] = r.value;
}

template <class At>
inline void day_grid::place_all(std::size_t n, At at) {
  // A run of readings on the samples there are is stored straight, then
  // counted and its last taken as the end; place sees to every other,
  // growing the samples or keeping the start.
  for (std::size_t k = 0; k < n;) {
    if (count != 0 && whole) {
      double* const data = samples.data();
      const std::size_t size = samples.size();
      const long long from = start.us;
      const std::size_t run = k;
      for (; k < n; ++k) {
        const reading r = at(k);
        const long long point = grid_point(r.stamp.us, from);
        if (point < 0 || static_cast<std::size_t>(point) >= size) break;
        data[point] = r.value;
      }
      if (k != run) {
        count += k - run;
        end = at(k - 1).stamp;
      }
      if (k == n) return;
    }
    place(at(k++));
  }
}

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
