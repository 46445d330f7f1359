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

#include <string>

class chan;

namespace wextool {

// Room that one value's text needs at most.
constexpr int valueRoom = 400;

// The least decimals that any value is written with.
constexpr int minDecimals = 2;

class ValueText {
 public:
  ValueText() = default;  // f4 without calibration
  explicit ValueText(const chan& c);

  // Writes the text of v (a defined value) at out, which has valueRoom
  // bytes; returns the number of bytes written.
  int write(double v, char* out) const;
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
  bool names(const char* text, double v) const;
};

// v with exactly `decimals` decimals, rounded correctly ("%.*f"); returns the
// number of bytes written at out (valueRoom bytes).
int fixed(double v, int decimals, char* out);
std::string fixedText(double v, int decimals);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_VALUES_H
