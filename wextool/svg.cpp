#include "svg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "gaps.h"
#include "text.h"
#include "times.h"

namespace wextool {

namespace {

// Room around the plot area for the title, the tick labels and the axis
// labels, in pixels.
constexpr double marginRight = 40, marginTop = 58, marginBottom = 58;
// The left margin holds the value labels: room for the axis label and the
// ticks, plus about this many pixels per character of the widest label.
constexpr double marginLeftBase = 44, labelCharWidth = 7.2;
// Narrower plots leave the legend out: it would cover the title.
constexpr int legendWidth = 700;
// Least distance between two time labels and two value labels, in pixels.
constexpr double timeLabelSpacing = 80, valueLabelSpacing = 40;

const char* const curveColour = "#1f5fa8";
const char* const gapColour = "#f4b6b0";
const char* const gridColour = "#e4e4e4";
const char* const axisColour = "#333333";

// Steps of the time axis, in seconds: whole minutes, hours and days.
const long long timeSteps[] = {1,     2,     5,      10,     15,     30,      60,      120,
                               300,   600,   900,    1800,   3600,   7200,    10800,   21600,
                               43200, 86400, 172800, 432000, 864000, 1728000, 4320000, 8640000};

std::string fmt(const char* format, double a) {
  char b[64];
  std::snprintf(b, sizeof b, format, a);
  return b;
}

// The mapping from samples, times and values to pixels.
struct Frame {
  double x0, x1, y0, y1;  // plot area
  int n;                  // samples
  long long t0, spanUs;   // time of sample 0, time from sample 0 to the last
  double lo, hi;          // value axis

