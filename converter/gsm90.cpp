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
constexpr std::size_t expectedReadings = 1 << 18;

constexpr char lf = '\n';
constexpr char cr = '\r';

// The six C whitespace characters, looked up by byte: the split of every
// record asks for each of its characters.
struct SpaceTable {
  bool space[256] = {};
  constexpr SpaceTable() {
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
      space[static_cast<unsigned char>(c)] = true;
  }
};
constexpr SpaceTable spaces;

bool isSpace(char c) { return spaces.space[static_cast<unsigned char>(c)]; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Characters from..from+n of s, as far as s has them.
std::string_view part(std::string_view s, std::size_t from, std::size_t n) {
  return from < s.size() ? s.substr(from, n) : std::string_view();
}

// Removes every carriage return from the n characters at b, in place;
// returns how many are left.
std::size_t stripCr(char* b, std::size_t n) {
  char* w = static_cast<char*>(std::memchr(b, cr, n));
  if (!w) return n;
  for (const char* r = w; r != b + n; ++r)
    if (*r != cr) *w++ = *r;
  return static_cast<std::size_t>(w - b);
}

// The line that starts at or after i in the n bytes at p, its carriage
// returns removed in place; i moves behind the line feed that ends it. Empty
// lines are passed over; false when only line feeds are left.
bool nextLine(char* p, std::size_t n, std::size_t& i, std::string_view& line) {
  while (i < n && p[i] == lf) ++i;
  if (i >= n) return false;
  const void* end = std::memchr(p + i, lf, n - i);
  const std::size_t e = end ? static_cast<std::size_t>(static_cast<const char*>(end) - p) : n;
  line = std::string_view(p + i, stripCr(p + i, e - i));
  i = e + 1;
  return true;
}

// The field that begins at or after i, with i moved behind it; empty when
// only whitespace is left.
std::string_view nextField(std::string_view text, std::size_t& i) {
  while (i < text.size() && isSpace(text[i])) ++i;
  const std::size_t b = i;
  while (i < text.size() && !isSpace(text[i])) ++i;
  return text.substr(b, i - b);
}

// The bound below which every integer is an exact double.
constexpr std::uint64_t exactLimit = std::uint64_t{1} << 53;

// Steps i over the digits of s there and returns their number. Adds them to
// m while m stays below exactLimit; exact turns false when one does not fit.
std::size_t scanDigits(std::string_view s, std::size_t& i, std::uint64_t& m, bool& exact) {
  const std::size_t b = i;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    if (m < exactLimit / 10)
      m = m * 10 + static_cast<unsigned>(s[i] - '0');
    else
      exact = false;
  }
  return i - b;
}

// The number that the n characters of s from `from` on write in decimal; -1
// unless they are all digits.
int numberAt(std::string_view s, std::size_t from, std::size_t n) {
  int v = 0;
  for (std::size_t k = from; k < from + n; ++k) {
    if (!isDigit(s[k])) return -1;
    v = v * 10 + (s[k] - '0');
  }
  return v;
}

// Microseconds of the digits of a fraction, counted as DT::frd counts them:
// the first seven digits give tenths of a microsecond, rounded half up; -1
// unless all are digits.
int fractionUs(std::string_view digits) {
  constexpr std::size_t counted = 7;
  int v = 0;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (!isDigit(digits[k])) return -1;
    if (k < counted) v = v * 10 + (digits[k] - '0');
  }
  for (std::size_t k = digits.size(); k < counted; ++k) v *= 10;
  return (v + 5) / 10;
}

// Ranges of the components that DT::setDate accepts, in the order of its
// component array: day, month, year, hour, minute, second, microsecond.
constexpr int lowest[7] = {1, 1, 0, 0, 0, 0, 0};
constexpr int highest[7] = {31, 12, 9999, 23, 59, 59, 1000000};
constexpr int dateParts = 3;  // day, month and year lead the component array
constexpr int components = 7;

// Whether DT::setDate accepts the components c[from] to c[to - 1].
bool inRange(const int* c, int from, int to) {
  for (int k = from; k < to; ++k)
    if (c[k] < lowest[k] || c[k] > highest[k]) return false;
  return true;
}

// The day, month and year of a date field of the usual shape, digits at the
// places that to_dt_wex takes, into c[0] to c[2]; false for any other field
// and for a component that DT::setDate would refuse.
bool usualDate(std::string_view date, int* c) {
  if (date.size() < 10) return false;
  c[0] = numberAt(date, 3, 2);
  c[1] = numberAt(date, 0, 2);
  c[2] = numberAt(date, 6, 4);
  return inRange(c, 0, dateParts);
}

