#include "gsm90.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>

#include "../dataset/wex.h"
#include "textfile.h"

namespace conv {

namespace {

// First read of a neighbour file when only its first or last line is
// wanted; doubled while the line is longer.
constexpr std::size_t probe = 1 << 12;
// A day file is read in pieces of this size, each read from the cache while
// it is converted.
constexpr std::size_t piece = 1 << 17;
// Room for the readings of a day is set aside for at most this many
// (three days of one-second readings); a larger file grows the list.
constexpr std::size_t expected_readings = 1 << 18;
// Samples by which a day's grid grows past the last reading placed.
constexpr std::size_t grid_step = 1 << 12;

constexpr char lf = '\n';
constexpr char cr = '\r';

// Bytes are looked at a machine word at a time where a run of them is tested
// or converted alike.
using word = std::uint64_t;
constexpr word ones = 0x0101010101010101;  // 1 in every byte

// The eight bytes at p as a word, the first one lowest.
word load(const char* p) {
  word w;
  std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  return w;
}

// The six C whitespace characters, looked up by byte: the split of every
// record asks for each of its characters.
struct space_table {
  bool space[256] = {};
  constexpr space_table() {
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
      space[static_cast<unsigned char>(c)] = true;
  }
};
constexpr space_table spaces;

bool is_space(char c) { return spaces.space[static_cast<unsigned char>(c)]; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Characters from..from+n of s, as far as s has them.
std::string_view part(std::string_view s, std::size_t from, std::size_t n) {
  return from < s.size() ? s.substr(from, n) : std::string_view();
}

// Removes every carriage return from the n characters at b, in place;
// returns how many are left.
std::size_t strip_cr(char* b, std::size_t n) {
  char* w = static_cast<char*>(std::memchr(b, cr, n));
  if (!w) return n;
  for (const char* r = w; r != b + n; ++r)
    if (*r != cr) *w++ = *r;
  return static_cast<std::size_t>(w - b);
}

// The line that starts at or after i in the n bytes at p, its carriage
// returns removed in place; i moves behind the line feed that ends it. Empty
// lines are passed over; false when only line feeds are left.
bool next_line(char* p, std::size_t n, std::size_t& i, std::string_view& line) {
  while (i < n && p[i] == lf) ++i;
  if (i >= n) return false;
  const void* end = std::memchr(p + i, lf, n - i);
  const std::size_t e = end ? static_cast<std::size_t>(static_cast<const char*>(end) - p) : n;
  line = std::string_view(p + i, strip_cr(p + i, e - i));
  i = e + 1;
  return true;
}

// The field that begins at or after i, with i moved behind it; empty when
// only whitespace is left.
std::string_view next_field(std::string_view text, std::size_t& i) {
  while (i < text.size() && is_space(text[i])) ++i;
  const std::size_t b = i;
  while (i < text.size() && !is_space(text[i])) ++i;
  return text.substr(b, i - b);
}

// Powers of ten that are exact doubles, and the bound below which every
// integer is one.
constexpr double exact_tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;

// Steps i over the digits of s there and returns their number. Adds them to
// m while m stays below exact_limit; exact turns false when one does not fit.
std::size_t scan_digits(std::string_view s, std::size_t& i, std::uint64_t& m, bool& exact) {
  const std::size_t b = i;
  for (; i < s.size() && is_digit(s[i]); ++i) {
    if (m < exact_limit / 10)
      m = m * 10 + static_cast<unsigned>(s[i] - '0');
    else
      exact = false;
  }
  return i - b;
}

// The number that the n characters of s from `from` on write in decimal; -1
// unless they are all digits.
int number_at(std::string_view s, std::size_t from, std::size_t n) {
  int v = 0;
  for (std::size_t k = from; k < from + n; ++k) {
    if (!is_digit(s[k])) return -1;
    v = v * 10 + (s[k] - '0');
  }
  return v;
}

// Microseconds of the digits of a fraction, counted as DT::frd counts them:
// the first seven digits give tenths of a microsecond, rounded half up; -1
// unless all are digits.
int fraction_us(std::string_view digits) {
  constexpr std::size_t counted = 7;
  int v = 0;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (!is_digit(digits[k])) return -1;
    if (k < counted) v = v * 10 + (digits[k] - '0');
  }
  for (std::size_t k = digits.size(); k < counted; ++k) v *= 10;
  return (v + 5) / 10;
}

// Ranges of the components that DT::setDate accepts, in the order of its
// component array: day, month, year, hour, minute, second, microsecond.
constexpr int lowest[7] = {1, 1, 0, 0, 0, 0, 0};
constexpr int highest[7] = {31, 12, 9999, 23, 59, 59, 1000000};
constexpr int date_parts = 3;  // day, month and year lead the component array
constexpr int components = 7;

// Whether DT::setDate accepts the components c[from] to c[to - 1].
bool in_range(const int* c, int from, int to) {
  for (int k = from; k < to; ++k)
    if (c[k] < lowest[k] || c[k] > highest[k]) return false;
  return true;
}

// The day, month and year of a date field of the usual shape, digits at the
// places that to_dt_wex takes, into c[0] to c[2]; false for any other field
// and for a component that DT::setDate would refuse.
bool usual_date(std::string_view date, int* c) {
  if (date.size() < 10) return false;
  c[0] = number_at(date, 3, 2);
  c[1] = number_at(date, 0, 2);
  c[2] = number_at(date, 6, 4);
  return in_range(c, 0, date_parts);
}

// The hour to microsecond of a time field of the usual shape, six digits,
// then nothing or '.' and fraction digits, into c[3] to c[6]; false as
// usual_date.
bool usual_time(std::string_view time, int* c) {
  constexpr std::size_t clock_digits = 6;
  if (time.size() < clock_digits) return false;
  const bool fraction = time.size() > clock_digits;
  if (fraction && time[clock_digits] != '.') return false;
  c[3] = number_at(time, 0, 2);
  c[4] = number_at(time, 2, 2);
  c[5] = number_at(time, 4, 2);
  c[6] = fraction ? fraction_us(time.substr(clock_digits + 1)) : 0;
  return in_range(c, date_parts, components);
}

// ---- Records of the usual shape -----------------------------------------------------
//
// Nearly every record of a day file looks alike: "08/31/2022 235959.00  49234.12"
// and then whitespace. Such a record is checked sixteen bytes at a time,
// converted a machine word at a time, and its date is converted once for
// the run of records that share it.

// The usual record up to the space after its value: '9' stands for a digit,
// every other character for itself.
constexpr char usual_shape[] = "99/99/9999 999999.99  99999.99 ";
constexpr std::size_t usual_size = sizeof usual_shape - 1;
constexpr std::size_t date_size = 10;
constexpr std::size_t time_at = 11, time_size = 9;    // "235959.00"
constexpr std::size_t value_at = 22, value_size = 8;  // "49234.12"
constexpr std::size_t value_decimals = 2;

constexpr word high = 0x80 * ones;  // the high bit of every byte

// Sixteen bytes, compared all at once: a vector of the compiler (GCC and
// Clang), which uses the machine's vector instructions where it has them.
using bytes16 = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t vector_size = sizeof(bytes16);

// The bytes that a usual line asks at each of its first 47 places, from
// usual_shape: each between low and low + span. After the record's value,
// up to its line end, any byte but a line feed or carriage return (14 and
// above, so a few other control characters leave the quick way too); the
// line end a line feed or a carriage return, told apart afterwards. A 48th
// place, any byte, is there for a line that a carriage return and a line
// feed end; three vectors, the last overlapping the second, cover the
// places up to the one before last_vector + 16.
struct line_bounds {
  unsigned char low[record_size + 2] = {}, span[record_size + 2] = {};
  std::size_t last_vector = record_size + 1 - vector_size;
  constexpr line_bounds() {
    span[record_size + 1] = 0xFF;
    for (std::size_t k = 0; k <= record_size; ++k) {
      unsigned char lo = 0, hi = 0xFF;
      if (k < usual_size) {
        lo = hi = static_cast<unsigned char>(usual_shape[k]);
        if (usual_shape[k] == '9') lo = '0';
      } else if (k < record_size) {
        lo = cr + 1;
      } else {
        lo = lf;
        hi = cr;
      }
      low[k] = lo;
      span[k] = static_cast<unsigned char>(hi - lo);
    }
  }
};
constexpr line_bounds bounds;

// The sixteen bytes at p as a vector.
bytes16 vector_at(const unsigned char* p) {
  bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Whether the bytes at p lie within the bounds `in`: a byte minus low,
// taken without sign, is at most span, so the larger of the two is span.
bool within_bounds(const char* p, const line_bounds& in = bounds) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  const auto off = [&](std::size_t at) {
    const bytes16 d = vector_at(b + at) - vector_at(in.low + at), span = vector_at(in.span + at);
    return (d > span ? d : span) ^ span;
  };
  const auto out = off(0) | off(vector_size) | off(in.last_vector);
  std::uint64_t halves[2];
  std::memcpy(halves, &out, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

// The length, line end included, of the line at p when it is a usual record
// that a line feed, or a carriage return and a line feed, ends; 0 for any
// other line. n > 46 bytes are there.
std::size_t usual_line(const char* p, std::size_t n) {
  if (!within_bounds(p)) return 0;
  if (p[record_size] == lf) return record_size + 1;
  return p[record_size] == cr && n > record_size + 1 && p[record_size + 1] == lf ? record_size + 2
                                                                                 : 0;
}

// The digits of a word, one in each byte, first digit lowest, paired into
// two-digit numbers in the low byte of each 16-bit lane: each byte times 10
// plus the byte after it (2561 is 10 * 256 + 1).
word digit_pairs(word w) { return ((w & 0x0F * ones) * 2561) >> 8; }

// The eight digits of w as a number, the first digit the highest: pairs
// joined into fours (6553601 is 100 * 2^16 + 1), fours into eight
// (42949672960001 is 10000 * 2^32 + 1).
std::uint64_t eight_digits(word w) {
  w = ((digit_pairs(w) & 0x00FF00FF00FF00FF) * 6553601) >> 16;
  return ((w & 0x0000FFFF0000FFFF) * 42949672960001) >> 32;
}

constexpr long long us_per_second = 1000000;
constexpr long long us_per_day = 86400 * us_per_second;
constexpr long long us_per_hundredth = 10000;

// The byte v placed in byte k of a word.
constexpr word byte_at(unsigned v, int k) { return word{v} << (8 * k); }

// The hour, minute and second of the time field of a usual record as the
// pairs in bytes 0, 2 and 4 of hms; false when DT::setDate would refuse one
// of them. Each above its highest value carries into the high bit of its
// byte.
bool clock_pairs(const char* time, word& hms) {
  constexpr word lanes = byte_at(0xFF, 0) | byte_at(0xFF, 2) | byte_at(0xFF, 4);
  constexpr word over =
      byte_at(0x7F - highest[3], 0) | byte_at(0x7F - highest[4], 2) | byte_at(0x7F - highest[5], 4);
  hms = digit_pairs(load(time)) & lanes;
  return ((hms + over) & high & lanes) == 0;
}

// Seconds from midnight of the pairs of clock_pairs, in one multiplication:
// hours times 3600, minutes times 60 and the seconds land on bit 40, every
// other product below bit 35 or above bit 57.
long long clock_seconds(word hms) {
  constexpr int at = 40;
  constexpr word join = word{3600} << at | word{60} << (at - 16) | word{1} << (at - 32);
  constexpr word seconds = (word{1} << 17) - 1;  // 86399 fits
  return static_cast<long long>((hms * join) >> at & seconds);
}

// Microseconds of the two decimals of a second of a usual time field,
// counted as fraction_us counts them.
long long hundredths_us(const char* time) {
  return ((time[7] - '0') * 10 + (time[8] - '0')) * us_per_hundredth;
}

// Microseconds of the time field of a usual record from midnight; -1 when
// DT::setDate would refuse its hour, minute or second.
long long clock_us(const char* time) {
  word hms;
  if (!clock_pairs(time, hms)) return -1;
  return clock_seconds(hms) * us_per_second + hundredths_us(time);
}

// n / 100 for n below 100, the summands of a usual value.
struct hundredths_table {
  double of[100] = {};
  constexpr hundredths_table() {
    for (int n = 0; n < 100; ++n) of[n] = n / 100.0;
  }
};
constexpr hundredths_table hundredths;
// From this whole part on, whole + hundredths.of[decimals] rounds as the
// quotient does. The quotient lies at least 1/50 of a unit in its last
// place from where its rounding turns, and from a whole part of 64 on the
// sum is within 2^-7 of one; from 8 on it rounds alike too, below a few
// sums round the other way, as the tests find by trying every value.
constexpr std::uint64_t summed_from = 8;

// The value field of a usual record, "49234.12": its seven digits as one
// number over 100, the quotient str2double takes for them, which is its
// whole part plus the hundredths. The whole part's five digits move up
// three bytes for eight_digits; zeros lead.
double usual_value(const char* value) {
  constexpr int whole_digits = value_size - value_decimals - 1;
  constexpr word whole_bytes = (word{1} << (8 * whole_digits)) - 1;
  const word w = load(value);
  const std::uint64_t whole = eight_digits((w & whole_bytes) << (8 * (8 - whole_digits)));
  const int decimals = (value[whole_digits + 1] - '0') * 10 + (value[whole_digits + 2] - '0');
  if (whole >= summed_from) return static_cast<double>(whole) + hundredths.of[decimals];
  return static_cast<double>(whole * 100 + static_cast<unsigned>(decimals)) /
         exact_tens[value_decimals];
}

std::string without_cr(std::string_view s) {
  std::string t(s);
  t.resize(strip_cr(t.data(), t.size()));
  return t;
}

// The first line is complete in a file's first bytes once a line feed
// follows a character other than a line feed.
bool first_complete(std::string_view head) {
  const std::size_t b = head.find_first_not_of(lf);
  return b != std::string_view::npos && head.find(lf, b) != std::string_view::npos;
}

// The last line is complete in a file's last bytes once a line feed precedes
// the last character other than a line feed.
bool last_complete(std::string_view tail) {
  const std::size_t e = tail.find_last_not_of(lf);
  return e != std::string_view::npos && tail.rfind(lf, e) != std::string_view::npos;
}

// A decimal integer at the start of s, after optional whitespace and sign, as
// far as the digits go; false when s does not start with one. The parts of a
// name have at most four characters; the bound only keeps a longer text
// from overflowing.
bool leading_int(std::string_view s, int& v) {
  std::size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i == s.size() || !is_digit(s[i])) return false;
  long long n = 0;
  for (; i < s.size() && is_digit(s[i]) && n <= 99999999; ++i) n = n * 10 + (s[i] - '0');
  v = static_cast<int>(negative ? -n : n);
  return true;
}

// The timestamp of a usual record, its date taken from `last` when it is
// the same. The count is that of DT::date::setnc for the same components.
inline DT::date usual_stamp(const char* record, last_date& last) {
  static_assert(sizeof last.date == date_size, "last_date holds a date field");
  if (std::memcmp(record, last.date, date_size) != 0) {
    std::memcpy(last.date, record, date_size);
    int c[components];
    last.midnight =
        usual_date(std::string_view(record, date_size), c) ? DT::absDay(c) * us_per_day : -1;
  }
  const long long clock = clock_us(record + time_at);
  const std::string_view date(record, date_size), time(record + time_at, time_size);
  if (last.midnight < 0 || clock < 0) return timestamp(date, time);
  return DT::date(last.midnight + clock);
}

// The reading of a record of the usual shape; inline, since the loop over a
// day's lines spends its time here.
inline reading usual_reading(const char* record, last_date& last) {
  return reading{usual_value(record + value_at), usual_stamp(record, last)};
}

// The reading of a record into r, when it has one. Only the first three
// fields are looked for: they are the fields 1 to 3 of spliter.
bool take(std::string_view record, last_date& last, reading& r) {
  // As a line of its own, ended by a line feed, the record can be tested
  // the quick way.
  char line[record_size + 1];
  std::memcpy(line, record.data(), record_size);
  line[record_size] = lf;
  if (within_bounds(line)) {
    r = usual_reading(line, last);
    return true;
  }
  std::size_t i = 0;
  const std::string_view date = next_field(record, i);
  const std::string_view time = next_field(record, i);
  const std::string_view value = next_field(record, i);
  if (value.empty() || date.size() < 10 || time.size() < 4) return false;
  r = reading{str2double(value), timestamp(date, time)};
  return true;
}

// a followed by b, in out.
std::string_view joined(std::string_view a, std::string_view b, std::string& out) {
  out.assign(a).append(b);
  return out;
}

// Name of the day file `shift` days from the day a.
std::optional<std::string> day_name(int a, int shift) {
  int c[3];
  DT::dmyDate(c, a + shift);
  return ngsm(c[2], c[1], c[0]);
}

// Reads one edge line of a neighbour file where the file exists, and reports
// the reading; false when the file exists but cannot be opened.
bool neighbour(const std::string& path,
               bool (*edge)(const std::string&, std::optional<std::string>&),
               std::ostream& progress, std::optional<std::string>& line) {
  if (!FileExists(path)) return true;
  if (!edge(path, line)) return false;
  progress << "10% ..........\nReading: " << path << "\n";
  return true;
}

}  // namespace

void file_lines::assign(std::string_view t) {
  text.assign(t);
  split();
}

void file_lines::split() {
  lines.clear();
  std::size_t i = 0;
  std::string_view line;
  while (next_line(text.data(), text.size(), i, line)) lines.push_back(line);
}

bool read_dir(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  for (;;) {
    // readdir tells the end of the listing from an error only by errno.
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) break;
    const std::string_view name(e->d_name);
    if (name.size() == 12 && name.substr(9) == "G90") names.emplace_back(name);
  }
  const bool listed = errno == 0;
  ::closedir(d);
  return listed;
}

bool read(const std::string& path, file_lines& out) {
  if (!load(path, out.text)) return false;
  out.split();
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> ngsm(int year, int month, int day) {
  if (year < 1900 || year > 2100 || month < 1 || month > 12 || day < 1 || day > 31)
    return std::nullopt;
  std::string name = NTS(year);
  if (month <= 9) name += '0';
  name += NTS(month);
  if (day <= 9) name += '0';
  name += NTS(day);
  return name + ".G90";
}

std::string NTS(int n) { return std::to_string(n); }

void spliter(std::string_view text, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t i = 0;
  for (std::string_view f = next_field(text, i); !f.empty(); f = next_field(text, i))
    fields.push_back(f);
}

double str2double(std::string_view text) {
  std::size_t i = 0;
  std::uint64_t m = 0;  // the digits of the mantissa, while they are exact
  bool exact = true;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = scan_digits(text, i, m, exact);
  std::size_t decimals = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    decimals = scan_digits(text, i, m, exact);
    mantissa += decimals;
  }
  if (mantissa == 0) return 0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (scan_digits(text, i, m, exact) > 0) {
      end = i;
      exact = false;  // the quotient below has no exponent
    }
  }
  // With digits below 2^53 and at most 22 decimals both operands are exact
  // doubles, and one division rounds correctly: the quotient is the double
  // nearest to the number, as from_chars gives it.
  if (exact && decimals < std::size(exact_tens)) {
    const double v = static_cast<double>(m) / exact_tens[decimals];
    return text[0] == '-' ? -v : v;
  }
  // Both converters round correctly; from_chars takes no '+' and leaves a
  // value out of the double range to strtod, which gives infinity or zero.
  // Neither ever sees more than the number found here, so hexadecimal, inf
  // and nan are no numbers.
  const std::size_t from = text[0] == '+' ? 1 : 0;
  double v = 0;
  if (std::from_chars(text.data() + from, text.data() + end, v).ec == std::errc()) return v;
  const std::string number(text.substr(0, end));
  return std::strtod(number.c_str(), nullptr);
}

