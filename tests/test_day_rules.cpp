// The converter's reading of a day against the plain rules of a day
// (day_rules.h): records of every layout the rules admit, carriage returns
// in every place, first and last lines of every length with and without
// neighbour lines, every one-character change of a record between records of
// its layout, and the text given in pieces split at every offset. The
// readings must be the same, value bit for bit and timestamp to the
// microsecond, listed and placed on the grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../converter/grid.h"
#include "../converter/gsm90.h"
#include "../dataset/wex.h"
#include "day_rules.h"

namespace {

using dayrules::Reading;
using Text = std::optional<std::string>;

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The readings that the converter's day reader gives for text, fed in
// pieces that end at the offsets cuts (and at the end), with the edge lines
// of the neighbour texts; listed, or placed on a grid into day.
void readDay(std::string text, const std::vector<std::size_t>& cuts, const Text& prev,
             const Text& next, bool onGrid, conv::DayReadings& day) {
  const Text p = dayrules::lastLine(prev), n = dayrules::firstLine(next);
  conv::DayReader reader(day, p, n, text.size(), onGrid);
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    cut = std::min(cut, text.size());
    if (cut > from) reader.feed(&text[from], cut - from);
    from = std::max(from, cut);
  }
  if (from < text.size()) reader.feed(&text[from], text.size() - from);
  reader.finish();
}

// Readings as text for a readable failure: "count|value bits".
std::vector<std::string> shown(const std::vector<Reading>& readings) {
  std::vector<std::string> out;
  for (const Reading& r : readings)
    out.push_back(std::to_string(r.us) + "|" + std::to_string(bits(r.value)));
  return out;
}

std::vector<Reading> listed(const std::vector<conv::Reading>& readings) {
  std::vector<Reading> out;
  for (const conv::Reading& r : readings) out.push_back({r.value, r.stamp.us});
  return out;
}

// The grid of the plain rules: from the first reading to the last, each
// reading inside on the point of the whole seconds from the first, the last
// of a point kept. Empty when there is no usable grid or it is long.
std::vector<double> plainGrid(const std::vector<Reading>& r) {
  if (r.empty() || r.front().us < 0 || r.back().us < r.front().us) return {};
  const long long start = r.front().us, end = r.back().us;
  if ((end - start) / DT::usPerS >= conv::wholeGrid) return {};
  std::vector<double> g(static_cast<std::size_t>((end - start) / DT::usPerS + 1), UNDEF::undef());
  for (const Reading& x : r)
    if (x.us >= start && x.us <= end)
      g[static_cast<std::size_t>((x.us - start) / DT::usPerS)] = x.value;
  return g;
}

// The day's readings, listed and on the grid, are those of the rules.
void expectPlain(const std::string& text, const Text& prev = std::nullopt,
                 const Text& next = std::nullopt, const std::vector<std::size_t>& cuts = {},
                 const std::string& what = "") {
  const std::vector<Reading> plain = dayrules::day(text, prev, next);
  conv::DayReadings list, placed;
  readDay(text, cuts, prev, next, false, list);
  ASSERT_EQ(shown(listed(list.readings)), shown(plain)) << what << "\n" << text;
  readDay(text, cuts, prev, next, true, placed);
  const conv::DayGrid& g = placed.grid;
  ASSERT_EQ(g.count, plain.size()) << what << "\n" << text;
  if (plain.empty()) return;
  ASSERT_EQ(g.start.us, plain.front().us) << what << "\n" << text;
  ASSERT_EQ(g.end.us, plain.back().us) << what << "\n" << text;
  const std::vector<double> expected = plainGrid(plain);
  if (expected.empty() || !g.whole) return;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const double got = k < g.samples.size() ? g.samples[k] : UNDEF::undef();
    ASSERT_EQ(bits(got), bits(expected[k])) << what << " sample " << k << "\n" << text;
  }
}

// ---- Layouts ---------------------------------------------------------------------------