  double xAt(double i) const { return x0 + (x1 - x0) * i / std::max(n - 1, 1); }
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

// Time ticks with their labels (a date under each midnight), grid lines,
// and plain hour ticks between labels that lie more than an hour apart.
std::string timeAxis(const Frame& f) {
  const long long step = timeStep(f.spanUs, f.x1 - f.x0);
  std::string grid, ticks, labels;
  const long long end = f.t0 + f.spanUs;
  if (step > DT::usPerHour && f.spanUs / DT::usPerHour <= (f.x1 - f.x0) / 3)
    for (long long t = (f.t0 + DT::usPerHour - 1) / DT::usPerHour * DT::usPerHour; t <= end;
         t += DT::usPerHour)
      ticks += line(f.xTime(t), f.y1, f.xTime(t), f.y1 + 3);
  for (long long t = (f.t0 + step - 1) / step * step; t <= end; t += step) {
    const double x = f.xTime(t);
    grid += line(x, f.y0, x, f.y1);
    ticks += line(x, f.y1, x, f.y1 + 6);
    labels += label(x, f.y1 + 19, "middle", clockLabel(DT::date(t), step));
    if (t % DT::usPerDay == 0) labels += label(x, f.y1 + 33, "middle", dayLabel(DT::date(t)));
  }
  return "<g stroke=\"" + std::string(gridColour) + "\">\n" + grid + "</g>\n<g stroke=\"" +
         axisColour + "\">\n" + ticks + "</g>\n<g fill=\"" + axisColour + "\">\n" + labels +
         "</g>\n";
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
  return "<g stroke=\"" + std::string(gridColour) + "\">\n" + grid + "</g>\n<g stroke=\"" +
         axisColour + "\">\n" + ticks + "</g>\n<g fill=\"" + axisColour + "\">\n" + labels +
         "</g>\n";
}

// Shaded spans of the undefined runs, at least a pixel wide; spans that
// touch in pixels are merged, so the text is bounded by the width.
class GapShading {
 public:
  explicit GapShading(const Frame& f) : f(f) {}
  void add(const Run& g) {
    double ga = std::max(f.xAt(g.first - 0.5), f.x0),
           gb = std::min(f.xAt(g.first + g.count - 0.5), f.x1);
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
    return "<g fill=\"" + std::string(gapColour) + "\">\n" + out + "</g>\n";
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
  // Sample i with the value v, NaN where undefined.
  void add(int i, double v) {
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
  void finish() { endRun(); }
  bool drewNothing() const { return runs == 0; }

 private:
  struct Sample {
    int i;
    double v;
  };
  void endColumn() {
    const Sample a = lo.i <= hi.i ? lo : hi, b = lo.i <= hi.i ? hi : lo;
    point(a);
    if (b.i != a.i) point(b);
  }
  void endRun() {
    if (!inRun) return;
    endColumn();
    if (points == 1) out.put("h0.5");  // a lone sample still shows, as a dot
    inRun = false;
    points = 0;
    ++runs;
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

// What the first pass over the samples finds.
struct Survey {
  double lo = INFINITY, hi = -INFINITY;
  long long defined = 0, gaps = 0;
};

// Infinite values cannot be placed; the plot shows them as gaps.
void placeable(const double* v, int n, std::vector<double>& out) {
  out.assign(v, v + n);
  for (double& x : out)
    if (std::isinf(x)) x = NAN;
}

std::string quantity(const ChannelInfo& c) {
  return c.name + (c.unit.empty() ? "" : " [" + c.unit + "]");
}

std::string title(const Dataset& d, const Frame& f, const Survey& s) {
  const ChannelInfo& c = d.channels[0];
  const std::string site = trim(d.set.site).empty() ? "WEX dataset" : trim(d.set.site);
  const std::string head = site + ": " + quantity(c) + ", " + dayLabel(DT::date(f.t0));
  const std::string sub = isoTime(DT::date(f.t0)) + " to " + isoTime(DT::date(f.t0 + f.spanUs)) +
                          ", " + std::to_string(f.n) + " samples every " + d.set.sampling.get() +
                          ", " + std::to_string(s.defined) + " defined, " + std::to_string(s.gaps) +
                          (s.gaps == 1 ? " gap" : " gaps");
  return "<text x=\"" + fmt("%.1f", f.x0) +
         "\" y=\"24\" font-size=\"16\" font-weight=\"bold\" fill=\"" + axisColour + "\">" +
         xmlText(head) + "</text>\n<text x=\"" + fmt("%.1f", f.x0) +
         "\" y=\"42\" font-size=\"11\" fill=\"#666666\">" + xmlText(sub) + "</text>\n";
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

// The first pass: the value range and the counts.
bool survey(Dataset& d, Survey& s, std::string& error) {
  Reader r(d);
  RunSplitter splitter;
  std::vector<Run> runs;
  std::vector<double> v;
  const auto count = [&] {
    for (const Run& g : runs) s.gaps += !g.defined;
    runs.clear();
  };
  while (r.next()) {
    placeable(r.values(0), r.count(), v);
    for (const double x : v)
      if (!std::isnan(x)) s.lo = std::min(s.lo, x), s.hi = std::max(s.hi, x), ++s.defined;
    splitter.take(r.first(), r.count(), v.data(), runs);
    count();
  }
  splitter.finish(runs);
  count();
  error = r.error();
  return error.empty();
}

// The second pass: the shaded gaps.
bool shading(Dataset& d, const Frame& f, std::string& text, std::string& error) {
  Reader r(d);
  RunSplitter splitter;
  GapShading gaps(f);
  std::vector<Run> runs;
  std::vector<double> v;
  const auto shade = [&] {
    for (const Run& g : runs)
      if (!g.defined) gaps.add(g);
    runs.clear();
  };
  while (r.next()) {
    placeable(r.values(0), r.count(), v);
    splitter.take(r.first(), r.count(), v.data(), runs);
    shade();
  }
  splitter.finish(runs);
  shade();
  text = gaps.text();
  error = r.error();
  return error.empty();
}

// The third pass: the curve, straight to out.
bool drawCurve(Dataset& d, const Frame& f, Output& out, bool& drewNothing, std::string& error) {
  out.put("<path fill=\"none\" stroke=\"" + std::string(curveColour) +
          "\" stroke-width=\"1.2\" stroke-linejoin=\"round\" stroke-linecap=\"round\" d=\"");
  Curve curve(f, out);
  Reader r(d);
  std::vector<double> v;
  while (r.next()) {
    placeable(r.values(0), r.count(), v);
    for (int j = 0; j < r.count(); ++j) curve.add(r.first() + j, v[j]);
  }
  curve.finish();
  out.put("\"/>\n");
  drewNothing = curve.drewNothing();
  error = r.error();
  return error.empty();
}

}  // namespace

bool svg(Dataset& d, int width, int height, Output& out, std::string& error) {
  if (!usable(d, error)) return false;
  if (d.samplingUs() <= 0) {
    error = "a plot needs a positive sampling interval, the dataset has " + d.set.sampling.get();
    return false;
  }
  Frame f{0, width - marginRight, marginTop, height - marginBottom, d.length(), d.set.date.us, 0, 0,
          1};
  f.spanUs = d.spanUs(std::max(f.n - 1, 1));
  if (f.spanUs == LLONG_MAX || f.spanUs > LLONG_MAX - f.t0) {
    error = "the dataset's span lies beyond the time axis";
    return false;
  }
  Survey s;
  if (!survey(d, s, error)) return false;
  double step = 1;
  valueAxis(s.lo, s.hi, f, step);
  if (!std::isfinite(f.hi - f.lo)) {
    error = "the values are too large to plot";
    return false;
  }
  f.x0 = std::min(marginLeftBase + labelCharWidth * widestValueLabel(f, step), width / 2.0);
  std::string gaps;
  if (!shading(d, f, gaps, error)) return false;
  out.put(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
      std::to_string(width) + " " + std::to_string(height) +
      "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" font-size=\"12\">\n"
      "<rect width=\"" +
      std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"#ffffff\"/>\n");
  out.put(title(d, f, s));
  if (width >= legendWidth) out.put(legend(f, s.gaps > 0));
  out.put(gaps + valueTicks(f, step) + timeAxis(f));
  bool drewNothing = true;
  if (!drawCurve(d, f, out, drewNothing, error)) return false;
  if (drewNothing)
    out.put(label((f.x0 + f.x1) / 2, (f.y0 + f.y1) / 2, "middle", "no defined samples"));
  out.put("<rect x=\"" + fmt("%.1f", f.x0) + "\" y=\"" + fmt("%.1f", f.y0) + "\" width=\"" +
          fmt("%.1f", f.x1 - f.x0) + "\" height=\"" + fmt("%.1f", f.y1 - f.y0) +
          "\" fill=\"none\" stroke=\"" + axisColour + "\"/>\n");
  out.put(label((f.x0 + f.x1) / 2, height - 8.0, "middle", "time (UTC)"));
  const double yMid = (f.y0 + f.y1) / 2;
  out.put("<text transform=\"translate(18," + fmt("%.1f", yMid) +
          ") rotate(-90)\" text-anchor=\"middle\">" + xmlText(quantity(d.channels[0])) +
          "</text>\n</svg>\n");
  return true;
}

}  // namespace wextool
