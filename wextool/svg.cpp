#include "svg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "gaps.h"
#include "text.h"

namespace {

constexpr long long hourUs = 3600 * usPerS;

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
void valueAxis(const std::vector<double>& v, Frame& f, double& step) {
  double lo = INFINITY, hi = -INFINITY;
  for (const double x : v)
    if (!std::isnan(x)) lo = std::min(lo, x), hi = std::max(hi, x);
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
    if (spanUs / (s * usPerS) <= labels) return s * usPerS;
  return (spanUs / labels / dayUs + 1) * dayUs;
}

std::string clockLabel(const DT::date& t, long long step) {
  const Clock c = clockOf(t);
  char b[32];
  if (step < 60 * usPerS)
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", c.hour, c.minute, c.second);
  else
    std::snprintf(b, sizeof b, "%02d:%02d", c.hour, c.minute);
  return b;
}

std::string dayLabel(const DT::date& t) {
  const Clock c = clockOf(t);
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", c.year, c.month, c.day);
  return b;
}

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
  if (step > hourUs && f.spanUs / hourUs <= (f.x1 - f.x0) / 3)
    for (long long t = (f.t0 + hourUs - 1) / hourUs * hourUs; t <= end; t += hourUs)
      ticks += line(f.xTime(t), f.y1, f.xTime(t), f.y1 + 3);
  for (long long t = (f.t0 + step - 1) / step * step; t <= end; t += step) {
    const double x = f.xTime(t);
    grid += line(x, f.y0, x, f.y1);
    ticks += line(x, f.y1, x, f.y1 + 6);
    labels += label(x, f.y1 + 19, "middle", clockLabel(DT::date(t), step));
    if (t % dayUs == 0) labels += label(x, f.y1 + 33, "middle", dayLabel(DT::date(t)));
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
// touch in pixels are merged.
std::string gapShading(const Frame& f, const std::vector<Run>& gaps) {
  std::string out;
  double a = 0, b = -1;
  auto flush = [&] {
    if (b >= a)
      out += "<rect x=\"" + fmt("%.1f", a) + "\" y=\"" + fmt("%.1f", f.y0) + "\" width=\"" +
             fmt("%.1f", b - a) + "\" height=\"" + fmt("%.1f", f.y1 - f.y0) + "\"/>\n";
  };
  for (const Run& g : gaps) {
    double ga = f.xAt(g.first - 0.5), gb = f.xAt(g.first + g.count - 0.5);
    ga = std::max(ga, f.x0);
    gb = std::min(gb, f.x1);
    if (gb - ga < 1) {
      const double mid = (ga + gb) / 2;
      ga = std::max(f.x0, mid - 0.5);
      gb = std::min(f.x1, ga + 1);
    }
    if (ga <= b + 1) {
      b = std::max(b, gb);
    } else {
      flush();
      a = ga;
      b = gb;
    }
  }
  flush();
  return "<g fill=\"" + std::string(gapColour) + "\">\n" + out + "</g>\n";
}

void point(std::string& d, bool& first, double x, double y) {
  char b[64];
  std::snprintf(b, sizeof b, "%s%.1f,%.1f", first ? "M" : "L", x, y);
  d += b;
  first = false;
}

// One subpath per defined run; within a pixel column a run keeps the
// minimum and the maximum, in the order in which they were recorded.
std::string curve(const Frame& f, const std::vector<double>& v, const std::vector<Run>& runs) {
  std::string d;
  for (const Run& r : runs) {
    bool first = true;
    int points = 0;
    const int end = r.first + r.count;
    for (int i = r.first; i < end;) {
      const int column = static_cast<int>(f.xAt(i) - f.x0);
      int lo = i, hi = i;
      for (; i < end && static_cast<int>(f.xAt(i) - f.x0) == column; ++i) {
        if (v[i] < v[lo]) lo = i;
        if (v[i] > v[hi]) hi = i;
      }
      const int a = std::min(lo, hi), b = std::max(lo, hi);
      point(d, first, f.xAt(a), f.y(v[a]));
      ++points;
      if (b != a) {
        point(d, first, f.xAt(b), f.y(v[b]));
        ++points;
      }
    }
    if (points == 1) d += "h0.5";  // a lone sample still shows, as a dot
  }
  return "<path fill=\"none\" stroke=\"" + std::string(curveColour) +
         "\" stroke-width=\"1.2\" stroke-linejoin=\"round\" stroke-linecap=\"round\" d=\"" + d +
         "\"/>\n";
}

std::string title(const Series& s, const Frame& f, std::size_t gaps) {
  const Channel& c = s.channels[0];
  const std::string site = trim(s.set.site).empty() ? "WEX dataset" : trim(s.set.site);
  const std::string head = site + ": " + c.name + (c.unit.empty() ? "" : " (" + c.unit + ")") +
                           ", " + dayLabel(DT::date(f.t0));
  const std::string sub = isoTime(DT::date(f.t0)) + " to " + isoTime(DT::date(f.t0 + f.spanUs)) +
                          ", " + std::to_string(f.n) + " samples every " + s.set.sampling.get() +
                          ", " + std::to_string(gaps) + (gaps == 1 ? " gap" : " gaps");
  return "<text x=\"" + fmt("%.1f", f.x0) +
         "\" y=\"24\" font-size=\"16\" font-weight=\"bold\" fill=\"" + axisColour + "\">" +
         xmlText(head) + "</text>\n<text x=\"" + fmt("%.1f", f.x0) +
         "\" y=\"42\" font-size=\"11\" fill=\"#666666\">" + xmlText(sub) + "</text>\n";
}

std::string legend(const Frame& f) {
  const double x = f.x1 - 150, y = 30;
  return "<g font-size=\"11\" fill=\"" + std::string(axisColour) + "\">\n<line x1=\"" +
         fmt("%.1f", x) + "\" y1=\"" + fmt("%.1f", y + 6) + "\" x2=\"" + fmt("%.1f", x + 18) +
         "\" y2=\"" + fmt("%.1f", y + 6) + "\" stroke=\"" + curveColour +
         "\" stroke-width=\"1.5\"/>\n" + label(x + 22, y + 10, "start", "samples") + "<rect x=\"" +
         fmt("%.1f", x + 78) + "\" y=\"" + fmt("%.1f", y) +
         "\" width=\"14\" height=\"12\" fill=\"" + gapColour + "\"/>\n" +
         label(x + 96, y + 10, "start", "gap") + "</g>\n";
}

}  // namespace

bool svg(const Series& s, int width, int height, std::string& text, std::string& error) {
  if (!hasSamples(s, error)) return false;
  if (s.samplingUs() <= 0) {
    error = "a plot needs a positive sampling interval, the dataset has " + s.set.sampling.get();
    return false;
  }
  // Infinite values cannot be placed; the plot shows them as gaps.
  std::vector<double> v = s.channels[0].values;
  for (double& x : v)
    if (std::isinf(x)) x = NAN;
  Frame f{0, width - marginRight, marginTop, height - marginBottom, s.length(), s.set.date.us, 0, 0,
          1};
  f.spanUs = s.spanUs(std::max(f.n - 1, 1));
  if (f.spanUs == LLONG_MAX || f.spanUs > LLONG_MAX - f.t0) {
    error = "the dataset's span lies beyond the time axis";
    return false;
  }
  double step = 1;
  valueAxis(v, f, step);
  if (!std::isfinite(f.hi - f.lo)) {
    error = "the values are too large to plot";
    return false;
  }
  f.x0 = std::min(marginLeftBase + labelCharWidth * widestValueLabel(f, step), width / 2.0);
  const std::vector<Run> gaps = undefinedRuns(v), runs = definedRuns(v);
  const Channel& c = s.channels[0];
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
      std::to_string(width) + " " + std::to_string(height) +
      "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" font-size=\"12\">\n"
      "<rect width=\"" +
      std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"#ffffff\"/>\n";
  out += title(s, f, gaps.size());
  if (width >= legendWidth) out += legend(f);
  out += gapShading(f, gaps) + valueTicks(f, step) + timeAxis(f);
  out += curve(f, v, runs);
  if (runs.empty())
    out += label((f.x0 + f.x1) / 2, (f.y0 + f.y1) / 2, "middle", "no defined samples");
  out += "<rect x=\"" + fmt("%.1f", f.x0) + "\" y=\"" + fmt("%.1f", f.y0) + "\" width=\"" +
         fmt("%.1f", f.x1 - f.x0) + "\" height=\"" + fmt("%.1f", f.y1 - f.y0) +
         "\" fill=\"none\" stroke=\"" + axisColour + "\"/>\n";
  out += label((f.x0 + f.x1) / 2, height - 8.0, "middle", "time (UTC)");
  const double yMid = (f.y0 + f.y1) / 2;
  out += "<text transform=\"translate(18," + fmt("%.1f", yMid) +
         ") rotate(-90)\" text-anchor=\"middle\">" +
         xmlText(c.name + (c.unit.empty() ? "" : " [" + c.unit + "]")) + "</text>\n</svg>\n";
  text = std::move(out);
  return true;
}
