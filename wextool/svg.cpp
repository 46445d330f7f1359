#include "svg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "text.h"
#include "times.h"

namespace wextool {

namespace {

// Room around the panels for the title, the tick labels and the axis
// labels, in pixels.
constexpr double marginRight = 40, marginTop = 58, marginBottom = 58;
// The left margin holds the value labels: room for the axis label and the
// ticks, plus about this many pixels per character of the widest label.
constexpr double marginLeftBase = 44, labelCharWidth = 7.2;
// Room between two panels, for the counts above the lower one; the least
// height of a panel, enough for two value labels and its quantity.
constexpr double panelGap = 22, leastPanelHeight = 60;
// The default height: that of one panel, and what each further one adds.
constexpr int firstPanelHeight = 400, furtherPanelHeight = 200;
// Narrower plots leave the legend out: it would cover the title.
constexpr int legendWidth = 700;
constexpr double legendRoom = 160;
// Least distance between two time labels and two value labels, in pixels.
constexpr double timeLabelSpacing = 80, valueLabelSpacing = 40;
// About the width of a character of the title and the subtitle, in units of
// the font size, and the least size to which they are made smaller to fit.
constexpr double emWidth = 0.58, leastFontSize = 6;

const char* const curveColour = "#1f5fa8";
const char* const gapColour = "#f4b6b0";
const char* const gridColour = "#e4e4e4";
const char* const axisColour = "#333333";
const char* const noteColour = "#666666";

// Steps of the time axis, in seconds: whole minutes, hours and days.
const long long timeSteps[] = {1,     2,     5,      10,     15,     30,      60,      120,
                               300,   600,   900,    1800,   3600,   7200,    10800,   21600,
                               43200, 86400, 172800, 432000, 864000, 1728000, 4320000, 8640000};

std::string fmt(const char* format, double a) {
  char b[64];
  std::snprintf(b, sizeof b, format, a);
  return b;
}

// The mapping of one panel from sample positions, times and values to
// pixels. A position counts samplings from the picture's first sample.
struct Frame {
  double x0, x1, y0, y1;  // plot area
  double span;            // position of the last sample, at least 1
  long long t0, spanUs;   // time of position 0, time from it to the last
  double lo, hi;          // value axis