std::string to_dt_wex(std::string_view date, std::string_view time) {
  const std::string_view pieces[] = {part(date, 3, 2),
                                     ".",
                                     part(date, 0, 2),
                                     ".",
                                     part(date, 6, 4),
                                     " ",
                                     part(time, 0, 2),
                                     ":",
                                     part(time, 2, 2),
                                     ":",
                                     part(time, 4, std::string_view::npos)};
  std::size_t n = 0;
  for (const std::string_view p : pieces) n += p.size();
  std::string out;
  out.reserve(n);
  for (const std::string_view p : pieces) out.append(p);
  return out;
}

DT::date timestamp(std::string_view date, std::string_view time) {
  int c[components];
  if (!usual_date(date, c) || !usual_time(time, c)) return DT::date(to_dt_wex(date, time));
  DT::date t;
  t.setnc(c);
  return t;
}

std::optional<std::string> first_line(std::string_view text) {
  const std::size_t b = text.find_first_not_of(lf);
  if (b == std::string_view::npos) return std::nullopt;
  const std::size_t e = text.find(lf, b);
  return without_cr(text.substr(b, e == std::string_view::npos ? e : e - b));
}

std::optional<std::string> last_line(std::string_view text) {
  const std::size_t e = text.find_last_not_of(lf);
  if (e == std::string_view::npos) return std::nullopt;
  const std::size_t b = text.rfind(lf, e);
  const std::size_t from = b == std::string_view::npos ? 0 : b + 1;
  return without_cr(text.substr(from, e + 1 - from));
}

