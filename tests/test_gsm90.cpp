// The converter's parts that read day files: the lines of a file and its
// edge lines, the split of a record, its value and date-time text, the names
// of day files, and the reading of a day with its neighbour files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../converter/grid.h"
#include "../converter/gsm90.h"
#include "magwex_texts.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace conv;

// ---- Day-file helpers -----------------------------------------------------------------

TEST(DayFile, LinesDropEmptyOnesAndEveryCarriageReturn) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // The text is cut at line feeds and empty pieces are dropped before carriage returns are taken
  // out. So "\r\n" still gives one line, the empty string, while "\n\n" gives none. In
  // "a\n\r\r\n\r" the pieces are "a", "\r\r" and "\r", which become "a", "" and "". The last case
  // passes its length explicitly so that the NUL byte stays inside the line.
  const Case cases[] = {
      {"", {}},
      {"\n\n", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"\n\na\n\nb\n\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\r\n", {""}},
      {"\r", {""}},
      {"a\rb\r\r\nc", {"ab", "c"}},
      {"a\n\r\r\n\r", {"a", "", ""}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    FileLines f;
    f.assign(c.text);
    const std::vector<std::string> got(f.lines.begin(), f.lines.end());
    EXPECT_EQ(got, c.lines) << c.text;
    // firstLine and lastLine must agree with the full split. No value means that the text has no
    // lines, which differs from a value holding an empty string, as for "\r".
    const std::optional<std::string> first = firstLine(c.text), last = lastLine(c.text);
    EXPECT_EQ(first.has_value(), !c.lines.empty()) << c.text;
    EXPECT_EQ(last.has_value(), !c.lines.empty()) << c.text;
    if (!c.lines.empty()) {
      EXPECT_EQ(*first, c.lines.front()) << c.text;
      EXPECT_EQ(*last, c.lines.back()) << c.text;
    }
  }
}

TEST(DayFile, EdgeLinesReadFromFilesMatchTheFullReading) {
  const Scratch dir("edge");
  const std::string big(10000, 'q');
  // The long lines and long runs of line feeds put the wanted edge line far from the edge of the
  // file, so a reader that looks at just one small piece at either end would miss it. In the last
  // text the CR is a first line of its own, read as empty, and "y" stands at offset 8192.
  const std::string texts[] = {
      "",
      "\n",
      "only",
      "a\nb\n",
      std::string(5000, '\n') + "x\r\n" + std::string(5000, '\n'),
      big + "\n" + big + "r",
      big + "\r\n" + big + "\r\n\n\n",
      "first\n" + big + "\n" + big + "\n\r\n",
      "\r" + std::string(8191, '\n') + "y",
  };
  // k is advanced while the name is built, so the messages below show one more than the number in
  // the file name: a failure on day0 prints 1.
  int k = 0;
  for (const std::string& t : texts) {
    const std::string name = "day" + std::to_string(k++);
    dir.put(name, t);
    const std::string path = dir(name);
    FileLines all;
    ASSERT_TRUE(read(path, all));
    std::optional<std::string> first, last;
    // A file without lines is still read successfully: the result is true and the optional stays
    // empty. False is kept for a file that cannot be read, as with the directory further down.
    ASSERT_TRUE(readFirstLine(path, first));
    ASSERT_TRUE(readLastLine(path, last));
    ASSERT_EQ(first.has_value(), !all.lines.empty()) << k;
    ASSERT_EQ(last.has_value(), !all.lines.empty()) << k;
    if (first && last) {
      EXPECT_EQ(*first, all.lines.front()) << k;
      EXPECT_EQ(*last, all.lines.back()) << k;
    }
  }
  std::optional<std::string> line;
  EXPECT_FALSE(readFirstLine(dir.root, line));
  EXPECT_FALSE(readLastLine(dir.root, line));
  // Files that report the size 0 but hold text.
  for (const char* path : {"/proc/version", "/proc/sys/kernel/ostype"}) {
    // These files exist where Linux mounts /proc; elsewhere the path is passed over and the test
    // does not fail.
    if (!fs::exists(path)) continue;
    FileLines all;
    ASSERT_TRUE(read(path, all));
    ASSERT_FALSE(all.lines.empty()) << path;
    std::optional<std::string> first, last;
    ASSERT_TRUE(readFirstLine(path, first)) << path;
    ASSERT_TRUE(readLastLine(path, last)) << path;
    // Whole optionals are compared here, so a missing edge line fails the check and an empty
    // optional is never dereferenced.
    EXPECT_EQ(first, std::optional<std::string>(all.lines.front())) << path;
    EXPECT_EQ(last, std::optional<std::string>(all.lines.back())) << path;
  }
  FileLines none;
  // Both kinds of failure are covered: a path that exists but is a directory, and a path that does
  // not exist.
  EXPECT_FALSE(read(dir.root, none));
  EXPECT_FALSE(read(dir("no such file"), none));
}