  double xAt(double i) const { return x0 + (x1 - x0) * i / span; }
  double xTime(long long t) const {
    return x0 + (x1 - x0) * static_cast<double>(t - t0) / static_cast<double>(spanUs);
  }
  double y(double v) const { return y1 - (y1 - y0) * (v - lo) / (hi - lo); }
};

// A round step of about range / count: 1, 2 or 5 times a power of ten.
double roundStep(double range, int count) {
  const double raw = range / std::max(count, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

// Decimals that show every multiple of step exactly.
int decimalsOf(double step) {
  for (int d = 0; d < 10; ++d) {
    const double scaled = step * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) < 1e-6 * scaled) return d;
  }
  return 10;
}

// The value axis: round-number bounds around the defined values.
void valueAxis(double lo, double hi, Frame& f, double& step) {
  if (lo > hi) lo = 0, hi = 1;
  if (hi - lo < 1e-9 * std::max(1.0, std::fabs(hi))) lo -= 1, hi += 1;
  const int count = static_cast<int>(std::max(2.0, (f.y1 - f.y0) / valueLabelSpacing));
  step = roundStep(hi - lo, count);
  f.lo = std::floor(lo / step) * step;
  f.hi = std::ceil(hi / step) * step;
  if (f.hi <= f.lo) f.hi = f.lo + step;
}

long long timeStep(long long spanUs, double width) {
  const long long labels = std::max(2LL, static_cast<long long>(width / timeLabelSpacing));
  for (const long long s : timeSteps)
    if (spanUs / (s * DT::usPerS) <= labels) return s * DT::usPerS;
  return (spanUs / labels / DT::usPerDay + 1) * DT::usPerDay;
}

std::string clockLabel(const DT::date& t, long long step) {
  const Clock c = clockOf(t);
  char b[32];
  if (step < DT::usPerMin)
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", c.hour, c.minute, c.second);
  else
    std::snprintf(b, sizeof b, "%02d:%02d", c.hour, c.minute);
  return b;
}

std::string dayLabel(const DT::date& t) { return dayText(clockOf(t)); }

std::string line(double xa, double ya, double xb, double yb) {
  return "<line x1=\"" + fmt("%.1f", xa) + "\" y1=\"" + fmt("%.1f", ya) + "\" x2=\"" +
         fmt("%.1f", xb) + "\" y2=\"" + fmt("%.1f", yb) + "\"/>\n";
}

std::string label(double x, double y, const char* anchor, const std::string& text) {
  return "<text x=\"" + fmt("%.1f", x) + "\" y=\"" + fmt("%.1f", y) + "\" text-anchor=\"" + anchor +
         "\">" + xmlText(text) + "</text>\n";
}

std::string group(const char* attribute, const char* colour, const std::string& body) {
  return "<g " + std::string(attribute) + "=\"" + colour + "\">\n" + body + "</g>\n";
}

// The unit of the plain ticks between time labels: hours, or days when the
// hours would crowd; 0 when the labels lie close enough.
long long minorStep(const Frame& f, long long step) {
  for (const long long unit : {DT::usPerHour, DT::usPerDay})
    if (step > unit && f.spanUs / unit <= (f.x1 - f.x0) / 3) return unit;
  return 0;
}

// Time ticks with their labels under the lowest panel (a date under each
// midnight, a date alone for steps of days), grid lines through every panel,
// and plain ticks between labels that lie more than an hour or a day apart.
std::string timeAxis(const std::vector<Frame>& panels) {
  const Frame& f = panels.back();
  const long long step = timeStep(f.spanUs, f.x1 - f.x0);
  std::string grid, ticks, labels;
  const long long end = f.t0 + f.spanUs;
  if (const long long minor = minorStep(f, step))
    for (long long t = (f.t0 + minor - 1) / minor * minor; t <= end; t += minor)
      ticks += line(f.xTime(t), f.y1, f.xTime(t), f.y1 + 3);
  for (long long t = (f.t0 + step - 1) / step * step; t <= end; t += step) {
    const double x = f.xTime(t);
    for (const Frame& p : panels) grid += line(x, p.y0, x, p.y1);
    ticks += line(x, f.y1, x, f.y1 + 6);
    if (step >= DT::usPerDay) {
      labels += label(x, f.y1 + 19, "middle", dayLabel(DT::date(t)));
      continue;
    }
    labels += label(x, f.y1 + 19, "middle", clockLabel(DT::date(t), step));
    if (t % DT::usPerDay == 0) labels += label(x, f.y1 + 33, "middle", dayLabel(DT::date(t)));
  }
  return group("stroke", gridColour, grid) + group("stroke", axisColour, ticks) +
         group("fill", axisColour, labels);
}

int valueTickCount(const Frame& f, double step) {
  return static_cast<int>(std::lround((f.hi - f.lo) / step));
}

// The label of value tick k.
std::string valueLabel(const Frame& f, double step, int k) {
  const double v = f.lo + k * step;
  char b[400];
  std::snprintf(b, sizeof b, "%.*f", decimalsOf(step), std::fabs(v) < step / 2 ? 0.0 : v);
  return b;
}

std::size_t widestValueLabel(const Frame& f, double step) {
  std::size_t n = 0;
  for (int k = 0; k <= valueTickCount(f, step); ++k) n = std::max(n, valueLabel(f, step, k).size());
  return n;
}

std::string valueTicks(const Frame& f, double step) {
  std::string grid, ticks, labels;
  const int count = valueTickCount(f, step);
  for (int k = 0; k <= count; ++k) {
    const double y = f.y(f.lo + k * step);
    if (k > 0 && k < count) grid += line(f.x0, y, f.x1, y);
    ticks += line(f.x0 - 6, y, f.x0, y);
    labels += label(f.x0 - 9, y + 4, "end", valueLabel(f, step, k));
  }
  return group("stroke", gridColour, grid) + group("stroke", axisColour, ticks) +
         group("fill", axisColour, labels);
}

// Where one channel's undefined stretches begin and end, as its samples go
// by in order; a stretch between two datasets counts as undefined samples.
class GapFinder {
 public:
  // The sample at position p; calls ended(first, last) with the positions of
  // a gap that a defined sample ends.
  template <class Ended>
  void sample(double p, bool defined, Ended ended) {
    if (!defined) return undefined(p, p);
    if (open) ended(from, last);
    open = false;
  }
  // Undefined samples at the positions first .. last.
  void undefined(double first, double lastOne) {
    if (!open) from = first, ++count;
    open = true;
    last = lastOne;
  }
  // Calls ended for a gap still open at the end.
  template <class Ended>
  void finish(Ended ended) {
    if (open) ended(from, last);
    open = false;
  }
  long long gaps() const { return count; }