bool read_first_line(const std::string& path, std::optional<std::string>& line) {
  text_file f(path);
  if (!f.good()) return false;
  std::string head;
  std::size_t n = probe;
  while (!first_complete(head) && f.more(head, n)) n = head.size();
  line = first_line(head);
  return true;
}

bool read_last_line(const std::string& path, std::optional<std::string>& line) {
  text_file f(path);
  if (!f.good()) return false;
  std::string tail;
  const long long size = f.size();
  if (size < 0) {
    f.all(tail);
  } else {
    long long w = std::min<long long>(size, probe);
    for (;;) {
      f.at(size - w, static_cast<std::size_t>(w), tail);
      if (w == size || last_complete(tail)) break;
      w = std::min(size, 2 * w);
    }
  }
  line = last_line(tail);
  return true;
}

void day_grid::clear() {
  samples.clear();
  start = end = DT::date();
  count = 0;
  whole = true;
}

inline void day_grid::place(const reading& r) {
  if (count++ == 0) start = r.stamp;
  end = r.stamp;
  if (!whole || r.stamp.us < start.us) return;
  // Not negative here, so divided without sign.
  const std::size_t k = static_cast<std::size_t>(r.stamp.us - start.us) / step_us;
  if (k >= whole_grid) {
    whole = false;
    return;
  }
  // Grown a step at a time, so that the undefined samples are still in the
  // cache when the readings overwrite them (the vector's room grows by
  // doubling); samples past the last reading are cut off by the grid's
  // length in the end.
  if (k >= samples.size())
    samples.resize(std::min(std::max(k + 1, samples.size() + grid_step), std::size_t{whole_grid}),
                   UNDEF::undef());
  samples[k] = r.value;
}

