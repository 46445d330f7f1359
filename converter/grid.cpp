#include "grid.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>

#include "../dataset/wex.h"

namespace conv {

namespace {

constexpr int channel = 1;
// A grid of up to wholeGrid samples is built in memory and written with
// one call. A longer one goes out as undefined samples in pieces of this
// many, and then its readings one by one, so that it needs no buffer of its
// length.
constexpr int gridPiece = 1 << 14;

enum MetaLine { site, latitude, longitude, height, comment };

// Header values and the channel of the day's dataset.
chan* describe(wex& w, const Grid& g, const DT::time& step, const std::vector<std::string>& meta) {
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
bool emptyExisting(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT;
  return ::close(fd) == 0;
}

// Calls put(index, value) for each reading inside [start, end], in list
// order, with its grid point; false as soon as put returns false. Of several
// readings on one grid point the last is put last.
template <class Put>
bool place(const Grid& g, const std::vector<Reading>& readings, Put put) {
  for (const Reading& r : readings) {
    if (r.stamp.us > g.end.us) continue;
    const long long point = gridPoint(r.stamp.us, g.start.us);
    if (point >= 0 && !put(static_cast<int>(point), r.value)) return false;
  }
  return true;
}

// The grid with its readings, written with one call; false when it fails.
bool writeWhole(wex& w, const Grid& g, const std::vector<Reading>& readings) {
  std::vector<double> samples(static_cast<std::size_t>(g.length), UNDEF::undef());
  place(g, readings, [&samples](int index, double value) {
    samples[static_cast<std::size_t>(index)] = value;
    return true;
  });
  return w.write(channel, g.length, samples.data()) == 0;
}

// The grid as undefined samples in pieces, then each reading rewritten at
// its grid point; false when a write fails. Appending in pieces gives the
// same bytes as one write.
bool writeSparse(wex& w, const Grid& g, const std::vector<Reading>& readings) {
  static const std::vector<double> undefined(gridPiece, UNDEF::undef());
  for (int done = 0; done < g.length;) {
    const int n = std::min(gridPiece, g.length - done);
    if (w.write(channel, n, undefined.data()) != 0) return false;
    done += n;
  }
  return place(g, readings,
               [&w](int index, double value) { return w.rewrite(channel, 1, &value, index) == 0; });
}

}  // namespace

const char* skipReason(GridStatus s) {
  switch (s) {
    case GridStatus::noReadings:
      return "no readings";
    case GridStatus::badStart:
      return "the first reading's time does not parse";
    case GridStatus::badEnd:
      return "the last reading's time does not parse";
    case GridStatus::notPositive:
      return "the last reading lies before the first";
    case GridStatus::tooLong:
      return "the time grid is longer than 536870911 samples";
    default:
      return "";
  }
}

Grid plan(const std::vector<Reading>& readings) {
  if (readings.empty()) return Grid();
  return plan(readings.front().stamp, readings.back().stamp);
}

Grid plan(const DT::date& start, const DT::date& end) {
  Grid g;
  g.start = start;
  g.end = end;
  g.status = GridStatus::badStart;
  if (!g.start.good()) return g;
  g.status = GridStatus::badEnd;
  if (!g.end.good()) return g;
  // The difference saturates, so an overflow lands in one of the checks.
  const long long n = static_cast<long long>(g.end - g.start) / stepUs + 1;
  g.status = n <= 0 ? GridStatus::notPositive : n > maxGrid ? GridStatus::tooLong : GridStatus::ok;
  if (g.status == GridStatus::ok) g.length = static_cast<int>(n);
  return g;
}

namespace {

// Prints the grid's times, creates the dataset at path with its header and
// channel, empties an old description, has write(w) store the samples and
// closes the dataset.
template <class Write>
GridStatus output(const Grid& g, const std::string& path, const std::vector<std::string>& meta,
                  std::ostream& out, std::ostream& err, Write write) {
  const DT::time step(stepUs);
  err << "--- Start time : " << g.start.getstr(3) << "\n--- End time: " << g.end.getstr(3) << "\n";
  out << "Sampling: " << step.get() << "\n";
  wex w;
  if (!w.create(path)) return GridStatus::createError;
  if (!describe(w, g, step, meta)) return GridStatus::writeError;
  // An old description of the day would present the new samples as its own
  // until the new one replaces it, also when the run fails or is killed in
  // between; emptied, it does not open.
  if (!emptyExisting(path + iwex::ext)) return GridStatus::writeError;
  if (!write(w)) return GridStatus::writeError;
  return w.close(0) ? GridStatus::ok : GridStatus::writeError;
}

}  // namespace

GridStatus convert(const std::vector<Reading>& readings, const std::string& path,
                   const std::vector<std::string>& meta, std::ostream& out, std::ostream& err) {
  const Grid g = plan(readings);
  if (g.status != GridStatus::ok) return g.status;
  return output(g, path, meta, out, err, [&](wex& w) {
    return g.length <= wholeGrid ? writeWhole(w, g, readings) : writeSparse(w, g, readings);
  });
}

GridStatus convert(DayGrid& placed, const std::string& path, const std::vector<std::string>& meta,
                   std::ostream& out, std::ostream& err) {
  if (placed.count == 0) return GridStatus::noReadings;
  const Grid g = plan(placed.start, placed.end);
  if (g.status != GridStatus::ok) return g.status;
  return output(g, path, meta, out, err, [&](wex& w) {
    // A last reading less than a second before the first makes a grid of
    // one point on which no reading lies, the first included.
    if (placed.end.us < placed.start.us) placed.samples.clear();
    placed.samples.resize(static_cast<std::size_t>(g.length), UNDEF::undef());
    return w.write(channel, g.length, placed.samples.data()) == 0;
  });
}

}  // namespace conv
