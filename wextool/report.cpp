/*
 * Builds two texts from a dataset read block by block: a summary of metadata and channel figures,
 * and a list of undefined runs. Both feed the blocks to a RunSplitter and finish it after the last
 * one, so that a gap reaching the end is counted. The summary reads the channels in one pass and
 * puts out nothing if reading fails; the gap list makes a pass per channel and writes as it goes,
 * so lines may precede a failure.
 */
#include "report.h"

#include <algorithm>
#include <cmath>

#include "gaps.h"
#include "times.h"

namespace wextool {

namespace {

// Keys and values in two columns; the key column ends at keyColumn.
constexpr std::size_t keyColumn = 14;

void row(std::string& out, const std::string& indent, const std::string& key,
         const std::string& value) {
  std::string k = indent + key;
  // At least one blank follows the key: "channel 1" with its indent is 11 characters and is padded
  // to 14, one of 14 characters becomes 15.
  k.resize(std::max(k.size() + 1, keyColumn), ' ');
  out += k + value + "\n";
}

// The second time is that of the last undefined sample, not of the first defined one after it: 3
// one-second samples from 00:00:10 end at 00:00:12.
std::string gapText(const Dataset& d, const Run& g) {
  return isoTime(d.set.Time(g.first)) + " " + isoTime(d.set.Time(g.first + g.count - 1)) + " " +
         seconds(d.spanUs(g.count));
}

// The figures of one channel, gathered block by block.
struct Figures {
  long long defined = 0;
  double lo = 0, hi = 0, sum = 0;
  long long gaps = 0;
  Run longest{0, 0, false};
  RunSplitter splitter;
  std::vector<Run> runs;

  void take(int first, int n, const double* v) {
    for (int i = 0; i < n; ++i) {
      if (std::isnan(v[i])) continue;
      // The first defined value sets both bounds; starting from 0 would give a channel of negative
      // values a maximum of 0.
      lo = defined == 0 ? v[i] : std::min(lo, v[i]);
      hi = defined == 0 ? v[i] : std::max(hi, v[i]);
      sum += v[i];
      ++defined;
    }
    splitter.take(first, n, v, runs);
    countGaps();
  }
  void finish() {
    splitter.finish(runs);
    countGaps();
  }
  void countGaps() {
    for (const Run& r : runs)
      if (!r.defined) {
        ++gaps;
        // Of equally long gaps the earliest stays.
        if (r.count > longest.count) longest = r;
      }
    // Emptied after each block, so that no run is counted twice and memory stays bounded.
    runs.clear();
  }
};

void figures(std::string& out, const Dataset& d, const ChannelInfo& c, const Figures& f) {
  const std::string in = "    ";
  row(out, in, "defined", std::to_string(f.defined));
  row(out, in, "undefined", std::to_string(d.length() - f.defined));
  // Without a defined value there is no minimum or maximum, and the mean would divide by zero.
  if (f.defined > 0) {
    const int decimals = c.text.commonDecimals(f.lo, f.hi);
    row(out, in, "min", fixedText(f.lo, decimals));
    row(out, in, "max", fixedText(f.hi, decimals));
    row(out, in, "mean", fixedText(f.sum / f.defined, decimals));
  }
  std::string text = std::to_string(f.gaps);
  if (f.gaps > 0)
    text += ", longest " + seconds(d.spanUs(f.longest.count)) + " s from " +
            isoTime(d.set.Time(f.longest.first)) + " to " +
            isoTime(d.set.Time(f.longest.first + f.longest.count - 1));
  row(out, in, "gaps", text);
}

}  // namespace

bool info(Dataset& d, const std::string& name, Output& out, int& problems, std::string& error) {
  std::vector<Figures> all(d.channels.size());
  Reader r(d);
  while (r.next())
    for (std::size_t c = 0; c < all.size(); ++c) all[c].take(r.first(), r.count(), r.values(c));
  if (!r.error().empty()) {
    error = r.error();
    return false;
  }
  const iwex& w = d.set;
  std::string text = name + "\n";
  const std::string in = "  ";
  row(text, in, "site", w.site);
  row(text, in, "latitude", w.latitude);
  row(text, in, "longitude", w.longitude);
  row(text, in, "height", w.height);
  row(text, in, "comment", w.comment);
  row(text, in, "start", isoTime(w.Time(0)));
  // An empty dataset has no last sample; the index would be -1.
  row(text, in, "end", d.length() > 0 ? isoTime(w.Time(d.length() - 1)) : "none (no samples)");
  row(text, in, "sampling", w.sampling.get());
  row(text, in, "length", std::to_string(d.length()) + " samples");
  problems = 0;
  for (std::size_t i = 0; i < d.channels.size(); ++i) {
    const ChannelInfo& c = d.channels[i];
    row(text, in, "channel " + std::to_string(c.number),
        c.name + (c.unit.empty() ? "" : " [" + c.unit + "]") + ", code " + c.code);
    const std::string in2 = "    ";
    row(text, in2, "data file",
        c.file + (c.bytes >= 0 ? " (" + std::to_string(c.bytes) + " bytes)" : " (not readable)"));
    if (c.problem.empty()) {
      // The run still open must be counted before the figures are printed.
      all[i].finish();
      figures(text, d, c, all[i]);
    } else {
      row(text, in2, "problem", c.problem);
      ++problems;
    }
  }
  out.put(text);
  return true;
}

bool gapLines(Dataset& d, long long minUs, const std::string& prefix, Output& out,
              std::string& error) {
  if (!usable(d, error)) return false;
  const bool named = d.channels.size() > 1;
  for (std::size_t c = 0; c < d.channels.size(); ++c) {
    const std::string lead = prefix + (named ? d.channels[c].name + " " : "");
    RunSplitter splitter;
    std::vector<Run> runs;
    // Writes the closed gaps of at least minUs and empties runs; called after every block and once
    // more after finish.
    const auto emit = [&] {
      for (const Run& g : runs)
        if (!g.defined && d.spanUs(g.count) >= minUs) out.put(lead + gapText(d, g) + "\n");
      runs.clear();
    };
    // A fresh reader per channel keeps each channel's gaps together in the output.
    Reader r(d, static_cast<int>(c));
    while (r.next()) {
      splitter.take(r.first(), r.count(), r.values(static_cast<int>(c)), runs);
      emit();
    }
    splitter.finish(runs);
    emit();
    error = r.error();
    if (!error.empty()) return false;
  }
  return true;
}

}  // namespace wextool