// A record layout: what leads, the date's separator, the runs between the
// fields, the fraction digits of the clock, the value's printf format, and
// the fields after it, cut or padded with '0' to 46 characters (with no
// fields after it, the value ends the record and blanks lead instead).
struct Layout {
  const char* name;
  const char* lead;
  char dateSeparator;
  const char* gap1;
  int fraction;
  const char* gap2;
  const char* value;
  const char* tail;
  bool negative;  // the value's sign turned
};

const Layout recordLayouts[] = {
    {"example", "", '/', " ", 2, "  ", "%8.2f", "  99  0000000000", false},
    {"one blank, no fraction", "", '-', " ", 0, " ", "%8.2f", " 99 0", false},
    {"tabs, three decimals", "", '/', "\t", 3, "\t", "%9.3f", "\t99\t0", false},
    {"dots, one decimal", "", '.', "  ", 3, "   ", "%7.1f", "  99  0", false},
    {"seven fraction digits, sign", "", '/', " ", 7, " ", "%+9.2f", " 99 0", false},
    {"leading blanks, six decimals", "  ", '/', "   ", 1, "   ", "%13.6f", "       ", false},
    {"negative", "", '/', " ", 1, "\t", "%9.2f", "  Q  0", true},
    {"vertical tab and form feed", "\v", '/', "\f", 4, " \t ", "%.0f", " x0", false},
    {"value ends the record", "", ':', " ", 5, "    ", "%12.5f", "", false},
    {"point without decimals", "", '/', "  ", 6, " ", "%#8.0f", " 99 0", false},
    {"zeros lead, sign always", "", '/', " ", 1, " ", "%+011.3f", " 0", true},
    {"short value", "", '/', " ", 2, " ", "%.0f", " 9 0", false},
};

// A record of the layout at the day (month, day) and second s of 2022, with
// fraction digits f and value v; empty when it does not fit 46 characters.
std::string record(const Layout& l, int month, int day, int s, const std::string& f, double v) {
  char date[16], clock[16], value[40];
  std::snprintf(date, sizeof date, "%02d%c%02d%c2022", month, l.dateSeparator, day,
                l.dateSeparator);
  std::snprintf(clock, sizeof clock, "%02d%02d%02d", s / 3600, s / 60 % 60, s % 60);
  std::snprintf(value, sizeof value, l.value, l.negative ? -v : v);
  std::string r = std::string(date) + l.gap1 + clock + (f.empty() ? "" : "." + f) + l.gap2 + value;
  std::string tail = l.tail;
  if (tail.empty()) {
    if (r.size() + std::strlen(l.lead) > dayrules::recordSize) return "";
    r = std::string(dayrules::recordSize - r.size(), ' ') + r;
  } else {
    r = l.lead + r;
  }
  if (r.size() + tail.size() > dayrules::recordSize) return "";
  tail.resize(dayrules::recordSize - r.size(), '0');
  return r + tail;
}

// A day of records of one layout: one a second with gaps, repeats and steps
// back, fractions and values drawn at random, the next day's date at the
// end, now and then a clock that DT::setDate refuses, an empty line, a line
// that holds only a carriage return or a line of 45 or 47 characters.
std::string layoutDay(const Layout& l, std::mt19937& rng, const std::string& end) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string text;
  int second = pick(0, 80000), day = 31, month = 8;
  for (int k = 0; k < 400; ++k) {
    const int what = pick(0, 99);
    if (what < 3)
      second += pick(2, 50);
    else if (what < 5)
      second -= pick(0, 5);
    else
      ++second;
    if (k == 390) month = 9, day = 1;
    std::string f;
    for (int i = 0; i < l.fraction; ++i) f += static_cast<char>('0' + pick(0, 9));
    const double v = pick(0, 3) == 0 ? pick(0, 999) / 100.0 : pick(0, 9999999) / 100.0;
    const int s = what == 6 ? 86400 + pick(0, 4000) : ((second % 86400) + 86400) % 86400;
    std::string r = record(l, month, day, s, f, v);
    if (r.empty()) r = record(l, month, day, s, f, 1.25);
    if (what == 7) r.pop_back();
    if (what == 8) r += "0";
    text += r + end;
    if (what == 9) text += end;
    if (what == 10) text += "\r\n";
  }
  return text;
}

