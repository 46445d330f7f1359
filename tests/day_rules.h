// The plain rules of a day, written out as plainly as they are stated, as
// the reference that the converter's quick reading is held to (by the tests
// and the fuzz target): the lines of a file, the rejoins of a short first or
// last line with the neighbour files' edge lines, the records, and the
// reading of each record from the first three fields of spliter, the value of
// str2double and the timestamp of DT::date of to_dt_wex.
#ifndef MAGWEX_TESTS_DAY_RULES_H
#define MAGWEX_TESTS_DAY_RULES_H

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../converter/gsm90.h"
#include "../datetime/dts.h"

namespace dayrules {

constexpr std::size_t recordSize = 46;

// A reading by the rules: its value and the count of its timestamp.
struct Reading {
  double value;
  long long us;
};

// The lines of a file's text: split at line feeds, empty ones dropped, then
// every carriage return removed.
inline std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  while (b <= text.size()) {
    const std::size_t e = std::min(text.find('\n', b), text.size());
    if (e > b) {
      std::string l;
      for (const char c : text.substr(b, e - b))
        if (c != '\r') l += c;
      out.push_back(l);
    }
    b = e + 1;
  }
  return out;
}

// The reading of a record, if it has one: at least three fields, a date
// field of 10 characters or more and a time field of 4 or more.
inline void take(const std::string& record, std::vector<Reading>& out) {
  std::vector<std::string_view> f;
  conv::spliter(record, f);
  if (f.size() < 3 || f[0].size() < 10 || f[1].size() < 4) return;
  out.push_back({conv::str2double(f[2]), DT::date(conv::to_dt_wex(f[0], f[1])).us});
}

// The readings of a day from its text and the texts of the day files before
// and after it (nullopt: there is no such file).
inline std::vector<Reading> day(std::string_view text, const std::optional<std::string>& prev,
                                const std::optional<std::string>& next) {
  const std::vector<std::string> l = lines(text);
  std::vector<std::string> p, q;
  if (prev) p = lines(*prev);
  if (next) q = lines(*next);
  std::vector<Reading> out;
  for (std::size_t j = 0; j < l.size(); ++j) {
    if (l[j].size() == recordSize) take(l[j], out);
    if (l[j].size() >= recordSize) continue;
    if (j == 0 && !p.empty() && p.back().size() + l[j].size() == recordSize)
      take(p.back() + l[j], out);
    if (j + 1 == l.size() && !q.empty() && l[j].size() + q.front().size() == recordSize)
      take(l[j] + q.front(), out);
  }
  return out;
}

// The edge line of a neighbour file's text that the rules use: the last line
// of the file before, the first of the file after; nullopt without one.
inline std::optional<std::string> lastLine(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::vector<std::string> l = lines(*text);
  return l.empty() ? std::nullopt : std::optional<std::string>(l.back());
}
inline std::optional<std::string> firstLine(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::vector<std::string> l = lines(*text);
  return l.empty() ? std::nullopt : std::optional<std::string>(l.front());
}

}  // namespace dayrules

#endif  // MAGWEX_TESTS_DAY_RULES_H