// The hour to microsecond of a time field of the usual shape, six digits,
// then nothing or '.' and fraction digits, into c[3] to c[6]; false as
// usualDate.
bool usualTime(std::string_view time, int* c) {
  constexpr std::size_t clockDigits = 6;
  if (time.size() < clockDigits) return false;
  const bool fraction = time.size() > clockDigits;
  if (fraction && time[clockDigits] != '.') return false;
  c[3] = numberAt(time, 0, 2);
  c[4] = numberAt(time, 2, 2);
  c[5] = numberAt(time, 4, 2);
  c[6] = fraction ? fractionUs(time.substr(clockDigits + 1)) : 0;
  return inRange(c, dateParts, components);
}

std::string withoutCr(std::string_view s) {
  std::string t(s);
  t.resize(stripCr(t.data(), t.size()));
  return t;
}

// The first line is complete in a file's first bytes once a line feed
// follows a character other than a line feed.
bool firstComplete(std::string_view head) {
  const std::size_t b = head.find_first_not_of(lf);
  return b != std::string_view::npos && head.find(lf, b) != std::string_view::npos;
}

// The last line is complete in a file's last bytes once a line feed precedes
// the last character other than a line feed.
bool lastComplete(std::string_view tail) {
  const std::size_t e = tail.find_last_not_of(lf);
  return e != std::string_view::npos && tail.rfind(lf, e) != std::string_view::npos;
}

// A decimal integer at the start of s, after optional whitespace and sign, as
// far as the digits go; false when s does not start with one. The parts of a
// name have at most four characters; the bound only keeps a longer text
// from overflowing.
bool leadingInt(std::string_view s, int& v) {
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i == s.size() || !isDigit(s[i])) return false;
  long long n = 0;
  for (; i < s.size() && isDigit(s[i]) && n <= 99999999; ++i) n = n * 10 + (s[i] - '0');
  v = static_cast<int>(negative ? -n : n);
  return true;
}

// The reading of a record into r, when it has one. Only the first three
// fields are looked for: they are the fields 1 to 3 of spliter.
bool take(std::string_view record, LineShape& shape, Reading& r) {
  // As a line of its own, ended by a line feed, the record can be read the
  // quick way.
  char line[quickReach] = {};
  std::memcpy(line, record.data(), recordSize);
  line[recordSize] = lf;
  QuickBatch b;
  if (quickLines(line, sizeof line, shape, b) != 0) {
    r = quickReading(b, 0, shape);
    return true;
  }
  std::size_t i = 0;
  const std::string_view date = nextField(record, i);
  const std::string_view time = nextField(record, i);
  const std::string_view value = nextField(record, i);
  if (value.empty() || date.size() < 10 || time.size() < 4) return false;
  r = Reading{str2double(value), timestamp(date, time)};
  return true;
}

// a followed by b, in out.
std::string_view joined(std::string_view a, std::string_view b, std::string& out) {
  out.assign(a).append(b);
  return out;
}

