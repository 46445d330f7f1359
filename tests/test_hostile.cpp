// The converter on hostile input and under fault injection: output paths
// that cannot be written, NUL bytes, lines of megabytes without a line feed,
// very dense and very long days, and a thousand days in one run. Each run
// ends in its status and transcript, and its peak resident set stays bounded.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "magwex_fixture.h"

namespace {

// Upper bounds of the program's peak resident set, in KiB as Result gives
// it. Under AddressSanitizer the program also holds the sanitizer's shadow
// memory, the redzones of its blocks and the quarantine of freed ones, so
// that build gets wider bounds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitizedBuild = true;
#else
constexpr bool sanitizedBuild = false;
#endif
#else
constexpr bool sanitizedBuild = false;
#endif

long mib(long plain, long sanitized) { return 1024 * (sanitizedBuild ? sanitized : plain); }

// Text with every '@' turned into a NUL byte.
std::string nul(std::string s) {
  std::replace(s.begin(), s.end(), '@', '\0');
  return s;
}

// A 46-character record of 31 August 2022 at the time field `time`.
std::string at(const std::string& time, const std::string& value) {
  return rec("08/31/2022", time, value);
}

// Bytes of the long lines below: ten megabytes.
constexpr std::size_t longLine = 10u << 20;

class Hostile : public Magwex {
 protected:
  // Writes head, then `bytes` bytes of copies of piece (the last one cut);
  // the long part is never held in memory as a whole.
  void putRepeated(const std::string& rel, const std::string& head, const std::string& piece,
                   std::size_t bytes) {
    fs::create_directories(fs::path(work + rel).parent_path());
    std::ofstream f(work + rel, std::ios::binary);
    f << head;
    for (std::size_t k = 0; k < bytes; k += piece.size())
      f.write(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), bytes - k)));
  }

  // The index of the first sample of the f4 data file rel that is not as
  // expected: `values` at their indices, undefined everywhere else, n
  // samples in all; -1 when every sample is as expected. The file is read
  // in pieces, so that the test stays small while it checks a large one.
  long firstWrongSample(const std::string& rel, long n, const std::map<long, double>& values) {
    const std::string undefined = f4({U});
    std::map<long, std::string> special;
    for (const auto& [i, v] : values) special[i] = f4({v});
    std::ifstream in(work + rel, std::ios::binary);
    std::vector<char> buf(1 << 20);
    long i = 0;
    while (in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      const std::size_t got = static_cast<std::size_t>(in.gcount());
      for (std::size_t b = 0; b + 4 <= got; b += 4, ++i) {
        const auto s = special.find(i);
        const char* want = s == special.end() ? undefined.data() : s->second.data();
        if (i >= n || std::memcmp(buf.data() + b, want, 4) != 0) return i;
      }
    }
    return i == n ? -1 : i;
  }
};

// ---- Output that cannot be written ------------------------------------------------

