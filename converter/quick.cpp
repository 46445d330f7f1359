// The quick reader of a day file's lines (quick.h): the scan that finds a
// line's shape, and the steps that must each give what a plain rule gives.
// The tests named hold the two together; DayRules.* are in
// tests/test_day_rules.cpp, beside the plain rules of a day written out as
// a reference, FastPath.* in tests/test_fast_paths.cpp.
//
// | quick step                   | plain rule it must equal     | held by                       |
// |------------------------------|------------------------------|-------------------------------|
// | 46 bytes without LF or CR,   | lines split at LF, every CR  | DayRules.CarriageReturnsIn-   |
// | then LF or CR LF: a record   | removed; a line of 46 is a   | EveryPlace, DayRules.Pieces-  |
// | line                         | record                       | SplitAtEveryOffset            |
// | a quick line is neither the  | only the first and the last  | DayRules.EdgeLinesOfEvery-    |
// | first nor the last line      | line rejoin with neighbours  | Length                        |
// | runs of blank, tab, VT, FF   | spliter: runs of the six C   | DayRules.LayoutsReadAsThe-    |
// | between fields               | whitespace characters        | PlainRules                    |
// | date: 10 characters, digits  | to_dt_wex, then DT::date of  | DayRules.OneCharacterChanges, |
// | at 1-2, 4-5, 7-10            | its text                     | FastPath.Timestamp*           |
// | clock hhmmss: hour <= 23,    | the same                     | DayRules.OneCharacterChanges  |
// | minute and second <= 59      |                              |                               |
// | 1 to 7 fraction digits in    | DT::frd                      | DayRules.LayoutsReadAsThe-    |
// | tenths of a us, half up      |                              | PlainRules                    |
// | value: sign, digits, point,  | str2double of field 3        | DayRules.LayoutsReadAsThe-    |
// | digits: integer over 10^n    |                              | PlainRules, FastPath.Every-   |
// |                              |                              | UsualValue*                   |
// | a clock, the values of two   | the same step of             | FastPath.VectorWayEqualsThe-  |
// | lines and the bounds of a    | quick::portable, which other | PortableWay, FastPath.Vector- |
// | line in SSE2 vectors, where  | machines take                | BoundsCheckEqualsThePortable- |
// | there are                    |                              | One                           |
// | a line that fits the shape   | the scan of that line        | DayRules.OneCharacterChanges, |
// | of the line before           |                              | DayRules.LayoutsReadAsThe-    |
// |                              |                              | PlainRules (mixed layouts)    |
//
// Anything else (another line end, a CR inside, a longer date field, a clock
// of another shape, an exponent or more digits in the value, fewer than three
// fields) is not taken here, and the plain way reads the line.
#include "quick.h"

#include <string_view>

#include "gsm90.h"

