#include "report.h"

#include <cmath>

#include "gaps.h"

namespace {

// Keys and values in two columns; the key column ends at keyColumn.
constexpr std::size_t keyColumn = 14;

void row(std::string& out, const std::string& indent, const std::string& key,
         const std::string& value) {
  std::string k = indent + key;
  k.resize(std::max(k.size() + 1, keyColumn), ' ');
  out += k + value + "\n";
}

std::string gapText(const Series& s, const Run& g) {
  return isoTime(s.set.Time(g.first)) + " " + isoTime(s.set.Time(g.first + g.count - 1)) + " " +
         seconds(s.spanUs(g.count));
}

void figures(std::string& out, const Series& s, const Channel& c) {
  long long defined = 0;
  double lo = 0, hi = 0, sum = 0;
  for (const double v : c.values) {
    if (std::isnan(v)) continue;
    lo = defined == 0 ? v : std::min(lo, v);
    hi = defined == 0 ? v : std::max(hi, v);
    sum += v;
    ++defined;
  }
  const std::string in = "    ";
  row(out, in, "defined", std::to_string(defined));
  row(out, in, "undefined", std::to_string(static_cast<long long>(c.values.size()) - defined));
  if (defined > 0) {
    row(out, in, "min", number(lo));
    row(out, in, "max", number(hi));
    row(out, in, "mean", number(sum / defined));
  }
  const std::vector<Run> gaps = undefinedRuns(c.values);
  std::string text = std::to_string(gaps.size());
  if (!gaps.empty()) {
    const Run* longest = &gaps[0];
    for (const Run& g : gaps)
      if (g.count > longest->count) longest = &g;
    text += ", longest " + seconds(s.spanUs(longest->count)) + " s from " +
            isoTime(s.set.Time(longest->first)) + " to " +
            isoTime(s.set.Time(longest->first + longest->count - 1));
  }
  row(out, in, "gaps", text);
}

}  // namespace

std::string info(const Series& s, const std::string& name, int& problems) {
  const iwex& w = s.set;
  std::string out = name + "\n";
  const std::string in = "  ";
  row(out, in, "site", w.site);
  row(out, in, "latitude", w.latitude);
  row(out, in, "longitude", w.longitude);
  row(out, in, "height", w.height);
  row(out, in, "comment", w.comment);
  row(out, in, "start", isoTime(w.Time(0)));
  row(out, in, "end", s.length() > 0 ? isoTime(w.Time(s.length() - 1)) : "none (no samples)");
  row(out, in, "sampling", w.sampling.get());
  row(out, in, "length", std::to_string(s.length()) + " samples");
  problems = 0;
  for (const Channel& c : s.channels) {
    row(out, in, "channel " + std::to_string(c.number),
        c.name + (c.unit.empty() ? "" : " [" + c.unit + "]") + ", code " + c.code);
    const std::string in2 = "    ";
    row(out, in2, "data file",
        c.file + (c.bytes >= 0 ? " (" + std::to_string(c.bytes) + " bytes)" : " (missing)"));
    if (c.values.size() == static_cast<std::size_t>(s.length())) figures(out, s, c);
    if (!c.problem.empty()) {
      row(out, in2, "problem", c.problem);
      ++problems;
    }
  }
  return out;
}

std::string gapLines(const Series& s, long long minUs, const std::string& prefix) {
  std::string out;
  for (const Run& g : undefinedRuns(s.channels[0].values))
    if (s.spanUs(g.count) >= minUs) out += prefix + gapText(s, g) + "\n";
  return out;
}