TEST_F(Hostile, OutputThatCannotBeWrittenStopsTheRun) {
  struct Case {
    const char* what;
    const char* outdir;
    const char* blocked;  // a directory made where an output file goes
  };
  // An existing description is emptied before the first write, which opens
  // the data file; either failing stops the run before anything is written.
  const Case cases[] = {
      {"output directory is a regular file", "m.met", nullptr},
      {"data file is a directory", "out", "20220831.1"},
      {"description file is a directory", "out", "20220831.wex"},
  };
  put("in/20220831.G90", lines({at("100000.00", "49000.00"), at("100001.00", "49001.00")}));
  put("m.met", metaText());
  for (const Case& c : cases) {
    fs::remove_all(work + "out");
    mkdir("out");
    if (c.blocked) mkdir(std::string("out/") + c.blocked);
    const Result r = run({"in", c.outdir, "m.met"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(2) + samplingLine)
        << c.what;
    EXPECT_EQ(r.err, times("31.08.2022 10:00:00.000", "31.08.2022 10:00:01.000") + writeError)
        << c.what;
    EXPECT_EQ(file("m.met"), metaText()) << c.what;
    const std::vector<std::string> left =
        c.blocked ? std::vector<std::string>{c.blocked} : std::vector<std::string>{};
    EXPECT_EQ(files("out"), left) << c.what;
  }
}

TEST_F(Hostile, ReadOnlyOutputDirectoryStopsTheRun) {
  // Permission bits do not stop the superuser.
  if (geteuid() == 0) GTEST_SKIP() << "running as root";
  put("in/20220831.G90", at("100000.00", "49000.00") + "\n");
  put("m.met", metaText());
  mkdir("out");
  fs::permissions(work + "out", fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  const Result r = run({"in", "out", "m.met"});
  fs::permissions(work + "out", fs::perms::owner_all);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(1) + samplingLine);
  EXPECT_EQ(r.err, times("31.08.2022 10:00:00.000", "31.08.2022 10:00:00.000") + writeError);
  EXPECT_TRUE(files("out").empty());
}

// ---- NUL bytes --------------------------------------------------------------------

TEST_F(Hostile, NulByteIsAnOrdinaryCharacterOfItsField) {
  struct Case {
    const char* line;  // '@' stands for a NUL byte
    bool reading;      // the line yields a reading
    double sample;     // what its second of the grid then holds
  };
  // The readings are at the seconds 10:00:00 to 10:00:09, in order. A NUL is
  // no white space: it stays inside its field. Of the date only characters
  // 1-2, 4-5 and 7-10 are taken; a NUL in a character of the timestamp that
  // is taken leaves it unparseable, and the reading off the grid.
  const Case cases[] = {
      {"08/31/2022 100000.00  49000.00  99  0000000000", true, 49000},
      {"08/31/2022 100001.00  49001.00  9@  00@0000000", true, 49001},  // in filler fields
      {"08@31@2022 100002.00  49002.00  99  0000000000", true, 49002},  // date separators
      {"08/31/2022@ 100003.00 49003.00  99  0000000000", true, 49003},  // after the date
      {"08/3@/2022 100004.00  49004.00  99  0000000000", true, U},      // a day digit
      {"08/31/2022 10000@.00  49005.00  99  0000000000", true, U},      // a second digit
      // A NUL for the blank joins date and time: the time is then 49006.00.
      {"08/31/2022@100006.00  49006.00  99  0000000000", true, U},
      {"@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@", false, 0},  // one field
      {"08/31/2022 100007.00  49@07.00  99  0000000000", true, 49},  // value ends at it
      {"08/31/2022 100008.00  @49008.0  99  0000000000", true, 0},   // value is no number
      {"08/31/2022 100009.00  49009.00  99  0000000000", true, 49009},
  };
  std::string text;
  std::vector<double> grid;
  std::size_t readings = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(std::strlen(c.line), 46u) << c.line;
    text += nul(c.line) + "\n";
    if (!c.reading) continue;
    ++readings;
    grid.push_back(c.sample);
  }
  text.insert(0, std::string(1000, '\0') + "\n");  // a first line of NULs, far too long
  put("in/20220831.G90", text);
  const Result r = convert();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(readings) + samplingLine);
  EXPECT_EQ(r.err, times("31.08.2022 10:00:00.000", "31.08.2022 10:00:09.000"));
  EXPECT_EQ(file("out/20220831.1"), f4(grid));
  EXPECT_EQ(file("out/20220831.wex"), description("31.08.2022 10:00:00.000000", 10, "20220831"));
}

// ---- Lines of megabytes -----------------------------------------------------------

