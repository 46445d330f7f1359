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
constexpr std::size_t date_size = 10;
constexpr unsigned clock_digits = 6;  // hhmmss
constexpr unsigned word_bytes = 8;

// Bounds of a place: its byte itself, a digit, and after the value any byte
// but 10 to 13 (line feed, vertical tab, form feed, carriage return).
constexpr unsigned char digit_low = '0', digit_span = 9;
constexpr unsigned char tail_low = cr + 1, tail_span = 0xFF - (cr - lf + 1);
constexpr unsigned char any_span = 0xFF;

// The characters that separate the fields of a record: the C whitespace
// characters but the line ends, which a record line cannot hold.
struct separator_table {
  bool of[256] = {};
  constexpr separator_table() {
    for (const char c : {' ', '\t', '\v', '\f'}) of[static_cast<unsigned char>(c)] = true;
  }
};
constexpr separator_table separators;

bool separator(char c) { return separators.of[static_cast<unsigned char>(c)]; }

// Where the separators from i on end.
unsigned skip(const char* p, unsigned i) {
  while (separator(p[i])) ++i;
  return i;
}

bytes16 line_ends(const char* p) {
  const bytes16 v = vector_at(p);
  return (v == static_cast<unsigned char>(lf)) | (v == static_cast<unsigned char>(cr));
}

// The length, line end included, of the line at p when its first 46 bytes
// hold no line feed or carriage return and a line feed, or a carriage return
// and a line feed, ends it; 0 otherwise. Three vectors, the last overlapping
// the second, cover the 46 bytes.
unsigned record_line(const char* p) {
  constexpr std::size_t last_vector = record_size - sizeof(bytes16);
  const bytes16 ends = line_ends(p) | line_ends(p + sizeof(bytes16)) | line_ends(p + last_vector);
  word halves[2];
  std::memcpy(halves, &ends, sizeof halves);
  if ((halves[0] | halves[1]) != 0) return 0;
  if (p[record_size] == lf) return record_size + 1;
  return p[record_size] == cr && p[record_size + 1] == lf ? record_size + 2 : 0;
}

// The high bit of every byte of w that holds a decimal digit. The low seven
// bits of each byte plus 0x50 reach the high bit from '0' on, plus 0x46 from
// one past '9' on; neither sum carries into the next byte.
word digit_bits(word w) {
  const word low = w & ~high;
  return (low + (0x80 - '0') * ones) & ~(low + (0x80 - '9' - 1) * ones) & ~w & high;
}

// How many decimal digits the eight bytes at p begin with, 0 to 8.
unsigned digit_run(const char* p) {
  const word other = ~digit_bits(load(p)) & high;
  return other == 0 ? word_bytes : static_cast<unsigned>(__builtin_ctzll(other)) / 8;
}

// Whether the ten characters at d are digits where to_dt_wex takes them
// (1-2, 4-5, 7-10) and no separator between (3 and 6), so that they are a
// whole date field when a separator follows.
bool usual_date(const char* d) {
  constexpr word places = byte_at(0x80, 0) | byte_at(0x80, 1) | byte_at(0x80, 3) |
                          byte_at(0x80, 4) | byte_at(0x80, 6) | byte_at(0x80, 7);
  constexpr word tail = byte_at(0x80, 6) | byte_at(0x80, 7);  // of the word at d + 2
  return (digit_bits(load(d)) & places) == places && (digit_bits(load(d + 2)) & tail) == tail &&
         !separator(d[2]) && !separator(d[5]);
}

// The bytes from..to-1 of a word.
word bytes_between(unsigned from, unsigned to) {
  const auto below = [](unsigned k) {
    return k >= word_bytes ? ~word{0} : (word{1} << (8 * k)) - 1;
  };
  return below(to) & ~below(from);
}

// Places of the value's digits: its whole part at the top of the word that
// ends where it ends, its decimals at the top of the word that ends at the
// value's end. Moved together, more than eight digits are wide, read apart.
void value_places(line_shape& t, unsigned whole_end) {
  t.wide = t.whole + t.decimals > word_bytes;
  t.whole_end = whole_end;
  t.whole_bytes = bytes_between(word_bytes - t.whole, word_bytes);
  t.decimal_bytes = bytes_between(word_bytes - t.decimals, word_bytes);
}

// The bounds of t from the line at p that it was found in: digits where the
// clock, the fraction and the value have theirs, after the value anything
// but 10 to 13 up to the line end, every other byte itself.
void set_bounds(const char* p, line_shape& t, unsigned point) {
  for (unsigned k = 0; k < line_shape::places; ++k) {
    t.low[k] = static_cast<unsigned char>(p[k]);
    t.span[k] = 0;
  }
  const auto digits = [&t](unsigned from, unsigned n) {
    for (unsigned k = from; k < from + n; ++k) {
      t.low[k] = digit_low;
      t.span[k] = digit_span;
    }
  };
  digits(t.time, clock_digits);
  digits(t.time + clock_digits + 1, t.fraction);
  digits(t.whole_end - t.whole, t.whole);
  digits(point + 1, t.decimals);
  for (unsigned k = t.value_end + 1; k < record_size; ++k) {
    t.low[k] = tail_low;
    t.span[k] = tail_span;
  }
  if (t.size == record_size + 1) t.span[record_size + 1] = any_span;
}

}  // namespace

bool learn(const char* p, line_shape& s) {
  line_shape t;
  t.size = record_line(p);
  if (t.size == 0) return false;
  const unsigned date = skip(p, 0);
  unsigned i = date + date_size;
  // A clock and a value must follow the date field within the record.
  if (i >= record_size || !separator(p[i]) || !usual_date(p + date)) return false;
  std::memcpy(t.date, p + date, date_size);
  t.midnight = std::memcmp(t.date, s.date, date_size) == 0 && s.size != 0
                   ? s.midnight
                   : timestamp(std::string_view(t.date, date_size), "000000").us;
  if (t.midnight < 0) return false;
  t.time = i = skip(p, i);
  if (digit_run(p + i) != clock_digits) return false;
  i += clock_digits;
  if (p[i] == '.') {
    t.fraction = digit_run(p + i + 1);
    if (t.fraction == 0 || t.fraction > most_digits) return false;
    i += 1 + t.fraction;
  }
  if (!separator(p[i])) return false;
  i = skip(p, i);
  t.negative = p[i] == '-';
  if (p[i] == '-' || p[i] == '+') ++i;
  t.whole = digit_run(p + i);
  i += t.whole;
  const unsigned point = i;
  if (p[i] == '.') {
    t.decimals = digit_run(p + i + 1);
    i += 1 + t.decimals;
  }
  if (t.whole > most_digits || t.decimals > most_digits || t.whole + t.decimals == 0) return false;
  if (!separator(p[i]) && i != record_size) return false;
  t.value_end = i;
  value_places(t, point);
  set_bounds(p, t, point);
  s = t;
  return true;
}

}  // namespace quick

}  // namespace conv
