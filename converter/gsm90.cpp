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
#include "quick.h"
#include "textfile.h"

namespace conv {

namespace {

// First read of a neighbour file when only its first or last line is
// wanted; doubled while the line is longer.
constexpr std::size_t probe = 1 << 12;
// Room for the readings of a day is set aside for at most this many
// (three days of one-second readings); a larger file grows the list.
constexpr std::size_t expected_readings = 1 << 18;

constexpr char lf = '\n';
constexpr char cr = '\r';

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

// The reading of a record into r, when it has one. Only the first three
// fields are looked for: they are the fields 1 to 3 of spliter.
bool take(std::string_view record, line_shape& shape, reading& r) {
  // As a line of its own, ended by a line feed, the record can be read the
  // quick way.
  char line[quick_reach] = {};
  std::memcpy(line, record.data(), record_size);
  line[record_size] = lf;
  quick_batch b;
  if (quick_lines(line, sizeof line, shape, b) != 0) {
    r = quick_reading(b, 0, shape);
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

inline void day_reader::keep(const reading& r) {
  if (grid)
    grid->place(r);
  else
    out.push_back(r);
}

void day_reader::keep_batch() {
  const auto at = [this](std::size_t k) { return quick_reading(batch, k, shape); };
  if (grid) {
    grid->place_all(batch.count, at);
    return;
  }
  for (std::size_t k = 0; k < batch.count; ++k) out.push_back(at(k));
}

void day_reader::take_line(std::string_view record) {
  reading r{};
  if (take(record, shape, r)) keep(r);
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
    // Records that the quick way takes are whole lines of 46 characters
    // (their carriage returns removed), which neither rejoin rule looks at.
    const std::size_t run = i;
    for (std::size_t e; (e = quick_lines(p + i, n - i, shape, batch)) != 0; i += e) keep_batch();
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
  char* const buffer = day.buffer->bytes;
  for (std::size_t got; (got = f.some(buffer, piece_size)) > 0;) reader.feed(buffer, got);
  reader.finish();
  return day_status::ok;
}

}  // namespace conv