TEST_F(Hostile, TenMegabyteLineWithoutLineFeedGivesNoReading) {
  struct Case {
    const char* what;
    std::string head;   // the lines before the long line
    std::string piece;  // the long line is made of copies of it
  };
  const std::string records = lines({at("100000.00", "1.5"), at("100001.00", "2.5")});
  const Case cases[] = {
      {"records without line ends", "", at("100000.00", "1.5")},
      {"records with carriage returns as line ends", "", at("100000.00", "1.5") + "\r"},
      {"NUL bytes", "", std::string(4096, '\0')},
      {"after valid records", records, at("100002.00", "3.5")},
  };
  for (const Case& c : cases) {
    fs::remove_all(work + "out");
    putRepeated("in/20220831.G90", c.head, c.piece, longLine);
    const Result r = convert();
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_LT(r.peakKib, mib(128, 256)) << c.what;
    if (c.head.empty()) {
      EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(0)) << c.what;
      EXPECT_EQ(r.err, "Skipping day file in/20220831.G90: no readings\n") << c.what;
      EXPECT_TRUE(files("out").empty()) << c.what;
    } else {
      EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(2) + samplingLine)
          << c.what;
      EXPECT_EQ(r.err, times("31.08.2022 10:00:00.000", "31.08.2022 10:00:01.000")) << c.what;
      EXPECT_EQ(file("out/20220831.1"), f4({1.5, 2.5})) << c.what;
    }
  }
}