day_reader::day_reader(day_readings& day, const std::optional<std::string>& prev,
                       const std::optional<std::string>& next, std::size_t bytes, bool on_grid)
    : out(day.readings), grid(on_grid ? &day.grid : nullptr), prev(prev), next(next) {
  out.clear();
  day.grid.clear();
  if (on_grid)
    day.grid.samples.reserve(std::min(bytes / (record_size + 1), expected_readings) + 1);
  else
    out.reserve(std::min(bytes / (record_size + 1), expected_readings) + 2);
}

// The two decimals of a second of a usual time field as a number that
// orders as they do: the first digit's byte above the second's.
unsigned decimals_text(const char* time) {
  return static_cast<unsigned>(static_cast<unsigned char>(time[7])) << 8 |
         static_cast<unsigned char>(time[8]);
}

// decimals_text of the fewest hundredths of a second that, added to part
// microseconds (below one second), make a second or more; above every
// decimals_text when none do.
unsigned carry_from(long long part) {
  constexpr long long hundredths_per_second = 100;
  const long long fewest = (us_per_second - part + us_per_hundredth - 1) / us_per_hundredth;
  if (fewest >= hundredths_per_second) return 1u << 16;
  return static_cast<unsigned>('0' + fewest / 10) << 8 | static_cast<unsigned>('0' + fewest % 10);
}

