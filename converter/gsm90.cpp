#include "gsm90.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "../datetime/dts.h"
#include "textfile.h"

namespace {

// First read of a neighbour file when only its first or last line is
// wanted; doubled while the line is longer.
constexpr std::size_t probe = 1 << 12;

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

// Removes every carriage return from the n characters at b, in place.
std::string_view strip_cr(char* b, std::size_t n) {
  char* w = static_cast<char*>(std::memchr(b, cr, n));
  if (!w) return std::string_view(b, n);
  for (const char* r = w; r != b + n; ++r)
    if (*r != cr) *w++ = *r;
  return std::string_view(b, static_cast<std::size_t>(w - b));
}

std::string without_cr(std::string_view s) {
  std::string t(s);
  t.resize(strip_cr(t.data(), t.size()).size());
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

// Appends the reading of a record, when it has one; f is scratch space.
void take(std::string_view record, std::vector<std::string_view>& f, std::vector<reading>& out) {
  spliter(record, f);
  if (f.size() < 3 || f[0].size() < 10 || f[1].size() < 4) return;
  out.push_back(reading{std::string(f[0]), std::string(f[1]), str2double(f[2])});
}

std::string joined(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + b.size());
  s.append(a).append(b);
  return s;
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

void file_lines::assign(std::string t) {
  text = std::move(t);
  lines.clear();
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), lf)) + 1);
  char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char* end = static_cast<const char*>(std::memchr(p + i, lf, n - i));
    const std::size_t e = end ? static_cast<std::size_t>(end - p) : n;
    if (e > i) lines.push_back(strip_cr(p + i, e - i));
    i = e + 1;
  }
}

std::vector<std::string> read_dir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (name.size() == 12 && name.substr(9) == "G90") names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

bool read(const std::string& path, file_lines& out) {
  std::string text;
  if (!load(path, text)) return false;
  out.assign(std::move(text));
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
  for (;;) {
    while (i < text.size() && is_space(text[i])) ++i;
    if (i == text.size()) return;
    const std::size_t b = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    fields.push_back(text.substr(b, i - b));
  }
}

double str2double(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t b = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - b;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() > 0) end = i;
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
  std::string s;
  to_dt_wex(date, time, s);
  return s;
}

void to_dt_wex(std::string_view date, std::string_view time, std::string& out) {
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
  out.resize(n);
  char* w = out.data();
  for (const std::string_view p : pieces) w = std::copy(p.begin(), p.end(), w);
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

std::vector<reading> assemble(const std::vector<std::string_view>& lines,
                              const std::optional<std::string>& prev,
                              const std::optional<std::string>& next) {
  std::vector<reading> out;
  out.reserve(lines.size());
  std::vector<std::string_view> fields;
  const std::size_t n = lines.size();
  for (std::size_t j = 0; j < n; ++j) {
    const std::string_view l = lines[j];
    if (l.size() == record_size) take(l, fields, out);
    if (l.size() >= record_size) continue;
    if (j == 0 && prev && prev->size() + l.size() == record_size)
      take(joined(*prev, l), fields, out);
    if (j == n - 1 && next && l.size() + next->size() == record_size)
      take(joined(l, *next), fields, out);
  }
  return out;
}

day_status read_day(const std::string& name, const std::string& indir, std::ostream& progress,
                    std::vector<reading>& readings) {
  file_lines day;
  if (!read(indir + name, day)) return day_status::cannot_open;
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
  readings = assemble(day.lines, prev, next);
  return day_status::ok;
}
