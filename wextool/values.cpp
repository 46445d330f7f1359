#include "values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../dataset/wex.h"

namespace wextool {

namespace {

// Beyond this many decimals a double shows nothing more of any value.
constexpr int maxDecimals = 40;

// The fixed-point path: powers of ten it scales by (exact doubles), and the
// largest scaled magnitude it takes, below which every x.5 is a double too.
constexpr double pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr int quickDecimals = 9;
constexpr double quickLimit = 1099511627776.0;  // 2^40

// Powers of ten that an unsigned 64-bit integer holds.
constexpr unsigned long long powers[] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL,
                                         10000000000ULL,
                                         100000000000ULL,
                                         1000000000000ULL,
                                         10000000000000ULL,
                                         100000000000000ULL,
                                         1000000000000000ULL,
                                         10000000000000000ULL,
                                         100000000000000000ULL,
                                         1000000000000000000ULL,
                                         10000000000000000000ULL};
constexpr int powerCount = sizeof powers / sizeof powers[0];

// Writes n / 10^decimals with `decimals` digits behind a point at out, and a
// terminating zero; returns the bytes written. The length is known first,
// so the digits go straight into place, two at a time, from the right.
template <int decimals>
int digits(bool negative, unsigned long long n, char* out) {
  unsigned long long whole = n / powers[decimals], fraction = n % powers[decimals];
  int wholeDigits = 1;
  while (wholeDigits < powerCount && whole >= powers[wholeDigits]) ++wholeDigits;
  char* p = out + (negative ? 1 : 0) + wholeDigits + (decimals > 0 ? decimals + 1 : 0);
  *p = '\0';
  const int length = static_cast<int>(p - out);
  const auto pair = [&p](unsigned long long v) {
    p -= 2;
    putPair(p, static_cast<unsigned>(v));
  };
  for (int d = decimals; d >= 2; d -= 2, fraction /= 100) pair(fraction % 100);
  if (decimals % 2 == 1) *--p = static_cast<char>('0' + fraction);
  if (decimals > 0) *--p = '.';
  for (; whole >= 100; whole /= 100) pair(whole % 100);
  if (whole >= 10)
    pair(whole);
  else
    *--p = static_cast<char>('0' + whole);
  if (negative) out[0] = '-';
  return length;
}

// digits for a count of decimals known only at run time.
int digits(bool negative, unsigned long long n, int decimals, char* out) {
  switch (decimals) {
    case 0:
      return digits<0>(negative, n, out);
    case 1:
      return digits<1>(negative, n, out);
    case 2:
      return digits<2>(negative, n, out);
    case 3:
      return digits<3>(negative, n, out);
    case 4:
      return digits<4>(negative, n, out);
    case 5:
      return digits<5>(negative, n, out);
    case 6:
      return digits<6>(negative, n, out);
    case 7:
      return digits<7>(negative, n, out);
    case 8:
      return digits<8>(negative, n, out);
    default:
      return digits<9>(negative, n, out);
  }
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

int decimalsIn(const char* text, int len) {
  const char* dot = static_cast<const char*>(std::memchr(text, '.', len));
  return dot ? static_cast<int>(text + len - dot - 1) : 0;
}

}  // namespace

int fixed(double v, int decimals, char* out) {
  if (decimals <= quickDecimals && std::fabs(v) < quickLimit / pow10[decimals]) {
    const double r = std::fabs(v) * pow10[decimals];
    const auto whole = static_cast<unsigned long long>(r);   // floor: r >= 0
    const double fraction = r - static_cast<double>(whole);  // exact
    // The product is rounded once and x.5 is a double, so r lies on the
    // same side of x.5 as the exact product; only r of exactly x.5 may be a
    // rounded tie, and is left to the plain way.
    if (std::fabs(fraction - 0.5) > 0)
      return digits(std::signbit(v), fraction > 0.5 ? whole + 1 : whole, decimals, out);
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

int ValueText::writeOther(double v, char* out) const {
  switch (kind) {
    case integerStep:
      return fixed(v, decimals, out);
    case plainFloat:
      return shortestFloat(static_cast<float>(v), out);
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
  if (kind == plainFloat) return std::strtof(text, nullptr) == static_cast<float>(v);
  // The float that the text would be stored as, through the calibration.
  const double x = std::strtod(text, nullptr);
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
