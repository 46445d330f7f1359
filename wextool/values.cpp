#include "values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../dataset/wex.h"

namespace wextool {

namespace {

// Beyond this many decimals a double shows nothing more of any value.
constexpr int maxDecimals = 40;

// The fixed-point path: powers of ten it scales by, and the largest scaled
// magnitude it takes, small enough that a product's rounding error stays far
// below the tie margin.
constexpr double pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr int quickDecimals = 9;
constexpr double quickLimit = 1099511627776.0;  // 2^40: ulp at most 2^-12
constexpr double tieMargin = 1.0 / 1024;

// Below this magnitude a float's round-trip interval is narrower than a
// hundredth, so at most one text of two decimals reads back as it.
constexpr float uniqueHundredths = 131072.0f;

// Writes the digits of n with `decimals` of them behind a point at out;
// returns the bytes written.
int digits(bool negative, unsigned long long n, int decimals, char* out) {
  char rev[32];
  int len = 0;
  do {
    rev[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0 || len <= decimals);
  char* p = out;
  if (negative) *p++ = '-';
  for (int i = len - 1; i >= 0; --i) {
    *p++ = rev[i];
    if (i == decimals && decimals > 0) *p++ = '.';
  }
  *p = '\0';
  return static_cast<int>(p - out);
}

// Pads a fixed-notation number text to at least minDecimals decimals.
int padDecimals(char* out, int len) {
  const char* dot = static_cast<const char*>(std::memchr(out, '.', len));
  out[len] = '\0';
  if (!dot && (len == 0 || out[len - 1] < '0' || out[len - 1] > '9')) return len;  // inf
  int have = dot ? static_cast<int>(out + len - dot - 1) : 0;
  if (!dot) out[len++] = '.';
  for (; have < minDecimals; ++have) out[len++] = '0';
  out[len] = '\0';
  return len;
}

// The shortest text of f that reads back as f, in fixed notation.
int shortestFloat(float f, char* out) {
  const std::to_chars_result r =
      std::to_chars(out, out + valueRoom - minDecimals - 2, f, std::chars_format::fixed);
  return padDecimals(out, static_cast<int>(r.ptr - out));
}

// The quick form of shortestFloat: hundredths, when exactly one text of two
// decimals reads back as f. f * 100 is exact in double (24 + 7 bits), so the
// test is exact; -1 when it does not hold.
int hundredthsFloat(float f, char* out) {
  const float a = std::fabs(f);
  if (!(a < uniqueHundredths)) return -1;
  const double r = static_cast<double>(a) * 100;
  const double n = std::nearbyint(r);
  const double below = static_cast<double>(a - std::nextafter(a, 0.0f));
  const double above = static_cast<double>(std::nextafter(a, uniqueHundredths) - a);
  const double halfInterval = 50 * (a == 0 ? above : std::fmin(below, above));
  if (!(std::fabs(n - r) < halfInterval)) return -1;
  return digits(std::signbit(f), static_cast<unsigned long long>(n), minDecimals, out);
}

int decimalsIn(const char* text, int len) {
  const char* dot = static_cast<const char*>(std::memchr(text, '.', len));
  return dot ? static_cast<int>(text + len - dot - 1) : 0;
}

}  // namespace

int fixed(double v, int decimals, char* out) {
  if (decimals <= quickDecimals && std::fabs(v) < quickLimit / pow10[decimals]) {
    const double r = std::fabs(v) * pow10[decimals];
    const double whole = std::floor(r);
    const double fraction = r - whole;
    if (std::fabs(fraction - 0.5) > tieMargin)
      return digits(std::signbit(v),
                    static_cast<unsigned long long>(fraction > 0.5 ? whole + 1 : whole), decimals,
                    out);
  }
  return std::snprintf(out, valueRoom, "%.*f", decimals, v);
}

std::string fixedText(double v, int decimals) {
  char b[valueRoom];
  return std::string(b, fixed(v, decimals, b));
}

ValueText::ValueText(const chan& c) {
  const double step = std::fabs(c.scale * c.sensitivity);
  if (chan::isInteger(c.code)) {
    kind = integerStep;
    // A text of d decimals tells apart values a step apart when 10^-d is no
    // more than the step; the margin keeps 0.001 at three decimals.
    while (decimals < maxDecimals && step > 0 && std::isfinite(step) &&
           std::pow(10.0, -decimals) > step * (1 + 1e-9))
      ++decimals;
    return;
  }
  k = c.scale * c.sensitivity;
  base = c.base;
  kind = k == 1 && base == 0 ? plainFloat : calibratedFloat;
}

int ValueText::write(double v, char* out) const {
  switch (kind) {
    case integerStep:
      return fixed(v, decimals, out);
    case plainFloat: {
      const float f = static_cast<float>(v);
      const int n = hundredthsFloat(f, out);
      return n >= 0 ? n : shortestFloat(f, out);
    }
    case calibratedFloat:
      break;
  }
  return fixed(v, decimalsOf(v), out);
}

std::string ValueText::text(double v) const {
  char b[valueRoom];
  return std::string(b, write(v, b));
}

bool ValueText::names(const char* text, double v) const {
  const double x = std::strtod(text, nullptr);
  if (kind == plainFloat) return std::strtof(text, nullptr) == static_cast<float>(v);
  if (kind == integerStep) return true;
  return static_cast<float>((x - base) / k) == static_cast<float>((v - base) / k);
}

int ValueText::decimalsOf(double v) const {
  if (kind == integerStep) return decimals;
  char b[valueRoom];
  if (kind == plainFloat) return decimalsIn(b, write(v, b));
  for (int d = minDecimals; d < maxDecimals; ++d) {
    fixed(v, d, b);
    if (names(b, v)) return d;
  }
  return maxDecimals;
}

int ValueText::commonDecimals(double a, double b) const {
  if (kind == integerStep) return decimals;
  int d = std::max(decimalsOf(a), decimalsOf(b));
  char ta[valueRoom], tb[valueRoom];
  for (; d < maxDecimals; ++d) {
    fixed(a, d, ta);
    fixed(b, d, tb);
    if (names(ta, a) && names(tb, b)) break;
  }
  return d;
}

}  // namespace wextool