// The usual lines of line_size bytes from i on (47: ended by a line feed,
// 48: by a carriage return and a line feed) whose date is that of `date`
// and whose readings land on the samples that the grid has so far, placed
// as day_grid::place places them; returns where the first other line
// begins. A grid index is counted from the date's midnight: the seconds of
// the clock, plus the whole seconds from the start to that midnight, plus
// one when the fractions of the two add up to a second. A reading before
// the start, or past the samples, is left to place.
template <std::size_t line_size>
std::size_t place_usual(day_grid& g, const char* p, std::size_t n, std::size_t i,
                        const last_date& date) {
  if (i + line_size > n) return i;
  line_bounds same = bounds;
  for (std::size_t k = 0; k < date_size; ++k) {
    same.low[k] = static_cast<unsigned char>(date.date[k]);
    same.span[k] = 0;
  }
  for (std::size_t k = record_size; k < line_size; ++k) {
    same.low[k] =
        static_cast<unsigned char>(line_size == record_size + 1 ? lf : "\r\n"[k - record_size]);
    same.span[k] = 0;
  }
  same.last_vector = line_size - vector_size;
  const long long from_start = date.midnight - g.start.us;
  long long whole = from_start / us_per_second, part = from_start % us_per_second;
  if (part < 0) {
    whole -= 1;
    part += us_per_second;
  }
  const unsigned carry = carry_from(part);
  double* const samples = g.samples.data();
  const std::size_t size = g.samples.size();
  const char* const from = p + i;
  const char* const stop = p + n - (line_size - 1);  // the last line needs its bytes
  const char* q = from;
  for (; q < stop && within_bounds(q, same); q += line_size) {
    const char* time = q + time_at;
    word hms;
    if (!clock_pairs(time, hms)) break;
    const auto k =
        static_cast<std::size_t>(clock_seconds(hms) + whole + (decimals_text(time) >= carry));
    if (k >= size) break;  // also below the start, as a count without sign
    samples[k] = usual_value(q + value_at);
  }
  if (q != from) {
    g.count += static_cast<std::size_t>(q - from) / line_size;
    g.end = DT::date(date.midnight + clock_us(q - line_size + time_at));
  }
  return static_cast<std::size_t>(q - p);
}