 private:
  bool open = false;
  double from = 0, last = 0;
  long long count = 0;
};

// Shaded spans of the undefined runs, at least a pixel wide; spans that
// touch in pixels are merged, so the text is bounded by the width.
class GapShading {
 public:
  explicit GapShading(const Frame& f) : f(f) {}
  // The undefined samples at the positions first .. last.
  void add(double first, double last) {
    double ga = std::max(f.xAt(first - 0.5), f.x0), gb = std::min(f.xAt(last + 1 - 0.5), f.x1);
    if (gb - ga < 1) {
      const double mid = (ga + gb) / 2;
      ga = std::max(f.x0, mid - 0.5);
      gb = std::min(f.x1, ga + 1);
    }
    if (ga <= b + 1) {
      b = std::max(b, gb);
      return;
    }
    flush();
    a = ga;
    b = gb;
  }
  std::string text() {
    flush();
    return out;
  }

 private:
  void flush() {
    if (b >= a)
      out += "<rect x=\"" + fmt("%.1f", a) + "\" y=\"" + fmt("%.1f", f.y0) + "\" width=\"" +
             fmt("%.1f", b - a) + "\" height=\"" + fmt("%.1f", f.y1 - f.y0) + "\"/>\n";
    b = a - 1;
  }
  const Frame& f;
  double a = 0, b = -1;
  std::string out;
};

// The curve: one subpath per defined run; within a pixel column a run keeps
// the minimum and the maximum, in the order in which they were recorded.
class Curve {
 public:
  Curve(const Frame& f, Output& out) : f(f), out(out) {}
  // The sample at position i with the value v, NaN where undefined.
  void add(double i, double v) {
    if (std::isnan(v)) {
      endRun();
      return;
    }
    const int column = static_cast<int>(f.xAt(i) - f.x0);
    if (inRun && column == col) {
      if (v < lo.v) lo = {i, v};
      if (v > hi.v) hi = {i, v};
      return;
    }
    if (inRun) endColumn();
    inRun = true;
    col = column;
    lo = hi = {i, v};
  }
  void endRun() {
    if (!inRun) return;
    endColumn();
    if (points == 1) out.put("h0.5");  // a lone sample still shows, as a dot
    inRun = false;
    points = 0;
    ++runs;
  }
  bool drewNothing() const { return runs == 0; }

 private:
  struct Sample {
    double i;
    double v;
  };
  void endColumn() {
    const Sample a = lo.i <= hi.i ? lo : hi, b = lo.i <= hi.i ? hi : lo;
    point(a);
    if (b.i != a.i) point(b);
  }
  void point(const Sample& s) {
    char b[64];
    const int n =
        std::snprintf(b, sizeof b, "%s%.1f,%.1f", points == 0 ? "M" : "L", f.xAt(s.i), f.y(s.v));
    out.put(b, static_cast<std::size_t>(n));
    ++points;
  }
  const Frame& f;
  Output& out;
  bool inRun = false;
  int col = 0, points = 0;
  long long runs = 0;
  Sample lo{0, 0}, hi{0, 0};
};

// The picture's datasets on one time line, in time order: sample i of
// dataset k lies at position offsets[k] + i.
struct Timeline {
  std::vector<Dataset*> sets;
  std::vector<double> offsets;
  long long samplingUs = 0;
  long long t0 = 0, lastUs = 0;  // times of the first and the last sample
  long long samples = 0;         // samples drawn, each shared one once