// Name of the day file `shift` days from the day a.
std::optional<std::string> dayName(int a, int shift) {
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

void FileLines::assign(std::string_view t) {
  text.assign(t);
  split();
}

void FileLines::split() {
  lines.clear();
  std::size_t i = 0;
  std::string_view line;
  while (nextLine(text.data(), text.size(), i, line)) lines.push_back(line);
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

bool read(const std::string& path, FileLines& out) {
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
  for (std::string_view f = nextField(text, i); !f.empty(); f = nextField(text, i))
    fields.push_back(f);
}

double str2double(std::string_view text) {
  std::size_t i = 0;
  std::uint64_t m = 0;  // the digits of the mantissa, while they are exact
  bool exact = true;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = scanDigits(text, i, m, exact);
  std::size_t decimals = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    decimals = scanDigits(text, i, m, exact);
    mantissa += decimals;
  }
  if (mantissa == 0) return 0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (scanDigits(text, i, m, exact) > 0) {
      end = i;
      exact = false;  // the quotient below has no exponent
    }
  }
  // With digits below 2^53 and at most 22 decimals both operands are exact
  // doubles, and one division rounds correctly: the quotient is the double
  // nearest to the number, as from_chars gives it.
  if (exact && decimals < std::size(quick::exactTens)) {
    const double v = static_cast<double>(m) / quick::exactTens[decimals];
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
  if (!usualDate(date, c) || !usualTime(time, c)) return DT::date(to_dt_wex(date, time));
  DT::date t;
  t.setnc(c);
  return t;
}

std::optional<std::string> firstLine(std::string_view text) {
  const std::size_t b = text.find_first_not_of(lf);
  if (b == std::string_view::npos) return std::nullopt;
  const std::size_t e = text.find(lf, b);
  return withoutCr(text.substr(b, e == std::string_view::npos ? e : e - b));
}

std::optional<std::string> lastLine(std::string_view text) {
  const std::size_t e = text.find_last_not_of(lf);
  if (e == std::string_view::npos) return std::nullopt;
  const std::size_t b = text.rfind(lf, e);
  const std::size_t from = b == std::string_view::npos ? 0 : b + 1;
  return withoutCr(text.substr(from, e + 1 - from));
}

bool readFirstLine(const std::string& path, std::optional<std::string>& line) {
  TextFile f(path);
  if (!f.good()) return false;
  std::string head;
  std::size_t n = probe;
  while (!firstComplete(head) && f.more(head, n)) n = head.size();
  line = firstLine(head);
  return true;
}

bool readLastLine(const std::string& path, std::optional<std::string>& line) {
  TextFile f(path);
  if (!f.good()) return false;
  std::string tail;
  const long long size = f.size();
  if (size < 0) {
    f.all(tail);
  } else {
    long long w = std::min<long long>(size, probe);
    for (;;) {
      f.at(size - w, static_cast<std::size_t>(w), tail);
      if (w == size || lastComplete(tail)) break;
      w = std::min(size, 2 * w);
    }
  }
  line = lastLine(tail);
  return true;
}

DayReader::DayReader(DayReadings& day, const std::optional<std::string>& prev,
                     const std::optional<std::string>& next, std::size_t bytes, bool onGrid)
    : out(day.readings), grid(onGrid ? &day.grid : nullptr), prev(prev), next(next) {
  out.clear();
  day.grid.clear();
  if (onGrid)
    day.grid.samples.reserve(std::min(bytes / (recordSize + 1), expectedReadings) + 1);
  else
    out.reserve(std::min(bytes / (recordSize + 1), expectedReadings) + 2);
}

inline void DayReader::keep(const Reading& r) {
  if (grid)
    grid->place(r);
  else
    out.push_back(r);
}

void DayReader::keepBatch() {
  const auto at = [this](std::size_t k) { return quickReading(batch, k, shape); };
  if (grid) {
    grid->placeAll(batch.count, at);
    return;
  }
  for (std::size_t k = 0; k < batch.count; ++k) out.push_back(at(k));
}

void DayReader::takeLine(std::string_view record) {
  Reading r{};
  if (take(record, shape, r)) keep(r);
}

void DayReader::feed(char* p, std::size_t n) {
  std::size_t i = 0;
  if (openLine) {
    const void* end = std::memchr(p, lf, n);
    const std::size_t e = end ? static_cast<std::size_t>(static_cast<const char*>(end) - p) : n;
    extend(p, e);
    if (!end) return;
    openLine = false;
    line(part);
    i = e + 1;
  }
  for (;;) {
    // Records that the quick way takes are whole lines of 46 characters
    // (their carriage returns removed), which neither rejoin rule looks at.
    const std::size_t run = i;
    for (std::size_t e; (e = quickLines(p + i, n - i, shape, batch)) != 0; i += e) keepBatch();
    if (i != run) first = waiting = false;
    std::string_view l;
    if (!nextLine(p, n, i, l)) return;
    if (i > n) {  // no line feed ends it in this piece
      part.assign(l.substr(0, recordSize + 1));
      openLine = true;
      return;
    }
    line(l);
  }
}

void DayReader::finish() {
  if (openLine) line(part);
  openLine = false;
  if (waiting) takeLine(tail);
  waiting = false;
}

void DayReader::extend(const char* p, std::size_t n) {
  for (std::size_t k = 0; k < n && part.size() <= recordSize; ++k)
    if (p[k] != cr) part += p[k];
}

void DayReader::line(std::string_view l) {
  // A line after one that waits for its rejoin shows that one not to be the
  // file's last.
  waiting = false;
  if (l.size() == recordSize) takeLine(l);
  if (l.size() < recordSize) {
    if (first && prev && prev->size() + l.size() == recordSize) takeLine(joined(*prev, l, head));
    if (next && l.size() + next->size() == recordSize) {
      joined(l, *next, tail);
      waiting = true;
    }
  }
  first = false;
}

DayStatus readDay(const std::string& name, const std::string& indir, std::ostream& progress,
                  DayReadings& day, bool onGrid) {
  TextFile f(indir + name);
  if (!f.good()) return DayStatus::cannotOpen;
  int year, month, dom;
  if (!leadingInt(part(name, 0, 4), year) || !leadingInt(part(name, 4, 2), month) ||
      !leadingInt(part(name, 6, 2), dom))
    return DayStatus::badName;
  const int a = DT::absDay(dom, month, year);
  const std::optional<std::string> before = dayName(a, -1);
  if (!before) return DayStatus::badDate;
  const std::optional<std::string> after = dayName(a, 1);
  if (!after) return DayStatus::badDate;
  std::optional<std::string> prev, next;
  if (!neighbour(indir + *before, readLastLine, progress, prev) ||
      !neighbour(indir + *after, readFirstLine, progress, next))
    return DayStatus::cannotOpen;
  DayReader reader(day, prev, next, f.size() > 0 ? static_cast<std::size_t>(f.size()) : 0, onGrid);
  char* const buffer = day.buffer->bytes;
  for (std::size_t got; (got = f.some(buffer, pieceSize)) > 0;) reader.feed(buffer, got);
  reader.finish();
  return DayStatus::ok;
}

}  // namespace conv