// The same for the line end of the line at i; none before the grid has its
// start, once it is not whole, or for a date not of the usual shape.
std::size_t place_usual(day_grid& g, const char* p, std::size_t n, std::size_t i,
                        const last_date& date) {
  if (g.count == 0 || !g.whole || date.midnight < 0 || i + record_size >= n) return i;
  if (p[i + record_size] == cr) return place_usual<record_size + 2>(g, p, n, i, date);
  return place_usual<record_size + 1>(g, p, n, i, date);
}

inline void day_reader::keep(const reading& r) {
  if (grid)
    grid->place(r);
  else
    out.push_back(r);
}

void day_reader::take_line(std::string_view record) {
  reading r{};
  if (take(record, last, r)) keep(r);
}

void day_reader::feed(char* p, std::size_t n) {
  std::size_t i = 0;
  if (open_line) {
    const void* end = std::memchr(p, lf, n);
    const std::size_t e = end ? static_cast<std::size_t>(static_cast<const char*>(end) - p) : n;
    extend(p, e);
    if (!end) return;
    open_line = false;
    line(part);
    i = e + 1;
  }
  for (;;) {
    // Usual records that line feeds end are whole lines of 46 characters
    // (their carriage returns removed), which neither rejoin rule looks at.
    // The run of them works on a copy of last, which the readings written
    // cannot touch.
    const std::size_t run = i;
    last_date memo = last;
    for (std::size_t e;; i += e) {
      if (grid) i = place_usual(*grid, p, n, i, memo);
      if (i + record_size >= n || (e = usual_line(p + i, n - i)) == 0) break;
      keep(usual_reading(p + i, memo));
    }
    last = memo;
    if (i != run) first = waiting = false;
    std::string_view l;
    if (!next_line(p, n, i, l)) return;
    if (i > n) {  // no line feed ends it in this piece
      part.assign(l.substr(0, record_size + 1));
      open_line = true;
      return;
    }
    line(l);
  }
}