  double span() const {
    return std::max(static_cast<double>(lastUs - t0) / static_cast<double>(samplingUs), 1.0);
  }
};

// Infinite values cannot be placed; the plot shows them as gaps.
double placeable(double v) { return std::isinf(v) ? NAN : v; }

// Calls visit(position, reader, j) for every sample drawn, j its index in
// the reader's block, and between(from, to) for each stretch between two
// datasets that do not touch, with the positions of the samples around it.
// Reads every channel, or only the channel index only.
template <class Visit, class Between>
bool walk(const Timeline& line, int only, Visit visit, Between between, std::string& error) {
  const long long s = line.samplingUs;
  bool any = false;
  long long end = 0;
  double endAt = 0;
  for (std::size_t k = 0; k < line.sets.size(); ++k) {
    Dataset& d = *line.sets[k];
    const long long start = d.set.date.us;
    const long long skip = any && start <= end ? (end - start) / s + 1 : 0;
    if (skip >= d.length()) continue;
    if (any && start + skip * s - end - s > s / 2) between(endAt, line.offsets[k] + skip);
    Reader r(d, only);
    while (r.next())
      for (int j = static_cast<int>(std::max(0LL, skip - r.first())); j < r.count(); ++j)
        visit(line.offsets[k] + (r.first() + j), r, j);
    if (!r.error().empty()) {
      error = r.error();
      return false;
    }
    any = true;
    end = start + (d.length() - 1) * s;
    endAt = line.offsets[k] + (d.length() - 1);
  }
  return true;
}

// The time of a dataset's last sample; false when its span leaves the time
// axis.
bool lastSample(const Dataset& d, long long& us) {
  const long long span = d.spanUs(std::max(d.length() - 1, 1));
  if (span == LLONG_MAX || d.set.date.us > LLONG_MAX - span) return false;
  us = d.set.date.us + d.spanUs(std::max(d.length() - 1, 0));
  return true;
}

// Puts the datasets in time order on one time line.
bool timeline(const std::vector<Dataset*>& sets, Timeline& line, std::string& error) {
  line.sets = sets;
  std::stable_sort(line.sets.begin(), line.sets.end(), [](const Dataset* a, const Dataset* b) {
    return a->set.date.us < b->set.date.us;
  });
  const Dataset& first = *line.sets.front();
  line.samplingUs = first.samplingUs();
  if (line.samplingUs <= 0) {
    error =
        "a plot needs a positive sampling interval, the dataset has " + first.set.sampling.get();
    return false;
  }
  line.t0 = first.set.date.us;
  line.lastUs = line.t0;
  for (const Dataset* d : line.sets) {
    long long last = 0;
    error = plotMismatch(first, *d);
    if (!error.empty()) return false;
    if (!lastSample(*d, last)) {
      error = "the dataset's span lies beyond the time axis";
      return false;
    }
    if (d->length() > 0) line.lastUs = std::max(line.lastUs, last);
    line.offsets.push_back(static_cast<double>(d->set.date.us - line.t0) /
                           static_cast<double>(line.samplingUs));
  }
  return true;
}

// What the first pass over a channel's samples finds.
struct Survey {
  double lo = INFINITY, hi = -INFINITY;
  long long defined = 0;
  GapFinder gaps;
};

std::string quantity(const ChannelInfo& c) {
  return c.name + (c.unit.empty() ? "" : " [" + c.unit + "]");
}

// The picture's days: the first, and the last when it differs; a span that
// ends at a midnight (to the millisecond, as times are written) ends on the
// day before.
std::string days(const Timeline& line) {
  const std::string first = dayLabel(DT::date(line.t0));
  const std::string last = dayLabel(DT::date(std::max(line.t0, line.lastUs - DT::usPerMs)));
  return first == last ? first : first + " to " + last;
}

std::string counts(const Survey& s) {
  const long long gaps = s.gaps.gaps();
  return std::to_string(s.defined) + " defined, " + std::to_string(gaps) +
         (gaps == 1 ? " gap" : " gaps");
}

// A line of the title at (x, y) of fontSize pixels, smaller when its
// characters, of about emWidth times the size each, would be wider than
// room: renderers do not all squeeze a text into a given length.
std::string heading(double x, double y, double fontSize, const std::string& style, double room,
                    const std::string& text) {
  const double fits = room / (emWidth * std::max<double>(static_cast<double>(text.size()), 1));
  const double size = std::max(std::floor(std::min(fontSize, fits) * 10) / 10, leastFontSize);
  return "<text x=\"" + fmt("%.1f", x) + "\" y=\"" + fmt("%.0f", y) + "\" font-size=\"" +
         fmt("%g", size) + "\"" + style + ">" + xmlText(text) + "</text>\n";
}

std::string title(const Timeline& line, const Frame& f, const std::vector<Survey>& s, double room) {
  const Dataset& d = *line.sets.front();
  const std::string site = trim(d.set.site).empty() ? "WEX dataset" : trim(d.set.site);
  std::string quantities;
  for (const ChannelInfo& c : d.channels)
    quantities += (quantities.empty() ? "" : ", ") + quantity(c);
  const std::string head = site + ": " + quantities + ", " + days(line);
  const std::string sets =
      line.sets.size() > 1 ? std::to_string(line.sets.size()) + " datasets, " : "";
  const std::string sub = isoTime(DT::date(f.t0)) + " to " + isoTime(DT::date(f.t0 + f.spanUs)) +
                          ", " + sets + std::to_string(line.samples) + " samples every " +
                          d.set.sampling.get() + (s.size() == 1 ? ", " + counts(s[0]) : "");
  return heading(f.x0, 24, 16, " font-weight=\"bold\" fill=\"" + std::string(axisColour) + "\"",
                 room, head) +
         heading(f.x0, 42, 11, " fill=\"" + std::string(noteColour) + "\"", room, sub);
}

// The curve's swatch, and the gap's when there is a gap.
std::string legend(const Frame& f, bool gaps) {
  const double x = f.x1 - 150, y = 30;
  std::string out = "<g font-size=\"11\" fill=\"" + std::string(axisColour) + "\">\n<line x1=\"" +
                    fmt("%.1f", x) + "\" y1=\"" + fmt("%.1f", y + 6) + "\" x2=\"" +
                    fmt("%.1f", x + 18) + "\" y2=\"" + fmt("%.1f", y + 6) + "\" stroke=\"" +
                    curveColour + "\" stroke-width=\"1.5\"/>\n" +
                    label(x + 22, y + 10, "start", "samples");
  if (gaps)
    out += "<rect x=\"" + fmt("%.1f", x + 78) + "\" y=\"" + fmt("%.1f", y) +
           "\" width=\"14\" height=\"12\" fill=\"" + gapColour + "\"/>\n" +
           label(x + 96, y + 10, "start", "gap");
  return out + "</g>\n";
}

// The first pass: each channel's value range and counts, and the samples.
bool survey(Timeline& line, std::vector<Survey>& s, std::string& error) {
  s.assign(line.sets.front()->channels.size(), Survey());
  const auto none = [](double, double) {};
  return walk(
      line, Reader::allChannels,
      [&](double p, const Reader& r, int j) {
        ++line.samples;
        for (std::size_t c = 0; c < s.size(); ++c) {
          const double x = placeable(r.values(static_cast<int>(c))[j]);
          const bool defined = !std::isnan(x);
          if (defined)
            s[c].lo = std::min(s[c].lo, x), s[c].hi = std::max(s[c].hi, x), ++s[c].defined;
          s[c].gaps.sample(p, defined, none);
        }
      },
      [&](double from, double to) {
        for (Survey& c : s) c.gaps.undefined(from + 1, to - 1);
      },
      error);
}

// The second pass: the shaded gaps of every panel.
bool shading(const Timeline& line, const std::vector<Frame>& panels, std::vector<std::string>& text,
             std::string& error) {
  std::vector<GapShading> shades(panels.begin(), panels.end());
  std::vector<GapFinder> gaps(panels.size());
  const auto shade = [&](std::size_t c) {
    return [&shades, c](double first, double last) { shades[c].add(first, last); };
  };
  const bool ok = walk(
      line, Reader::allChannels,
      [&](double p, const Reader& r, int j) {
        for (std::size_t c = 0; c < gaps.size(); ++c)
          gaps[c].sample(p, !std::isnan(placeable(r.values(static_cast<int>(c))[j])), shade(c));
      },
      [&](double from, double to) {
        for (GapFinder& g : gaps) g.undefined(from + 1, to - 1);
      },
      error);
  text.clear();
  for (std::size_t c = 0; c < gaps.size(); ++c) {
    gaps[c].finish(shade(c));
    text.push_back(group("fill", gapColour, shades[c].text()));
  }
  return ok;
}

// A pass for each panel: its curve, straight to out.
bool drawCurve(const Timeline& line, const Frame& f, int channel, Output& out, bool& drewNothing,
               std::string& error) {
  out.put("<path fill=\"none\" stroke=\"" + std::string(curveColour) +
          "\" stroke-width=\"1.2\" stroke-linejoin=\"round\" stroke-linecap=\"round\" d=\"");
  Curve curve(f, out);
  const bool ok = walk(
      line, channel,
      [&](double p, const Reader& r, int j) { curve.add(p, placeable(r.values(channel)[j])); },
      [&](double, double) { curve.endRun(); }, error);
  curve.endRun();
  out.put("\"/>\n");
  drewNothing = curve.drewNothing();
  return ok;
}

// The panels stacked from the top margin to the bottom one, x0 still open.
std::vector<Frame> stack(const Timeline& line, int width, int height, std::size_t count) {
  const double room = height - marginTop - marginBottom - panelGap * (count - 1);
  const double h = room / count;
  std::vector<Frame> panels;
  for (std::size_t c = 0; c < count; ++c) {
    const double y0 = marginTop + c * (h + panelGap);
    panels.push_back({0, width - marginRight, y0, c + 1 == count ? height - marginBottom : y0 + h,
                      line.span(), line.t0, std::max(line.lastUs - line.t0, line.samplingUs), 0,
                      1});
  }
  return panels;
}

// The value axes of the panels, and the left margin that the widest labels
// leave them all.
bool valueAxes(const std::vector<Survey>& s, int width, std::vector<Frame>& panels,
               std::vector<double>& steps, std::string& error) {
  double x0 = 0;
  steps.assign(panels.size(), 1);
  for (std::size_t c = 0; c < panels.size(); ++c) {
    valueAxis(s[c].lo, s[c].hi, panels[c], steps[c]);
    if (!std::isfinite(panels[c].hi - panels[c].lo)) {
      error = "the values are too large to plot";
      return false;
    }
    x0 = std::max(x0, marginLeftBase + labelCharWidth * widestValueLabel(panels[c], steps[c]));
  }
  for (Frame& f : panels) f.x0 = std::min(x0, width / 2.0);
  return true;
}

std::string frameText(const Frame& f) {
  return "<rect x=\"" + fmt("%.1f", f.x0) + "\" y=\"" + fmt("%.1f", f.y0) + "\" width=\"" +
         fmt("%.1f", f.x1 - f.x0) + "\" height=\"" + fmt("%.1f", f.y1 - f.y0) +
         "\" fill=\"none\" stroke=\"" + axisColour + "\"/>\n";
}

std::string quantityLabel(const Frame& f, const ChannelInfo& c) {
  return "<text transform=\"translate(18," + fmt("%.1f", (f.y0 + f.y1) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + xmlText(quantity(c)) + "</text>\n";
}

// A panel's counts above its top right corner, when there are several.
std::string panelCounts(const Frame& f, const Survey& s) {
  return "<text x=\"" + fmt("%.1f", f.x1) + "\" y=\"" + fmt("%.1f", f.y0 - 6) +
         "\" text-anchor=\"end\" font-size=\"11\" fill=\"" + noteColour + "\">" + counts(s) +
         "</text>\n";
}

std::string header(int width, int height) {
  const std::string w = std::to_string(width), h = std::to_string(height);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
         "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" font-size=\"12\">\n"
         "<rect width=\"" +
         w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
}

// The panels: under everything their gaps, value axes and the time axis;
// then each one's curve, frame, counts and quantity.
bool drawPanels(const Timeline& line, const std::vector<Frame>& panels,
                const std::vector<double>& steps, const std::vector<Survey>& s,
                const std::vector<std::string>& gaps, Output& out, std::string& error) {
  const std::vector<ChannelInfo>& channels = line.sets.front()->channels;
  for (std::size_t c = 0; c < panels.size(); ++c)
    out.put(gaps[c] + valueTicks(panels[c], steps[c]));
  out.put(timeAxis(panels));
  for (std::size_t c = 0; c < panels.size(); ++c) {
    const Frame& f = panels[c];
    bool drewNothing = true;
    if (!drawCurve(line, f, static_cast<int>(c), out, drewNothing, error)) return false;
    if (drewNothing)
      out.put(label((f.x0 + f.x1) / 2, (f.y0 + f.y1) / 2, "middle", "no defined samples"));
    out.put(frameText(f) + (panels.size() > 1 ? panelCounts(f, s[c]) : ""));
    if (c + 1 == panels.size())
      out.put(label((f.x0 + f.x1) / 2, f.y1 + marginBottom - 8, "middle", "time (UTC)"));
    out.put(quantityLabel(f, channels[c]));
  }
  return true;
}

}  // namespace

int panels(const Dataset& d) { return static_cast<int>(d.channels.size()); }

int defaultPlotHeight(int panels) {
  return static_cast<int>(std::min<long long>(
      firstPanelHeight + furtherPanelHeight * (std::max(panels, 1) - 1LL), maxPlotSize));
}

int leastPlotHeight(int panels) {
  const long long n = std::max(panels, 1);
  return static_cast<int>(std::min<long long>(
      marginTop + marginBottom + n * leastPanelHeight + (n - 1) * panelGap, INT_MAX));
}

std::string plotMismatch(const Dataset& a, const Dataset& b) {
  const auto quantities = [](const Dataset& d) {
    std::string q;
    for (const ChannelInfo& c : d.channels) q += (q.empty() ? "" : ", ") + quantity(c);
    return q;
  };
  if (quantities(a) != quantities(b))
    return "their channels differ (" + quantities(a) + "; " + quantities(b) + ")";
  if (a.samplingUs() != b.samplingUs())
    return "their samplings differ (" + a.set.sampling.get() + ", " + b.set.sampling.get() + ")";
  return "";
}

bool svg(const std::vector<Dataset*>& sets, int width, int height, Output& out,
         std::string& error) {
  if (sets.empty()) {
    error = "no dataset to plot";
    return false;
  }
  for (const Dataset* d : sets)
    if (!usable(*d, error)) return false;
  Timeline line;
  if (!timeline(sets, line, error)) return false;
  const int count = panels(*line.sets.front());
  if (height < leastPlotHeight(count)) {
    error = "a picture of " + std::to_string(count) + " panels needs a height of at least " +
            std::to_string(leastPlotHeight(count)) + " pixels";
    return false;
  }
  std::vector<Survey> s;
  if (!survey(line, s, error)) return false;
  std::vector<Frame> panels = stack(line, width, height, s.size());
  std::vector<double> steps;
  if (!valueAxes(s, width, panels, steps, error)) return false;
  std::vector<std::string> gaps;
  if (!shading(line, panels, gaps, error)) return false;
  const Frame& top = panels.front();
  const bool withLegend = width >= legendWidth;
  bool anyGap = false;
  for (const Survey& c : s) anyGap = anyGap || c.gaps.gaps() > 0;
  out.put(header(width, height));
  out.put(title(line, top, s, (withLegend ? top.x1 - legendRoom : top.x1) - top.x0));
  if (withLegend) out.put(legend(top, anyGap));
  return drawPanels(line, panels, steps, s, gaps, out, error) && (out.put("</svg>\n"), true);
}

bool svg(Dataset& d, int width, int height, Output& out, std::string& error) {
  return svg(std::vector<Dataset*>{&d}, width, height, out, error);
}

}  // namespace wextool