TEST(DayRules, LayoutsReadAsThePlainRules) {
  std::mt19937 rng(46);
  for (const Layout& l : recordLayouts) {
    ASSERT_EQ(record(l, 8, 31, 86399, std::string(l.fraction, '9'), 49234.125).size(),
              dayrules::recordSize)
        << l.name;
    for (const char* end : {"\n", "\r\n"})
      for (int round = 0; round < 3; ++round)
        expectPlain(layoutDay(l, rng, end), std::nullopt, std::nullopt, {}, l.name);
  }
  // Every layout after every other, line by line: the shape of the line
  // before never fits.
  std::string mixed;
  for (int k = 0; k < 600; ++k) {
    const Layout& l = recordLayouts[static_cast<std::size_t>(k * 7) % std::size(recordLayouts)];
    mixed += record(l, 8, 31, 3600 + k, std::string(l.fraction, '5'), 1000.5 + k) +
             (k % 3 ? "\n" : "\r\n");
  }
  expectPlain(mixed, std::nullopt, std::nullopt, {}, "mixed layouts");
}

// Values of every width, sign and number of decimals, also in a record that
// the value ends: each must read as str2double reads its text.
TEST(DayRules, ValuesOfEveryWidthAndSign) {
  std::string text;
  const std::string digits = "9876543210987654321";
  for (const char* sign : {"", "-", "+"})
    for (int whole = 0; whole <= 9; ++whole)
      for (int decimals = -1; decimals <= 9; ++decimals) {  // -1: no point
        std::string v = sign + digits.substr(0, static_cast<std::size_t>(whole));
        if (decimals >= 0) v += "." + digits.substr(3, static_cast<std::size_t>(decimals));
        for (const std::string& after : {std::string("  99"), std::string()}) {
          std::string r = "08/31/2022 120000.5 " + v + after;
          if (r.size() > dayrules::recordSize) continue;
          r += std::string(dayrules::recordSize - r.size(), ' ');
          if (after.empty())
            r = std::string(dayrules::recordSize - 20 - v.size(), ' ') + "08/31/2022 120000.5 " + v;
          text += r + "\n";
        }
      }
  for (const char* v : {"0", "-0", "-0.0", "+.5", "-.25", "5.", "0000049234.12", "00000000.5"})
    text += ("08/31/2022 120000.5 " + std::string(v) + std::string(26, ' ')).substr(0, 46) + "\n";
  expectPlain(text);
}

// ---- Line ends -------------------------------------------------------------------------

const std::string usualRecord = "08/31/2022 120000.00  49234.12  99  0000000000";
const std::string otherRecord = "08-31-2022\t120001.125\t-4923.412\t7\t000000000000";

// A record with a carriage return put in each place, or in place of each
// character, between records that the quick way takes: the rules remove it,
// so only a record that is 46 characters without it yields a reading.
TEST(DayRules, CarriageReturnsInEveryPlace) {
  for (const std::string& r : {usualRecord, otherRecord})
    for (std::size_t k = 0; k <= r.size(); ++k)
      for (const char* end : {"\n", "\r\n"}) {
        std::string inserted = r, replaced = r;
        inserted.insert(k, 1, '\r');
        if (k < r.size()) replaced[k] = '\r';
        expectPlain(r + end + inserted + end + r + end, std::nullopt, std::nullopt, {},
                    "inserted at " + std::to_string(k));
        expectPlain(r + end + replaced + end + r + end, std::nullopt, std::nullopt, {},
                    "replaced at " + std::to_string(k));
        expectPlain(r + "\r\r\n" + r + end + "\r" + r + end);
      }
}