void day_reader::finish() {
  if (open_line) line(part);
  open_line = false;
  if (waiting) take_line(tail);
  waiting = false;
}

void day_reader::extend(const char* p, std::size_t n) {
  for (std::size_t k = 0; k < n && part.size() <= record_size; ++k)
    if (p[k] != cr) part += p[k];
}

void day_reader::line(std::string_view l) {
  // A line after one that waits for its rejoin shows that one not to be the
  // file's last.
  waiting = false;
  if (l.size() == record_size) take_line(l);
  if (l.size() < record_size) {
    if (first && prev && prev->size() + l.size() == record_size) take_line(joined(*prev, l, head));
    if (next && l.size() + next->size() == record_size) {
      joined(l, *next, tail);
      waiting = true;
    }
  }
  first = false;
}

day_status read_day(const std::string& name, const std::string& indir, std::ostream& progress,
                    day_readings& day, bool on_grid) {
  text_file f(indir + name);
  if (!f.good()) return day_status::cannot_open;
  int year, month, dom;
  if (!leading_int(part(name, 0, 4), year) || !leading_int(part(name, 4, 2), month) ||
      !leading_int(part(name, 6, 2), dom))
    return day_status::bad_name;
  const int a = DT::absDay(dom, month, year);
  const std::optional<std::string> before = day_name(a, -1);
  if (!before) return day_status::bad_date;
  const std::optional<std::string> after = day_name(a, 1);
  if (!after) return day_status::bad_date;
  std::optional<std::string> prev, next;
  if (!neighbour(indir + *before, read_last_line, progress, prev) ||
      !neighbour(indir + *after, read_first_line, progress, next))
    return day_status::cannot_open;
  day_reader reader(day, prev, next, f.size() > 0 ? static_cast<std::size_t>(f.size()) : 0,
                    on_grid);
  day.text.resize(piece);
  for (std::size_t got; (got = f.some(&day.text[0], piece)) > 0;) reader.feed(&day.text[0], got);
  reader.finish();
  return day_status::ok;
}

}  // namespace conv