namespace conv {

namespace quick {

namespace {

constexpr char lf = '\n';
constexpr char cr = '\r';
constexpr std::size_t dateSize = 10;
constexpr unsigned clockDigits = 6;  // hhmmss
constexpr unsigned wordBytes = 8;

// Bounds of a place: its byte itself, a digit, and after the value any byte
// but 10 to 13 (line feed, vertical tab, form feed, carriage return).
constexpr unsigned char digitLow = '0', digitSpan = 9;
constexpr unsigned char tailLow = cr + 1, tailSpan = 0xFF - (cr - lf + 1);
constexpr unsigned char anySpan = 0xFF;

// The characters that separate the fields of a record: the C whitespace
// characters but the line ends, which a record line cannot hold.
struct SeparatorTable {
  bool of[256] = {};
  constexpr SeparatorTable() {
    for (const char c : {' ', '\t', '\v', '\f'}) of[static_cast<unsigned char>(c)] = true;
  }
};
constexpr SeparatorTable separators;

bool separator(char c) { return separators.of[static_cast<unsigned char>(c)]; }

// Where the separators from i on end.
unsigned skip(const char* p, unsigned i) {
  while (separator(p[i])) ++i;
  return i;
}

Bytes16 lineEnds(const char* p) {
  const Bytes16 v = vectorAt(p);
  return (v == static_cast<unsigned char>(lf)) | (v == static_cast<unsigned char>(cr));
}

// The length, line end included, of the line at p when its first 46 bytes
// hold no line feed or carriage return and a line feed, or a carriage return
// and a line feed, ends it; 0 otherwise. Three vectors, the last overlapping
// the second, cover the 46 bytes.
unsigned recordLine(const char* p) {
  constexpr std::size_t lastVector = recordSize - sizeof(Bytes16);
  const Bytes16 ends = lineEnds(p) | lineEnds(p + sizeof(Bytes16)) | lineEnds(p + lastVector);
  Word halves[2];
  std::memcpy(halves, &ends, sizeof halves);
  if ((halves[0] | halves[1]) != 0) return 0;
  if (p[recordSize] == lf) return recordSize + 1;
  return p[recordSize] == cr && p[recordSize + 1] == lf ? recordSize + 2 : 0;
}

// The high bit of every byte of w that holds a decimal digit. The low seven
// bits of each byte plus 0x50 reach the high bit from '0' on, plus 0x46 from
// one past '9' on; neither sum carries into the next byte.
Word digitBits(Word w) {
  const Word low = w & ~high;
  return (low + (0x80 - '0') * ones) & ~(low + (0x80 - '9' - 1) * ones) & ~w & high;
}

// How many decimal digits the eight bytes at p begin with, 0 to 8.
unsigned digitRun(const char* p) {
  const Word other = ~digitBits(load(p)) & high;
  return other == 0 ? wordBytes : static_cast<unsigned>(__builtin_ctzll(other)) / 8;
}

// Whether the ten characters at d are digits where to_dt_wex takes them
// (1-2, 4-5, 7-10) and no separator between (3 and 6), so that they are a
// whole date field when a separator follows.
bool usualDate(const char* d) {
  constexpr Word places = byteAt(0x80, 0) | byteAt(0x80, 1) | byteAt(0x80, 3) | byteAt(0x80, 4) |
                          byteAt(0x80, 6) | byteAt(0x80, 7);
  constexpr Word tail = byteAt(0x80, 6) | byteAt(0x80, 7);  // of the word at d + 2
  return (digitBits(load(d)) & places) == places && (digitBits(load(d + 2)) & tail) == tail &&
         !separator(d[2]) && !separator(d[5]);
}

// The bytes from..to-1 of a word.
Word bytesBetween(unsigned from, unsigned to) {
  const auto below = [](unsigned k) {
    return k >= wordBytes ? ~Word{0} : (Word{1} << (8 * k)) - 1;
  };
  return below(to) & ~below(from);
}

// Places of the value's digits, its whole part ending at the point: the
// decimals at the top of the word that ends at the value's end; the whole
// part in the word that ends as many bytes after the point as there are
// decimals, below the places of the decimals in their word, so that the two
// words' digits join into one. More than eight digits are wide: the whole
// part at the top of the word that ends at the point, read apart.
void valuePlaces(LineShape& t, unsigned point) {
  t.wide = t.whole + t.decimals > wordBytes;
  const unsigned below = t.wide ? 0 : t.decimals;
  t.wholeEnd = point + below;
  t.wholeBytes = bytesBetween(wordBytes - below - t.whole, wordBytes - below);
  t.decimalBytes = bytesBetween(wordBytes - t.decimals, wordBytes);
}

// The bounds of t from the line at p that it was found in: digits where the
// clock, the fraction and the value have theirs, after the value anything
// but 10 to 13 up to the line end, every other byte itself.
void setBounds(const char* p, LineShape& t, unsigned point) {
  for (unsigned k = 0; k < LineShape::places; ++k) {
    t.low[k] = static_cast<unsigned char>(p[k]);
    t.span[k] = 0;
  }
  const auto digits = [&t](unsigned from, unsigned n) {
    for (unsigned k = from; k < from + n; ++k) {
      t.low[k] = digitLow;
      t.span[k] = digitSpan;
    }
  };
  digits(t.time, clockDigits);
  digits(t.time + clockDigits + 1, t.fraction);
  digits(point - t.whole, t.whole);
  digits(point + 1, t.decimals);
  for (unsigned k = t.valueEnd + 1; k < recordSize; ++k) {
    t.low[k] = tailLow;
    t.span[k] = tailSpan;
  }
  if (t.size == recordSize + 1) t.span[recordSize + 1] = anySpan;
}

}  // namespace

bool learn(const char* p, LineShape& s) {
  LineShape t;
  t.size = recordLine(p);
  if (t.size == 0) return false;
  const unsigned date = skip(p, 0);
  unsigned i = date + dateSize;
  // A clock and a value must follow the date field within the record.
  if (i >= recordSize || !separator(p[i]) || !usualDate(p + date)) return false;
  std::memcpy(t.date, p + date, dateSize);
  t.midnight = std::memcmp(t.date, s.date, dateSize) == 0 && s.size != 0
                   ? s.midnight
                   : timestamp(std::string_view(t.date, dateSize), "000000").us;
  if (t.midnight < 0) return false;
  t.time = i = skip(p, i);
  if (digitRun(p + i) != clockDigits) return false;
  i += clockDigits;
  if (p[i] == '.') {
    t.fraction = digitRun(p + i + 1);
    if (t.fraction == 0 || t.fraction > mostDigits) return false;
    i += 1 + t.fraction;
  }
  if (!separator(p[i])) return false;
  i = skip(p, i);
  t.negative = p[i] == '-';
  if (p[i] == '-' || p[i] == '+') ++i;
  t.whole = digitRun(p + i);
  i += t.whole;
  const unsigned point = i;
  if (p[i] == '.') {
    t.decimals = digitRun(p + i + 1);
    i += 1 + t.decimals;
  }
  if (t.whole > mostDigits || t.decimals > mostDigits || t.whole + t.decimals == 0) return false;
  if (!separator(p[i]) && i != recordSize) return false;
  t.valueEnd = i;
  valuePlaces(t, point);
  setBounds(p, t, point);
  s = t;
  return true;
}

}  // namespace quick

}  // namespace conv
