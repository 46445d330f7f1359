// The text of a channel's values, so that each printed value names exactly
// one stored sample:
//   integer codes (u2, u3, u4): the decoded value rounded to the decimals of
//     the channel's step k = scale * sensitivity, the same count for every
//     value, at least two (k 0.001: 40479.611; k 1e-5: 40012.34567);
//   f4 without calibration (scale 1, sensitivity 1, base 0): the shortest
//     text, at least two decimals, that reads back as the same float
//     (48991.74, 0.125, 48990.00);
//   f4 with a calibration: the fewest decimals, at least two, with which the
//     value written again through the channel's calibration gives the same
//     float.
// Common values are written by a fixed-point path; whatever it does not
// cover exactly goes through the library formatting, with the same text.
#ifndef MAGWEX_WEXTOOL_VALUES_H
#define MAGWEX_WEXTOOL_VALUES_H

#include <cstdint>
#include <cstring>
#include <string>

class chan;

namespace wextool {

// Room that one value's text needs at most.
constexpr int valueRoom = 400;

// The least decimals that any value is written with.
constexpr int minDecimals = 2;

// The texts "00" to "99", two bytes each, and the writing of one of them.
struct DigitPairs {
  char text[200];
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
inline constexpr DigitPairs digitPairs;
inline void putPair(char* p, unsigned v) { std::memcpy(p, digitPairs.text + 2 * v, 2); }

// The quick path of an f4 value without calibration: its hundredths, when
// exactly one text of two decimals reads back as f, which is then the
// shortest text padded to two decimals. f * 100 is exact in double (24 + 7
// bits), and so is the half of f's round-trip interval, made from its
// exponent (a quarter of an ulp below a power of two, where the float below
// lies nearer): the test is exact. Returns the bytes written, or -1 where
// the plain way (std::to_chars) has to decide: magnitudes of 131072 and
// more, whose interval is wider than a hundredth, and tiny ones.
inline int quickHundredths(float f, char* out) {
  constexpr std::uint32_t uniqueBelow = 0x48000000u;  // 131072.0f
  constexpr std::uint32_t tinyExponent = 24;
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  const std::uint32_t magnitude = bits & 0x7FFFFFFFu, exponent = magnitude >> 23;
  if (magnitude >= uniqueBelow || exponent <= tinyExponent) return -1;
  // 2^(exponent - 150), the ulp, as a double: biased exponent exponent + 873.
  const std::uint64_t ulpBits = static_cast<std::uint64_t>(exponent + 873) << 52;
  double ulp;
  std::memcpy(&ulp, &ulpBits, sizeof ulp);
  const double halfInterval = ((magnitude & 0x7FFFFFu) == 0 ? 25 : 50) * ulp;
  const double r = static_cast<double>(f < 0 ? -f : f) * 100;
  // Half up, exact: r + 0.5 has room in a double; a tie fails the test.
  const auto n = static_cast<std::uint32_t>(r + 0.5);
  const double off = static_cast<double>(n) - r;
  if (!(off < halfInterval && -off < halfInterval)) return -1;
  std::uint32_t whole = n / 100;
  const int wholeDigits = whole < 10       ? 1
                          : whole < 100    ? 2
                          : whole < 1000   ? 3
                          : whole < 10000  ? 4
                          : whole < 100000 ? 5
                                           : 6;
  const int length = (bits >> 31) + wholeDigits + 1 + minDecimals;
  char* p = out + length;
  *p = '\0';
  p -= 2;
  putPair(p, n % 100);
  *--p = '.';
  for (; whole >= 100; whole /= 100) {
    p -= 2;
    putPair(p, whole % 100);
  }
  if (whole >= 10) {
    p -= 2;
    putPair(p, whole);
  } else {
    *--p = static_cast<char>('0' + whole);
  }
  if (bits >> 31) *--p = '-';
  return length;
}

class ValueText {
 public:
  ValueText() = default;  // f4 without calibration
  explicit ValueText(const chan& c);

  // Writes the text of v (a defined value) at out, which has valueRoom
  // bytes; returns the number of bytes written.
  int write(double v, char* out) const {
    if (kind == plainFloat) {
      const int n = quickHundredths(static_cast<float>(v), out);
      if (n >= 0) return n;
    }
    return writeOther(v, out);
  }
  std::string text(double v) const;
  // The decimals with which v names its stored sample.
  int decimalsOf(double v) const;
  // The least count of decimals with which both a and b name their samples:
  // the one count for the figures of a channel (min, max, mean).
  int commonDecimals(double a, double b) const;

 private:
  enum Kind { integerStep, plainFloat, calibratedFloat };
  Kind kind = plainFloat;
  int decimals = minDecimals;  // integer codes: from the step
  double k = 1, base = 0;      // calibration of the float codes
  // True when text, read back and stored, gives the float that v gives (the
  // float codes).
  bool names(const char* text, double v) const;
  int writeOther(double v, char* out) const;  // write, but for the quick float path
};

// v with exactly `decimals` decimals, rounded correctly ("%.*f"); returns the
// number of bytes written at out (valueRoom bytes).
int fixed(double v, int decimals, char* out);
std::string fixedText(double v, int decimals);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_VALUES_H