// First and last lines of every length from 0 to 47, with no neighbour file,
// an empty one, and one whose edge line completes the line to 46 or misses
// by one; the day's other lines are records the quick way takes.
TEST(DayRules, EdgeLinesOfEveryLength) {
  for (const std::string& r : {usualRecord, otherRecord})
    for (std::size_t n = 0; n <= r.size() + 1; ++n)
      for (const char* end : {"\n", "\r\n"}) {
        const std::string first = n <= r.size() ? r.substr(r.size() - n) : r + "1";
        const std::string last = n <= r.size() ? r.substr(0, n) : r + "1";
        const std::size_t rest = r.size() - std::min(n, r.size());
        const std::vector<Text> prevs = {std::nullopt, std::string(), "x\n" + r.substr(0, rest),
                                         r.substr(0, rest) + "1\n", "\n" + r.substr(n % 46) + end};
        const std::vector<Text> nexts = {std::nullopt, std::string(),
                                         r.substr(std::min(n, r.size())) + end + "x",
                                         "1" + r.substr(std::min(n, r.size())), r + end};
        // Line feeds after the last record leave room for the quick way to
        // take it too.
        const std::string feeds(20, '\n');
        const std::string days[] = {
            first + end + r + end + r + end + feeds,       // records after a short first line
            first + end + r + end + r + end,               // a short first line
            r + end + r + end + last,                      // a short last line, no line feed
            r + end + r + end + last + end,                // and with one
            first + end + r + end + r + end + last + end,  // both
            last,                                          // one line only
            first + end + r + end + last,
        };
        for (const std::string& d : days)
          for (const Text& prev : prevs)
            for (const Text& next : nexts) {
              expectPlain(d, prev, next, {}, "length " + std::to_string(n));
              // The same lines with the first one completing the day before's
              // last, which then ends with a line the quick way takes.
              if (prev) expectPlain(d, *prev + end + r, next, {}, "length " + std::to_string(n));
            }
      }
}

// Each record of each layout changed in one character, between unchanged
// records of its layout: the line changed must not pass for one of the
// shape of the line before unless the rules read it alike.
TEST(DayRules, OneCharacterChangesOfEveryLayout) {
  const std::string changes("0159/.:+-e \t\v\f\r\nx\0\xff", 20);
  for (const Layout& l : recordLayouts) {
    const std::string a = record(l, 8, 31, 43199, std::string(l.fraction, '7'), 4923.5),
                      b = record(l, 8, 31, 43201, std::string(l.fraction, '2'), 4923.25);
    std::string text;
    for (std::size_t k = 0; k < a.size(); ++k)
      for (const char c : changes) {
        std::string changed = a;
        changed[k] = c;
        text += a + "\n" + changed + "\n" + b + "\n";
      }
    expectPlain(text, std::nullopt, std::nullopt, {}, l.name);
  }
}

// ---- Pieces ----------------------------------------------------------------------------

// A short day with lines of every kind, given in two pieces split at every
// offset and in pieces of every size: the lines split by a piece read as
// the whole text reads them.
TEST(DayRules, PiecesSplitAtEveryOffset) {
  const std::string text = usualRecord.substr(20) + "\n" + usualRecord + "\n" + otherRecord +
                           "\r\n" + usualRecord + "\r\n\r\n" + usualRecord.substr(0, 9) + "\r" +
                           usualRecord.substr(9) + "\n" + std::string(70, 'y') + "\n" +
                           otherRecord + "\n" + usualRecord + "\n\n" + otherRecord + "\n" +
                           usualRecord.substr(0, 30);
  const Text prev = "p\n" + usualRecord.substr(0, 20), next = otherRecord.substr(30) + "\nq\n";
  for (const Text& p : {Text(), prev})
    for (const Text& n : {Text(), next}) {
      for (std::size_t k = 0; k <= text.size(); ++k)
        expectPlain(text, p, n, {k}, "split at " + std::to_string(k));
      for (std::size_t size = 1; size <= text.size(); ++size) {
        std::vector<std::size_t> cuts;
        for (std::size_t c = size; c < text.size(); c += size) cuts.push_back(c);
        expectPlain(text, p, n, cuts, "pieces of " + std::to_string(size));
      }
    }
}

}  // namespace
