#include "grid.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>

#include "../dataset/wex.h"

namespace conv {

namespace {

constexpr long long step_us = 1000000;  // the sampling step, one second
constexpr int channel = 1;
// The undefined grid goes out in pieces of this many samples, so that a day
// whose readings lie years apart needs no buffer of the grid's length.
constexpr int grid_piece = 1 << 14;

enum meta_line { site, latitude, longitude, height, comment };

// Header values and the channel of the day's dataset.
chan* describe(wex& w, const grid& g, const DT::time& step, const std::vector<std::string>& meta) {
  w.Date(g.start)->Sampling(step)->Length(g.length);
  w.Site(meta[site])->Latitude(meta[latitude])->Longitude(meta[longitude]);
  w.Height(meta[height])->Comment(meta[comment]);
  chan* c = w.add(channel, chan::f4, 0);
  if (c) c->Name("F")->Unit("nT");
  return c;
}

// Truncates the file at path to 0 bytes when there is one; false when it is
// there and cannot be emptied. The entry stays, so that a link goes on
// pointing where it did.
bool empty_existing(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT;
  return ::close(fd) == 0;
}

DT::date stamp(const reading& r) { return timestamp(r.date, r.time); }

// Appends the whole grid of undefined values to the channel; false when a
// write fails. Appending in pieces gives the same bytes as one write.
bool write_undefined(wex& w, int length) {
  static const std::vector<double> undefined(grid_piece, UNDEF::undef());
  for (int done = 0; done < length;) {
    const int n = std::min(grid_piece, length - done);
    if (w.write(channel, n, undefined.data()) != 0) return false;
    done += n;
  }
  return true;
}

// Overwrites the grid point of each reading inside [start, end]; false when a
// write fails.
bool place(wex& w, const grid& g, const std::vector<reading>& readings) {
  double sample[1];
  for (const reading& r : readings) {
    const DT::date t = stamp(r);
    if (!(t >= g.start && t <= g.end)) continue;
    sample[0] = r.value;
    const int index = static_cast<int>(static_cast<long long>(t - g.start) / step_us);
    if (w.rewrite(channel, 1, sample, index) != 0) return false;
  }
  return true;
}

}  // namespace

const char* skip_reason(grid_status s) {
  switch (s) {
    case grid_status::no_readings:
      return "no readings";
    case grid_status::bad_start:
      return "the first reading's time does not parse";
    case grid_status::bad_end:
      return "the last reading's time does not parse";
    case grid_status::not_positive:
      return "the last reading lies before the first";
    case grid_status::too_long:
      return "the time grid is longer than 536870911 samples";
    default:
      return "";
  }
}

grid plan(const std::vector<reading>& readings) {
  grid g;
  if (readings.empty()) return g;
  g.start = stamp(readings.front());
  g.end = stamp(readings.back());
  g.status = grid_status::bad_start;
  if (!g.start.good()) return g;
  g.status = grid_status::bad_end;
  if (!g.end.good()) return g;
  // The difference saturates, so an overflow lands in one of the checks.
  const long long n = static_cast<long long>(g.end - g.start) / step_us + 1;
  g.status = n <= 0         ? grid_status::not_positive
             : n > max_grid ? grid_status::too_long
                            : grid_status::ok;
  if (g.status == grid_status::ok) g.length = static_cast<int>(n);
  return g;
}

grid_status convert(const std::vector<reading>& readings, const std::string& path,
                    const std::vector<std::string>& meta, std::ostream& out, std::ostream& err) {
  const grid g = plan(readings);
  if (g.status != grid_status::ok) return g.status;
  const DT::time step(step_us);
  err << "--- Start time : " << g.start.getstr(3) << "\n--- End time: " << g.end.getstr(3) << "\n";
  out << "Sampling: " << step.get() << "\n";
  wex w;
  if (!w.create(path)) return grid_status::create_error;
  if (!describe(w, g, step, meta)) return grid_status::write_error;
  // An old description of the day would present the new samples as its own
  // until the new one replaces it, also when the run fails or is killed in
  // between; emptied, it does not open.
  if (!empty_existing(path + iwex::ext)) return grid_status::write_error;
  if (!write_undefined(w, g.length)) return grid_status::write_error;
  if (!place(w, g, readings)) return grid_status::write_error;
  return w.close(0) ? grid_status::ok : grid_status::write_error;
}

}  // namespace conv