TEST_F(Hostile, TenMegabyteNeighbourLineIsNotRejoined) {
  // Short first and last lines of the day, as if records were split at
  // midnight; the neighbours' only lines are far too long to complete them.
  const std::string split = rec("09/01/2022", "000000.00", "9.5");
  put("in/20220831.G90", lines({split.substr(26), at("100000.00", "1.5"), at("100001.00", "2.5"),
                                split.substr(0, 26)}));
  putRepeated("in/20220830.G90", "", at("235959.00", "8.5"), longLine);
  putRepeated("in/20220901.G90", "", std::string(4096, '\0'), longLine);
  const Result r = convert();
  const std::string skipped = ": no readings\n";
  const auto [out, err] = transcript({
      {"20220830.G90",
       {dayHead("in/20220830.G90") + neighbourLine("in/20220831.G90") + done(0),
        "Skipping day file in/20220830.G90" + skipped}},
      {"20220831.G90",
       {dayHead("in/20220831.G90") + neighbourLine("in/20220830.G90") +
            neighbourLine("in/20220901.G90") + done(2) + samplingLine,
        times("31.08.2022 10:00:00.000", "31.08.2022 10:00:01.000")}},
      {"20220901.G90",
       {dayHead("in/20220901.G90") + neighbourLine("in/20220831.G90") + done(0),
        "Skipping day file in/20220901.G90" + skipped}},
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
  EXPECT_LT(r.peakKib, mib(128, 256));
  EXPECT_EQ(files("out"), (std::vector<std::string>{"20220831.1", "20220831.wex"}));
  EXPECT_EQ(file("out/20220831.1"), f4({1.5, 2.5}));
}

// ---- Dense, long and many days ----------------------------------------------------

TEST_F(Hostile, TenReadingsASecondKeepTheLastOfEachSecond) {
  // Readings at every tenth of a second, 864000 in all; the tenths of a
  // second share its grid point, and the last of them, at .9, stays there.
  fs::create_directories(work + "in");
  std::ofstream f(work + "in/20220831.G90", std::ios::binary);
  std::vector<double> grid(86400);
  char value[16], line[64];
  for (int s = 0; s < 86400; ++s) {
    for (int tenth = 0; tenth < 10; ++tenth) {
      std::snprintf(value, sizeof value, "%d.%d", 48000 + s % 5000, tenth);
      // date, time with tenths, value, filler: 46 characters
      const int n = std::snprintf(line, sizeof line, "08/31/2022 %02d%02d%02d.%d  %s  99  %s\n",
                                  s / 3600, s / 60 % 60, s % 60, tenth, value, "000000000000");
      ASSERT_EQ(n, 47);
      f.write(line, n);
    }
    grid[s] = std::strtod(value, nullptr);
  }
  f.close();
  const Result r = convert();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(864000) + samplingLine);
  EXPECT_EQ(r.err, times("31.08.2022 00:00:00.000", "31.08.2022 23:59:59.900"));
  EXPECT_LT(r.peakKib, mib(128, 256));
  EXPECT_EQ(file("out/20220831.1"), f4(grid));
  EXPECT_EQ(file("out/20220831.wex"), description("31.08.2022 00:00:00.000000", 86400, "20220831"));
}

TEST_F(Hostile, GridOfTwentyMillionSamplesIsWrittenInBoundedMemory) {
  // 231 days and 11:33:19 from the first reading to the last: an 80 MB data
  // file, written without a buffer of its size.
  constexpr long n = 20000000;
  constexpr long may_first = 120L * 86400;
  put("in/20220101.G90",
      lines({rec("01/01/2022", "000000.00", "1.5"), rec("05/01/2022", "000000.00", "2.5"),
             rec("08/20/2022", "113319.00", "3.5")}));
  const Result r = convert();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220101.G90") + done(3) + samplingLine);
  EXPECT_EQ(r.err, times("01.01.2022 00:00:00.000", "20.08.2022 11:33:19.000"));
  EXPECT_LT(r.peakKib, mib(48, 64));
  EXPECT_EQ(fs::file_size(work + "out/20220101.1"), 4u * n);
  EXPECT_EQ(firstWrongSample("out/20220101.1", n, {{0, 1.5}, {may_first, 2.5}, {n - 1, 3.5}}), -1);
  EXPECT_EQ(file("out/20220101.wex"), description("01.01.2022 00:00:00.000000", n, "20220101"));
}

// The calendar day `k` days after 1 January 2020, in the three forms that
// the run uses.
struct Calendar {
  std::string name;  // 20200101.G90
  std::string mdy;   // 01/01/2020, as in records
  std::string dmy;   // 01.01.2020, as printed
};

Calendar calendar(int k) {
  const time_t t = 1577836800 + static_cast<time_t>(k) * 86400;  // 2020-01-01 00:00 UTC
  tm d{};
  gmtime_r(&t, &d);
  char name[32], mdy[32], dmy[32];
  std::snprintf(name, sizeof name, "%04d%02d%02d.G90", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
  std::snprintf(mdy, sizeof mdy, "%02d/%02d/%04d", d.tm_mon + 1, d.tm_mday, d.tm_year + 1900);
  std::snprintf(dmy, sizeof dmy, "%02d.%02d.%04d", d.tm_mday, d.tm_mon + 1, d.tm_year + 1900);
  return {name, mdy, dmy};
}

TEST_F(Hostile, ThousandDaysConvertInBoundedMemory) {
  constexpr int days = 1000;
  std::map<std::string, Day> expected;
  for (int k = 0; k < days; ++k) {
    const Calendar c = calendar(k);
    put("in/" + c.name, lines({rec(c.mdy, "000000.00", std::to_string(k)),
                               rec(c.mdy, "000001.00", std::to_string(k) + ".5")}));
    Day& d = expected[c.name];
    d.out = dayHead("in/" + c.name);
    if (k > 0) d.out += neighbourLine("in/" + calendar(k - 1).name);
    if (k < days - 1) d.out += neighbourLine("in/" + calendar(k + 1).name);
    d.out += done(2) + samplingLine;
    d.err = times(c.dmy + " 00:00:00.000", c.dmy + " 00:00:01.000");
  }
  const Result r = convert();
  const auto [out, err] = transcript(expected);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
  EXPECT_LT(r.peakKib, mib(64, 128));
  EXPECT_EQ(files("out").size(), 2u * days);
  for (int k = 0; k < days; ++k) {
    const Calendar c = calendar(k);
    const std::string base = "out/" + c.name.substr(0, 8);
    EXPECT_EQ(file(base + ".1"), f4({double(k), k + 0.5})) << c.name;
    EXPECT_EQ(file(base + ".wex"), description(c.dmy + " 00:00:00.000000", 2, c.name.substr(0, 8)))
        << c.name;
  }
}

}  // namespace