TEST(DayFile, SpliterGivesTheWhitespaceSeparatedFields) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  };
  // All six whitespace characters separate fields, in runs of any length, and none of them makes
  // an empty field at either end. A NUL byte is ordinary text, so "a\0b" stays one field.
  const Case cases[] = {
      {"", {}},
      {" \t\n\v\f\r", {}},
      {"a", {"a"}},
      {"08/31/2022 235959.50  49234.12  99", {"08/31/2022", "235959.50", "49234.12", "99"}},
      {"\ta\v\vb\fc\r", {"a", "b", "c"}},
      {std::string("a\0b c", 5), {std::string("a\0b", 3), "c"}},
  };
  // One vector serves all cases, so each call has to replace the fields of the call before. After
  // the record with four fields the next case expects exactly three, and a leftover would show.
  std::vector<std::string_view> f;
  for (const Case& c : cases) {
    spliter(c.text, f);
    EXPECT_EQ(std::vector<std::string>(f.begin(), f.end()), c.fields) << c.text;
  }
}

TEST(DayFile, Str2doubleReadsTheLeadingDecimalNumber) {
  struct Case {
    const char* text;
    double value;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Reading stops at the first character that cannot continue a decimal number, and text without a
  // number gives 0. An exponent without digits is dropped, so "1e+" is 1. Hexadecimal and the
  // words inf and nan are not accepted: "0x10" stops at the x and gives 0. Too large a number
  // becomes an infinity with its sign, and too small a one becomes 0.
  const Case cases[] = {
      {"49234.12", 49234.12},
      {"49234.12x", 49234.12},
      {"nT", 0},
      {"", 0},
      {"-1.5e3", -1500},
      {"+2.5", 2.5},
      {".5", 0.5},
      {"5.", 5},
      {".", 0},
      {"-", 0},
      {"1e", 1},
      {"1e+", 1},
      {"2E-2x", 0.02},
      {"0x10", 0},
      {"inf", 0},
      {"nan", 0},
      {"1e999", inf},
      {"-1e999", -inf},
      {"1e-999", 0},
      {"007", 7},
  };
  // The comparison is exact, with no tolerance, so the result must be the same double that the
  // compiler makes of the literal.
  for (const Case& c : cases) EXPECT_EQ(str2double(c.text), c.value) << c.text;
}

TEST(DayFile, ToDtWexTurnsTheDateDayFirst) {
  struct Case {
    const char* date;
    const char* time;
    const char* text;
  };
  // The parts are taken by position, not by separator: month from characters 0-1, day from 3-4,
  // year from 6-9, and what follows the year is ignored. Of the time, all from the fifth character
  // on goes after the second colon, so "235959.5" ends in "59.5". Short input leaves parts empty
  // but keeps the dots and colons, down to ".. ::" for two empty strings.
  const Case cases[] = {
      {"08/31/2022", "235959.5", "31.08.2022 23:59:59.5"},
      {"08-31-2022", "000000", "31.08.2022 00:00:00"},
      {"08/31/2022xyz", "1200", "31.08.2022 12:00:"},
      {"08/31", "12", "31.08. 12::"},
      {"", "", ".. ::"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_dt_wex(c.date, c.time), c.text) << c.date << c.time;
}

TEST(DayFile, NgsmNamesDaysInTheAcceptedRange) {
  struct Case {
    int year, month, day;
    std::optional<std::string> name;
  };
  // Years 1900 to 2100 are accepted with both ends included, and the cases just outside give no
  // name. Months and days below ten are padded to two digits, as in 20220831.
  const Case cases[] = {
      {2022, 8, 31, "20220831.G90"}, {1900, 1, 1, "19000101.G90"}, {2100, 12, 31, "21001231.G90"},
      {2022, 10, 9, "20221009.G90"}, {1899, 12, 31, std::nullopt}, {2101, 1, 1, std::nullopt},
      {2022, 0, 1, std::nullopt},    {2022, 13, 1, std::nullopt},  {2022, 1, 0, std::nullopt},
      {2022, 2, 32, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ngsm(c.year, c.month, c.day), c.name) << c.year;
  // NTS itself does not pad: 7 stays "7", unlike the month and day in a file name.
  EXPECT_EQ(NTS(7), "7");
  EXPECT_EQ(NTS(2022), "2022");
}

// ---- The reading of a day -----------------------------------------------------------

// The readings of a day text given to a DayReader in pieces of n bytes
// (the whole text for n = 0), as "timestamp count|value bits".
std::vector<std::string> readInPieces(std::string text, std::size_t n,
                                      const std::optional<std::string>& prev,
                                      const std::optional<std::string>& next) {
  DayReadings day;
  DayReader reader(day, prev, next, text.size());
  // For an empty text n stays 0, but the loop below then ends before its first step, so a zero
  // step cannot run forever.
  if (n == 0) n = text.size();
  for (std::size_t i = 0; i < text.size(); i += n)
    reader.feed(&text[i], std::min(n, text.size() - i));
  // The readings are collected after finish(), which follows the last piece.
  reader.finish();
  std::vector<std::string> out;
  for (const Reading& r : day.readings) {
    // The value is compared by its bits, so pieces and whole text must agree exactly. Printed
    // decimals could hide a small difference, and a comparison of doubles would take 0.0 and -0.0
    // as equal.
    std::uint64_t bits;
    std::memcpy(&bits, &r.value, sizeof bits);
    out.push_back(std::to_string(r.stamp.us) + "|" + std::to_string(bits));
  }
  return out;
}

TEST(DayReader, PiecesSplitAnywhereGiveTheReadingsOfTheWholeText) {
  const std::string A = rec("08/31/2022", "000000.00", "49000.50");
  const std::string B = rec("08/31/2022", "000001.50", "49001.25");
  // A record is 46 characters long, so the head has 26 and the tail 20, and the two joined make A
  // again.
  const std::string head = A.substr(0, 26), tail = A.substr(26);
  // The texts put the difficult spots where a piece may end: runs of CR and LF, a CR inside a
  // record, lines that are too long, and short first and last lines that wait for a neighbour.
  const std::string texts[] = {
      A + "\n" + B + "\n" + A + "\n",
      tail + "\n" + A + "\n\n\n" + B + "\r\n" + std::string(120, 'x') + "\n" + A.substr(0, 20),
      "\r\r\n" + A + "\n" + B.substr(0, 10) + "\r" + B.substr(10) + "\n\r\n\n" + B,
      tail + "\n\n",
      std::string(100, '\r') + A + "\n" + tail + std::string(3, '\n'),
      "\n\n" + A + std::string(200, '\r') + "\n" + A + "x\n" + tail,
  };
  // Both strings are 26 characters long, so either one makes 46 with a 20-character edge line,
  // whether or not the result is a sensible record. Each is tried on both sides.
  const std::optional<std::string> edges[] = {std::nullopt, head, A.substr(20)};
  for (const std::string& t : texts)
    for (const std::optional<std::string>& prev : edges)
      for (const std::optional<std::string>& next : edges) {
        const std::vector<std::string> whole = readInPieces(t, 0, prev, next);
        // Pieces of 1 byte cut the text at every place, and the sizes up to 99 include pieces
        // longer than two records. With 6 texts and 9 pairs of edges this makes 54 * 99 = 5346
        // comparisons.
        for (std::size_t n = 1; n < 100; ++n)
          ASSERT_EQ(readInPieces(t, n, prev, next), whole) << t << " in pieces of " << n;
      }
  // The whole texts give what the rules give: a few of them checked here.
  EXPECT_EQ(readInPieces(texts[0], 0, std::nullopt, std::nullopt).size(), 3u);
  // The one line of this text is both its first and its last, so it meets both neighbours. Just
  // one reading is expected from the two joins.
  EXPECT_EQ(readInPieces(texts[3], 0, head, A.substr(20)).size(), 1u);
}

// Each test reads days from a fresh directory of its own.
class ReadDay : public ::testing::Test {
 protected:
  void put(const std::string& name, const std::string& text) { scratch.put(name, text); }
  // The cases of a test share one directory, so a neighbour file left by one case would be read by
  // the next. remove_all is used because some cases also create directories.
  void clear() {
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  }
  // readDay of a name: its status, what it printed, and its readings as
  // "timestamp|value", the timestamp with six decimals.
  DayStatus read(const std::string& name, std::string& progress, std::vector<std::string>& got) {
    std::ostringstream p;
    DayReadings day;
    const DayStatus s = readDay(name, dir, p, day);
    progress = p.str();
    // The caller's strings and vector are replaced, not added to, so they can be used again.
    got.clear();
    for (const Reading& r : day.readings) got.push_back(shown(r.stamp, r.value));
    return s;
  }
  static std::string shown(const DT::date& stamp, double value) {
    std::ostringstream v;
    // The stream's default precision is six significant digits: 49000.50 shows as 49000.5 and
    // 49012.00 as 49012. Expected readings pass through here too, so both sides are rounded alike.
    v << stamp.getstr(6) << "|" << value;
    return v.str();
  }
  // Readings written as "date|time|value", with the record's date and time
  // fields, in the form of read().
  static std::vector<std::string> asRead(const std::vector<std::string>& readings) {
    std::vector<std::string> out;
    for (const std::string& r : readings) {
      // In "08/31/2022|000000.00|49000.5" a is 10 and b is 20, so the time is the 9 characters
      // from position 11.
      const std::size_t a = r.find('|'), b = r.find('|', a + 1);
      const DT::date stamp(to_dt_wex(r.substr(0, a), r.substr(a + 1, b - a - 1)));
      out.push_back(shown(stamp, std::stod(r.substr(b + 1))));
    }
    return out;
  }
  // scratch must stay declared before dir, because members are initialised in that order and dir
  // copies its root. Names are appended to dir directly, so the root has to end in a separator.
  Scratch scratch{"readday"};
  const std::string dir = scratch.root;
};

TEST_F(ReadDay, ShortEdgeLinesAreRejoinedWithNeighbourLines) {
  const std::string M = rec("08/31/2022", "000000.00", "49000.50");
  const std::string N = rec("08/31/2022", "120000.00", "49012.00");
  const std::string X = rec("09/01/2022", "000000.00", "49030.00");
  const std::string P = rec("08/30/2022", "235959.00", "48999.00");
  const std::string m = "08/31/2022|000000.00|49000.5", n = "08/31/2022|120000.00|49012",
                    x = "09/01/2022|000000.00|49030", p = "08/30/2022|235959.00|48999";
  struct Case {
    const char* what;
    std::optional<std::string> prev, day, next;  // nullopt: no such file
    std::vector<std::string> readings;
  };
  // The previous file's last line is put before the day's first line, and the next file's first
  // line after the day's last. A join counts when it has 46 characters: 26 + 20 gives a record, 25
  // + 20 = 45 gives nothing, and 46 + 0 works with an empty line. A single short line takes part
  // in both joins; in that case the first join runs "1.00" into "08/31/2022", and the value is
  // read as 1.0008.
  const Case cases[] = {
      {"no neighbour files", std::nullopt, M.substr(26) + "\n" + N, std::nullopt, {n}},
      {"26 + 20 at the start",
       M.substr(0, 26) + "\n",
       M.substr(26) + "\n" + N + "\n",
       std::nullopt,
       {m, n}},
      {"25 + 20 gives nothing",
       M.substr(1, 25) + "\n",
       M.substr(26) + "\n" + N + "\n",
       std::nullopt,
       {n}},
      {"a whole first line leaves the previous file unused",
       M.substr(0, 26),
       M + "\n" + N,
       std::nullopt,
       {m, n}},
      {"20 + 26 at the end",
       std::nullopt,
       N + "\n" + X.substr(0, 20),
       X.substr(20) + "\n" + N + "\n",
       {n, x}},
      {"one short line joins both neighbours",
       "08/30/2022 235959.00  1.00",
       "08/31/2022 120000.00",
       "  49012.00  99  0000000000",
       {"08/30/2022|235959.00|1.0008", n}},
      {"an empty CR line joins a whole previous line",
       P + "\n",
       "\r\n" + N + "\r\n",
       std::nullopt,
       {p, n}},
      {"the previous file's trailing line feeds are no lines",
       M.substr(0, 26) + "\n\n\n",
       M.substr(26) + "\n" + N + "\n",
       std::nullopt,
       {m, n}},
      {"a CR line ends the previous file",
       M.substr(0, 26) + "\n\r\n",
       M.substr(26) + "\n" + N + "\n",
       std::nullopt,
       {n}},
      {"CR LF neighbours",
       "x\r\n" + M.substr(0, 26) + "\r\n",
       "\r" + M.substr(26) + "\r",
       std::nullopt,
       {m}},
      {"empty neighbour files", "", M.substr(26) + "\n" + N + "\n" + N.substr(0, 10), "", {n}},
      {"lines of 45, 47 and more are passed over",
       M.substr(0, 26),
       N + "x\n" + M.substr(1) + "\n" + N + "\n" + X + "\n" + N + "  \n",
       X.substr(0, 20),
       {n, x}},
      {"a previous line longer than a read block",
       std::string(5000, 'x') + "\n" + std::string(9000, 'y') + M.substr(0, 26),
       M.substr(26) + "\n" + N + "\n",
       std::nullopt,
       {n}},
      {"neighbour lines behind many line feeds",
       std::string(9000, 'y') + "\n" + M.substr(0, 26) + std::string(9000, '\n'),
       M.substr(26) + "\n" + X.substr(0, 20),
       std::string(9000, '\n') + X.substr(20) + "\r\n" + std::string(9000, 'z'),
       {m, x}},
      {"an empty day file", M.substr(0, 26), "", X.substr(20), {}},
      {"a day file of line feeds", M.substr(0, 26), "\n\n", X.substr(20), {}},
  };
  for (const Case& c : cases) {
    clear();
    if (c.prev) put("20220830.G90", *c.prev);
    put("20220831.G90", *c.day);
    if (c.next) put("20220901.G90", *c.next);
    std::string progress;
    std::vector<std::string> got;
    EXPECT_EQ(read("20220831.G90", progress, got), DayStatus::ok) << c.what;
    // A neighbour's line is expected whenever its file exists, even if no join uses it, and the
    // previous day comes before the next. A missing neighbour is no failure.
    EXPECT_EQ(progress, (c.prev ? neighbourLine(dir + "20220830.G90") : "") +
                            (c.next ? neighbourLine(dir + "20220901.G90") : ""))
        << c.what;
    EXPECT_EQ(got, asRead(c.readings)) << c.what;
  }
}

TEST_F(ReadDay, NeighbourNamesCrossMonthsYearsAndLeapDays) {
  struct Case {
    const char* day;
    const char* prev;
    const char* next;
  };
  // The cases cover year ends, 29 February in 2024 and its absence in 2023, and neighbours that
  // are the first and last dates a name may have. The name ending in "_G90" shows that neighbour
  // names are built from the date and always end in ".G90".
  const Case cases[] = {
      {"20000101.G90", "19991231.G90", "20000102.G90"},
      {"20240228.G90", "20240227.G90", "20240229.G90"},
      {"20240301.G90", "20240229.G90", "20240302.G90"},
      {"20230301.G90", "20230228.G90", "20230302.G90"},
      {"20221231.G90", "20221230.G90", "20230101.G90"},
      {"19000102.G90", "19000101.G90", "19000103.G90"},
      {"21001230_G90", "21001229.G90", "21001231.G90"},
  };
  for (const Case& c : cases) {
    clear();
    // Empty files are enough, since the names of the neighbours show in the progress text alone.
    put(c.day, "");
    put(c.prev, "");
    put(c.next, "");
    std::string progress;
    std::vector<std::string> got;
    EXPECT_EQ(read(c.day, progress, got), DayStatus::ok) << c.day;
    EXPECT_EQ(progress, neighbourLine(dir + c.prev) + neighbourLine(dir + c.next)) << c.day;
  }
}

// Read onto a grid, a day converts to the data file of its list of readings:
// readings before the first left out, the last of each second kept, the
// grid cut at the last reading; a reading too far after the first leaves
// the grid incomplete, for the list to convert.
TEST_F(ReadDay, GridConvertsAsTheListOfReadings) {
  const auto at = [](const char* time, const char* value) {
    return rec("08/31/2022", time, value) + "\n";
  };
  struct Case {
    const char* what;
    std::string text;
    bool whole;
  };
  // First and last mean the order in the file, not in time. In the second case the first reading
  // is at 10:00:01.50 and the last at 10:00:02.00, so 10:00:00 lies before the first and 10:00:03
  // after the last. In the fourth case the middle reading is 30 days after the first, which makes
  // the grid incomplete although the last is just 5 seconds after it.
  const Case cases[] = {
      {"in order with a gap", at("100000.00", "1") + at("100001.00", "2") + at("100004.00", "3"),
       true},
      {"out of order, repeated, before the first and after the last",
       at("100001.50", "1") + at("100003.00", "2") + at("100000.00", "3") + at("100001.90", "4") +
           at("100002.99", "5") + at("100002.00", "6"),
       true},
      {"the last less than a second before the first", at("100000.50", "1") + at("100000.00", "2"),
       true},
      {"a reading days after the first, then the last",
       at("100000.00", "1") + rec("09/30/2022", "100000.00", "2") + "\n" + at("100005.00", "3"),
       false},
  };
  const std::vector<std::string> meta(5, "m");
  for (const Case& c : cases) {
    clear();
    put("20220831.G90", c.text);
    std::ostringstream progress, out, err;
    DayReadings list, placed;
    ASSERT_EQ(readDay("20220831.G90", dir, progress, list), DayStatus::ok) << c.what;
    // The same file is read twice, here with the flag that places the readings on the grid and
    // above without it.
    ASSERT_EQ(readDay("20220831.G90", dir, progress, placed, true), DayStatus::ok) << c.what;
    // The count covers every reading of the file, including those that the grid leaves out, and it
    // holds for an incomplete grid as well.
    EXPECT_EQ(placed.grid.count, list.readings.size()) << c.what;
    EXPECT_EQ(placed.grid.whole, c.whole) << c.what;
    if (!placed.grid.whole) continue;
    ASSERT_EQ(convert(list.readings, dir + "list", meta, out, err), GridStatus::ok) << c.what;
    // Both conversions get the same meta lines, so any difference between the two data files comes
    // from the readings.
    ASSERT_EQ(convert(placed.grid, dir + "grid", meta, out, err), GridStatus::ok) << c.what;
    EXPECT_EQ(scratch.get("grid.1"), scratch.get("list.1")) << c.what;
  }
}

TEST_F(ReadDay, FailuresAreReportedInCallingOrder) {
  struct Case {
    const char* what;
    const char* name;
    std::vector<const char*> files, dirs;
    DayStatus status;
    std::vector<const char*> printed;  // neighbour lines before the failure
  };
  // The cases fix the order of the steps: read the day file, take the date from its name, find
  // both neighbour dates, then read the previous file and the next. So a missing file with a bad
  // name gives cannotOpen, and 21001231 fails with badDate before its existing previous file is
  // reported. Month 13 is no failure here, as just the characters of the name must be digits.
  const Case cases[] = {
      {"missing day file", "20220831.G90", {}, {}, DayStatus::cannotOpen, {}},
      {"day file is a directory", "20220831.G90", {}, {"20220831.G90"}, DayStatus::cannotOpen, {}},
      {"a bad name is found after the day file is read",
       "abcd0831.G90",
       {},
       {},
       DayStatus::cannotOpen,
       {}},
      {"bad year", "abcd0831.G90", {"abcd0831.G90"}, {}, DayStatus::badName, {}},
      {"bad month", "2022-x31.G90", {"2022-x31.G90"}, {}, DayStatus::badName, {}},
      {"bad day", "202208 .G90", {"202208 .G90"}, {}, DayStatus::badName, {}},
      {"previous day out of range",
       "19000101.G90",
       {"19000101.G90"},
       {"18991231.G90"},
       DayStatus::badDate,
       {}},
      {"next day out of range before the previous file is read",
       "21001231.G90",
       {"21001231.G90", "21001230.G90"},
       {},
       DayStatus::badDate,
       {}},
      {"month out of range in the name", "20221301.G90", {"20221301.G90"}, {}, DayStatus::ok, {}},
      {"previous file is a directory",
       "20220831.G90",
       {"20220831.G90"},
       {"20220830.G90"},
       DayStatus::cannotOpen,
       {}},
      {"next file is a directory",
       "20220831.G90",
       {"20220831.G90", "20220830.G90"},
       {"20220901.G90"},
       DayStatus::cannotOpen,
       {"20220830.G90"}},
  };
  for (const Case& c : cases) {
    clear();
    for (const char* f : c.files) put(f, "");
    // A directory with the file's name exists but cannot be read as text. Unlike a file without
    // read permission, it fails for the root user too.
    for (const char* d : c.dirs) fs::create_directory(dir + d);
    std::string progress, expected;
    // A neighbour's line appears once that file has been read. With a directory as the next file
    // the previous one is already printed; with a directory as the previous file nothing is.
    for (const char* f : c.printed) expected += neighbourLine(dir + f);
    std::vector<std::string> got;
    EXPECT_EQ(read(c.name, progress, got), c.status) << c.what;
    EXPECT_EQ(progress, expected) << c.what;
  }
}

}  // namespace
