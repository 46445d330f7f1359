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
struct Reading {
  double value;    // field 3 in nT
  DT::date stamp;  // timestamp(field 1, field 2)
};

// The grid's sampling step in microseconds: one second, so that a grid
// index counts the seconds from the first reading.
constexpr long long stepUs = DT::usPerS;

// Where a reading at the count t lies on a grid that starts at the count
// start: on point (t - start) / 1 s, rounded down; on none (-1) before the
// start. Every grid of the converter places its readings by this rule.
inline long long gridPoint(long long t, long long start) {
  if (t < start) return -1;
  // Not negative, so divided without sign; taken without sign, the
  // difference cannot overflow either.
  const unsigned long long d =
      static_cast<unsigned long long>(t) - static_cast<unsigned long long>(start);
  return static_cast<long long>(d / static_cast<unsigned long long>(stepUs));
}

// Most samples of a day's grid that are built in memory. A longer grid, of a
// day whose readings lie far apart, is written from the list of readings in
// pieces, in bounded memory.
constexpr int wholeGrid = 1 << 18;

// A day's readings placed straight on their one-second grid as they are
// read, from the first reading's timestamp on (gridPoint): a reading before
// it is left out, and of several on one grid point the last is kept. A
// reading after the last one lands beyond the grid's end, which is cut off,
// or on its last point, which the last reading then takes; so samples, cut
// to the grid's length, hold what placing the list of readings gives.
struct DayGrid {
  std::vector<double> samples;  // UNDEF::undef() where no reading fell
  DT::date start, end;          // the first and the last reading's timestamps
  std::size_t count = 0;        // readings
  bool whole = true;            // false once a reading fell wholeGrid samples or
                                // more after the first: samples are then not complete

  void clear();
  void place(const Reading& r);
  // Places the n readings at(0) to at(n - 1) in order, as place places each.
  template <class At>
  void placeAll(std::size_t n, At at);
};

// Samples by which a day's grid grows past the last reading placed.
constexpr std::size_t gridStep = 1 << 12;

inline void DayGrid::clear() {
  samples.clear();
  start = end = DT::date();
  count = 0;
  whole = true;
}

inline void DayGrid::place(const Reading& r) {
  if (count++ == 0) start = r.stamp;
  end = r.stamp;
  if (!whole) return;
  const long long point = gridPoint(r.stamp.us, start.us);
  if (point < 0) return;
  const auto k = static_cast<std::size_t>(point);
  if (k >= wholeGrid) {
    whole = false;
    return;
  }
  // Grown a step at a time, so that the undefined samples are still in the
  // cache when the readings overwrite them (the vector's room grows by
  // doubling); samples past the last reading are cut off by the grid's
  // length in the end.
  if (k >= samples.size())
    samples.resize(std::min(std::max(k + 1, samples.size() + gridStep), std::size_t{wholeGrid}),
                   UNDEF::undef());
  samples[k] = r.value;
}

template <class At>
inline void DayGrid::placeAll(std::size_t n, At at) {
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
        const Reading r = at(k);
        const long long point = gridPoint(r.stamp.us, from);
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
constexpr long long maxGrid = 536870911;

// How the conversion of a day ended. The kinds from noReadings to tooLong
// are days without a usable grid, for which nothing is written.
enum class GridStatus {
  ok,  // converted; for a plan: the grid is usable
  noReadings,
  badStart,     // the first reading's timestamp does not parse
  badEnd,       // the last reading's timestamp does not parse
  notPositive,  // the last reading lies a second or more before the first
  tooLong,      // more than maxGrid samples
  createError,  // the dataset cannot be created
  writeError,   // an existing description cannot be emptied, or a data file
                // or the description file cannot be written
};

// Why a day without a usable grid is skipped, for the message naming it.
const char* skipReason(GridStatus s);

// The time grid of a day: from the first reading's timestamp to the last's,
// in list order, not the earliest and latest.
struct Grid {
  GridStatus status = GridStatus::noReadings;
  DT::date start;
  DT::date end;
  int length = 0;  // (end - start) / 1 s + 1, truncated toward zero
};

Grid plan(const std::vector<Reading>& readings);
// The grid from start to end; its status noReadings never comes from here.
Grid plan(const DT::date& start, const DT::date& end);

// Writes the readings as the dataset at path (the output directory and the
// day's eight-character date): prints the start and end time to err and the
// sampling to out, then empties an existing description path.wex, writes
// the data file path.1 and writes the description path.wex with the five
// metadata lines site, latitude, longitude, height and comment. Of several
// readings on one grid point the last is kept; readings outside [start, end]
// are left out. From the emptying on, path.wex is empty or describes the new
// data file in full, also after a failure.
GridStatus convert(const std::vector<Reading>& readings, const std::string& path,
                   const std::vector<std::string>& meta, std::ostream& out, std::ostream& err);
// The same for readings already placed on a grid that holds them whole
// (placed.whole); its samples are cut or filled to the grid's length.
GridStatus convert(DayGrid& placed, const std::string& path, const std::vector<std::string>& meta,
                   std::ostream& out, std::ostream& err);

}  // namespace conv

#endif  // MAGWEX_CONVERTER_GRID_H
