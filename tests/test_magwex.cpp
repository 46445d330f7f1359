// The converter: black-box runs of the built program on small fixture
// directories, compared byte for byte with golden transcripts and files.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "magwex_fixture.h"

namespace {

// ---- Command line and metadata ---------------------------------------------------

TEST_F(Magwex, WrongArgumentCountPrintsBannerAndExitsWithTwo) {
  // The input day and the metadata are usable here, so the number of arguments is the one thing
  // left to reject. With three arguments the same files would convert.
  put("in/20220831.G90", rec("08/31/2022", "000000.00", "49000.00") + "\n");
  put("m.met", metaText());
  // Creating the output directory up front lets the loop tell "nothing written" from "no place to
  // write".
  mkdir("out");
  // Zero, one, two and four arguments lie on both sides of the accepted three. The streamed size
  // names the failing case.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"in"}, {"in", "out"}, {"in", "out", "m.met", "extra"}};
  for (const auto& args : cases) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_EQ(r.out, "") << args.size();
    EXPECT_EQ(r.err, banner) << args.size();
    EXPECT_TRUE(files("out").empty()) << args.size();
  }
}

// The metadata is read before the input directory is touched: a bad file leaves standard output
// empty, without even the metadata line that the other error tests expect.
TEST_F(Magwex, MetadataFileThatCannotBeUsedStopsTheRun) {
  struct Case {
    const char* name;
    // An empty string still makes a file, as for empty.met. The exception is missing.met, which
    // the loop recognises by name and never creates.
    std::optional<std::string> text;  // nullopt: a directory
    const char* message;
  };
  // Two failures are told apart: a path that cannot be read as a file, and a file without exactly
  // five non-empty lines. Four and six lines miss on either side, and the five newlines of
  // blank.met count as no lines at all.
  const Case cases[] = {
      {"missing.met", std::string(), "Blad otwarcia pliku: "},
      {"dir.met", std::nullopt, "Blad otwarcia pliku: "},
      {"four.met", "a\nb\nc\nd\n", "Niepoprawny plik: "},
      {"six.met", "a\nb\nc\nd\ne\nf", "Niepoprawny plik: "},
      {"empty.met", "", "Niepoprawny plik: "},
      {"blank.met", "\n\n\n\n\n", "Niepoprawny plik: "},
  };
  put("in/20220831.G90", rec("08/31/2022", "000000.00", "49000.00") + "\n");
  mkdir("out");
  for (const Case& c : cases) {
    if (!c.text)
      mkdir(c.name);
    else if (std::string(c.name) != "missing.met")
      put(c.name, *c.text);
    const Result r = run({"in", "out", c.name});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    // The message ends with the metadata argument exactly as it was passed.
    EXPECT_EQ(r.err, c.message + std::string(c.name) + "\n") << c.name;
    EXPECT_TRUE(files("out").empty()) << c.name;
  }
}

// Only empty lines are dropped from the metadata; what remains goes into the description
// unchanged, apart from the escaping of a closing brace.
TEST_F(Magwex, MetadataLinesAreKeptAsRead) {
  struct Case {
    const char* text;
    std::vector<std::string> written;  // the five values in the description
  };
  // In the first case the ten lines shrink to five values. A carriage return is content, so CRLF
  // text keeps it in every value, and a line holding nothing but "\r" counts as the second value
  // instead of being skipped. Blanks around and inside a value stay. "{C}" comes out as "{C}}",
  // because a closing brace inside a value is doubled to keep it apart from the one that ends the
  // field.
  const Case cases[] = {
      {"S\n\nLat\n\n\nLon\nH\n\nC\n", {"S", "Lat", "Lon", "H", "C"}},
      {"S\r\nLat\r\nLon\r\nH\r\nC\r\n", {"S\r", "Lat\r", "Lon\r", "H\r", "C\r"}},
      {"S\n\r\nLon\nH\nC", {"S", "\r", "Lon", "H", "C"}},
      {"  S  x \nLat\nLon\nH\n{C}\n", {"  S  x ", "Lat", "Lon", "H", "{C}}"}},
  };
  put("in/20220831.G90", rec("08/31/2022", "000000.00", "49000.00") + "\n");
  mkdir("out");
  for (const Case& c : cases) {
    put("m.met", c.text);
    // Every pass writes to the same output directory, so a later run replaces the description of
    // the one before.
    const Result r = run({"in", "out", "m.met"});
    EXPECT_EQ(r.status, 0) << c.text;
    EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(1) + samplingLine)
        << c.text;
    EXPECT_EQ(file("out/20220831.wex"),
              description("31.08.2022 00:00:00.000000", 1, "20220831", c.written))
        << c.text;
  }
}

// ---- Directory listing ------------------------------------------------------------

TEST_F(Magwex, InputDirectoryWithoutDayFilesConvertsNothing) {
  // One directory is empty; the other holds near misses only: a lower-case extension, a name of 13
  // characters and one of 11. Having nothing to convert is a success, with status 0 and no output
  // after the metadata line.
  const char* const cases[] = {"empty", "others"};
  mkdir("empty");
  put("others/20220831.g90", rec("08/31/2022", "000000.00", "49000.00") + "\n");
  put("others/20220831.G900", rec("08/31/2022", "000000.00", "49000.00") + "\n");
  put("others/2022083.G90", rec("08/31/2022", "000000.00", "49000.00") + "\n");
  put("m.met", metaText());
  mkdir("out");
  for (const char* c : cases) {
    const Result r = run({c, "out", "m.met"});
    EXPECT_EQ(r.status, 0) << c;
    EXPECT_EQ(r.out, metaLine("m.met")) << c;
    EXPECT_EQ(r.err, "") << c;
    EXPECT_TRUE(files("out").empty()) << c;
  }
}

// A run over an input directory that cannot be listed names the argument as
// given, after the metadata line, and writes nothing.
void expectUnlistable(const Result& r, const std::string& indir) {
  EXPECT_EQ(r.status, 1) << indir;
  EXPECT_EQ(r.out, metaLine("m.met")) << indir;
  EXPECT_EQ(r.err, "Blad otwarcia pliku: " + indir + "\n") << indir;
}

TEST_F(Magwex, InputDirectoryThatCannotBeListedStopsTheRun) {
  // These cover a missing path, a regular file in place of a directory, and both with a trailing
  // slash. The slash has to reappear in the message, so the argument must be reported before any
  // normalising.
  const char* const cases[] = {"missing", "missing/", "m.met", "m.met/", "in/20220831.G90"};
  put("in/20220831.G90", rec("08/31/2022", "000000.00", "49000.00") + "\n");
  put("m.met", metaText());
  mkdir("out");
  for (const char* c : cases) {
    expectUnlistable(run({c, "out", "m.met"}), c);
    EXPECT_TRUE(files("out").empty()) << c;
  }
}

TEST_F(Magwex, UnreadableInputDirectoryStopsTheRun) {
  // The superuser can list a directory whatever its mode, so the run would succeed and the test
  // would fail for no fault of the converter.
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop the superuser";
  put("in/20220831.G90", rec("08/31/2022", "000000.00", "49000.00") + "\n");
  put("m.met", metaText());
  mkdir("out");
  // Without the read bit the names cannot be listed, although write and search permission remain.
  // This reaches a failure that a missing path does not.
  fs::permissions(work + "in", fs::perms::owner_write | fs::perms::owner_exec);
  const Result r = run({"in", "out", "m.met"});
  // The permissions come back straight after the run, before the checks, because the directory
  // cannot be listed, and so not cleared, while the read bit is off.
  fs::permissions(work + "in", fs::perms::owner_all);
  expectUnlistable(r, "in");
  EXPECT_TRUE(files("out").empty());
}

// A slash is added to a directory argument only if it lacks one: "in" and "in/" both print the
// path in/20220831.G90, without a doubled slash.
TEST_F(Magwex, DirectoryArgumentsGetOneSlash) {
  put("in/20220831.G90", rec("08/31/2022", "000000.00", "49000.00") + "\n");
  put("m.met", metaText());
  mkdir("out");
  for (const char* in : {"in", "in/"}) {
    const Result r = run({in, "out/", "m.met"});
    EXPECT_EQ(r.status, 0) << in;
    EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(1) + samplingLine) << in;
    EXPECT_EQ(files("out"), (std::vector<std::string>{"20220831.1", "20220831.wex"})) << in;
  }
}

// Selection looks at the length of the name and its last three characters, not at the dot.
// "20220831_G90" qualifies, while ".g90", ".txt" and the 13-character "20220904.G90x" do not.
TEST_F(Magwex, AnyTwelveCharacterNameEndingInG90IsListedInListingOrder) {
  put("in/20220831_G90", rec("08/31/2022", "000000.00", "49000.00") + "\n");
  put("in/20220901.G90", rec("09/01/2022", "000000.00", "49001.00") + "\n");
  put("in/20220902.g90", rec("09/02/2022", "000000.00", "49002.00") + "\n");
  put("in/20220903.txt", rec("09/03/2022", "000000.00", "49003.00") + "\n");
  put("in/20220904.G90x", rec("09/04/2022", "000000.00", "49004.00") + "\n");
  // The listing order is up to the file system, so the expected text is assembled by transcript()
  // from one entry per day instead of being written in a fixed order.
  const Result r = convert();
  // 20220831_G90 is listed and reads its neighbour 20220901.G90, but it is
  // not the day file of the day before 20220901.G90, which is always named
  // in full.
  const auto [out, err] = transcript({
      {"20220831_G90",
       {dayHead("in/20220831_G90") + neighbourLine("in/20220901.G90") + done(1) + samplingLine,
        times("31.08.2022 00:00:00.000", "31.08.2022 00:00:00.000")}},
      {"20220901.G90",
       {dayHead("in/20220901.G90") + done(1) + samplingLine,
        times("01.09.2022 00:00:00.000", "01.09.2022 00:00:00.000")}},
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
  // Output names take the first eight characters of the input name, so the underscore does not
  // show up in them.
  EXPECT_EQ(files("out"),
            (std::vector<std::string>{"20220831.1", "20220831.wex", "20220901.1", "20220901.wex"}));
  // Each dataset holds only its own reading. A neighbour adds nothing here, since neither file
  // leaves a partial record to be completed.
  EXPECT_EQ(file("out/20220831.1"), f4({49000.0}));
  EXPECT_EQ(file("out/20220901.1"), f4({49001.0}));
}

// ---- Neighbour files and rejoined records -----------------------------------------

TEST_F(Magwex, NeighbourOutsideTheYearRangeStopsTheRun) {
  struct Case {
    const char* day;
    const char* date;
  };
  const Case cases[] = {{"19000101.G90", "01/01/1900"}, {"21001231.G90", "12/31/2100"}};
  for (const Case& c : cases) {
    // The directory is emptied for each case so that only one day is listed and the output does
    // not depend on order.
    fs::remove_all(work + "in");
    put(std::string("in/") + c.day, rec(c.date, "120000.00", "49000.00") + "\n");
    const Result r = convert();
    EXPECT_EQ(r.status, 1) << c.day;
    // The day's heading is already out when the date check fails, but no count of readings follows
    // it.
    EXPECT_EQ(r.out, metaLine("m.met") + dayHead(std::string("in/") + c.day)) << c.day;
    EXPECT_EQ(r.err, dateError) << c.day;
    EXPECT_TRUE(files("out").empty()) << c.day;
  }
}

// 21001231.G90 has an existing neighbour on one side and an impossible date on the other. Its
// expected output has no neighbour line, which shows that both dates are checked before either
// file is read.
TEST_F(Magwex, DateCheckComesBeforeAnyNeighbourIsRead) {
  put("in/21001230.G90", "");
  put("in/21001231.G90", rec("12/31/2100", "120000.00", "49000.00") + "\n");
  const Result r = convert();
  // The flag in the second entry marks the day that ends the run. If that day is listed first,
  // 21001230.G90 is never reached and must not be expected in the output.
  const auto [out, err] = transcript({
      {"21001230.G90",
       {dayHead("in/21001230.G90") + neighbourLine("in/21001231.G90") + done(0),
        "Skipping day file in/21001230.G90: no readings\n"}},
      {"21001231.G90", {dayHead("in/21001231.G90"), dateError, true}},
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
}

// A record cut in two by the change of files is joined from the tail of one day and the head of
// the next. Both days do this independently, so the midnight reading ends up in both datasets.
TEST_F(Magwex, SplitMidnightRecordIsAReadingOfBothDays) {
  const std::string midnight = rec("09/01/2022", "000000.00", "49030.50");
  // The first 26 characters close the earlier file without a newline; the rest opens the next
  // file. Neither half is a usable record alone.
  put("in/20220831.G90", lines({rec("08/31/2022", "235958.00", "49029.00"),
                                rec("08/31/2022", "235959.00", "49029.50")}) +
                             midnight.substr(0, 26));
  put("in/20220901.G90",
      midnight.substr(26) + "\n" + rec("09/01/2022", "000001.00", "49031.00") + "\n");
  const Result r = convert();
  // The counts include the joined record: 2 + 1 readings for 31 August and 1 + 1 for 1 September.
  // Each day names the other as its neighbour, whichever is listed first.
  const auto [out, err] = transcript({
      {"20220831.G90",
       {dayHead("in/20220831.G90") + neighbourLine("in/20220901.G90") + done(3) + samplingLine,
        times("31.08.2022 23:59:58.000", "01.09.2022 00:00:00.000")}},
      {"20220901.G90",
       {dayHead("in/20220901.G90") + neighbourLine("in/20220831.G90") + done(2) + samplingLine,
        times("01.09.2022 00:00:00.000", "01.09.2022 00:00:01.000")}},
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
  // The value 49030.5 is the last sample of the first dataset and the first sample of the second.
  EXPECT_EQ(file("out/20220831.1"), f4({49029.0, 49029.5, 49030.5}));
  EXPECT_EQ(file("out/20220831.wex"), description("31.08.2022 23:59:58.000000", 3, "20220831"));
  EXPECT_EQ(file("out/20220901.1"), f4({49030.5, 49031.0}));
  EXPECT_EQ(file("out/20220901.wex"), description("01.09.2022 00:00:00.000000", 2, "20220901"));
}

// ---- Time grid and dataset --------------------------------------------------------

TEST_F(Magwex, FullDayFillsEveryGridPoint) {
  std::string text;
  std::vector<double> grid;
  for (int s = 0; s < 86400; ++s) {
    char v[16];
    // The values climb in steps of 0.01 and start again every 2000 seconds, from 48990.00 to
    // 49009.99, so a sample shifted by one place would show.
    std::snprintf(v, sizeof v, "%.2f", 48990.0 + (s % 2000) * 0.01);
    text += rec("08/31/2022", hms(s), v) + "\n";
    // The expected number is parsed back from the printed text. The sum itself may differ from the
    // two-decimal text in its last bits.
    grid.push_back(std::strtod(v, nullptr));
  }
  put("in/20220831.G90", text);
  const Result r = convert();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(86400) + samplingLine);
  EXPECT_EQ(r.err, times("31.08.2022 00:00:00.000", "31.08.2022 23:59:59.000"));
  EXPECT_EQ(file("out/20220831.1"), f4(grid));
  // The description is spelled out in full here, which checks the layout without relying on the
  // description() helper used by the other tests.
  EXPECT_EQ(file("out/20220831.wex"),
            "#wexTXT0\n"
            "[info]\n"
            " version{100}\n"
            " date{31.08.2022 00:00:00.000000}\n"
            " sampling{1s}\n"
            " length{86400}\n"
            " channels{1}\n"
            " site{EXS}\n"
            " latitude{52.07}\n"
            " longitude{20.80}\n"
            " height{108}\n"
            " comment*{test}\n"
            " file{20220831}\n"
            "[channel]\n"
            " offset{0}\n"
            " length{86400}\n"
            " channel{1}\n"
            " name{F}\n"
            " unit{nT}\n"
            " sensitivity{1}\n"
            " scale{1}\n"
            " base{0}\n"
            " rotation{0}\n"
            " delay{0s}\n"
            " code{f4}\n"
            " comment*{}\n"
            " file{20220831.1}\n"
            "[]\n");
  EXPECT_EQ(files("out"), (std::vector<std::string>{"20220831.1", "20220831.wex"}));
}

// The grid runs in one-second steps from the first reading in the file to the last, in file order
// and not in time order. Each reading then goes to the point given by its whole seconds since the
// start.
TEST_F(Magwex, ReadingsArePlacedOnTheGridByTheirTimestamps) {
  struct Case {
    const char* what;
    // The entries alternate between time and value, so two neighbouring strings make one record.
    std::vector<std::string> day;  // records of 31.08.2022: time and value
    std::string start, end;
    std::vector<double> grid;
  };
  const std::string D = "31.08.2022 ";
  // In the fractions case the start is 10:00:00.5. The reading at 01.2 lies 0.7 s later, lands on
  // point 0 and replaces the first value; 01.6 (1.1 s) and 02.4 (1.9 s) both land on point 1,
  // where the later one wins, giving {2, 4}. The value "nT" reads as 0, and 1e99 does not fit a
  // float, so it is undefined. In the last case the end lies 0.5 s before the start: one point
  // remains, but neither reading lies between start and end, so it stays undefined.
  const Case cases[] = {
      {"a gap stays undefined",
       {"100000.00", "1.5", "100001.00", "2.5", "100005.00", "3.5"},
       D + "10:00:00.000",
       D + "10:00:05.000",
       {1.5, 2.5, U, U, U, 3.5}},
      {"the last of equal timestamps wins",
       {"100000.00", "1", "100001.00", "2", "100001.00", "3", "100002.00", "4"},
       D + "10:00:00.000",
       D + "10:00:02.000",
       {1, 3, 4}},
      {"readings out of time order",
       {"100000.00", "1", "100003.00", "4", "100001.00", "2", "100004.00", "5"},
       D + "10:00:00.000",
       D + "10:00:04.000",
       {1, 2, U, 4, 5}},
      {"readings before the first or after the last are left out",
       {"100001.00", "1", "095959.00", "9", "100003.00", "8", "100002.00", "3"},
       D + "10:00:01.000",
       D + "10:00:02.000",
       {1, 3}},
      {"fractions land on the grid point at or before them",
       {"100000.5", "1", "100001.2", "2", "100001.6", "3", "100002.4", "4"},
       D + "10:00:00.500",
       D + "10:00:02.400",
       {2, 4}},
      {"a single reading", {"235959.999", "7.25"}, D + "23:59:59.999", D + "23:59:59.999", {7.25}},
      {"a timestamp that does not parse is left out",
       {"100000.00", "1", "106000.00", "2", "1000x1.00", "3", "100002.00", "4"},
       D + "10:00:00.000",
       D + "10:00:02.000",
       {1, U, 4}},
      {"values as far as they are numbers",
       {"100000.00", "49234.12x", "100001.00", "nT", "100002.00", "-1.5e3", "100003.00", "1e99"},
       D + "10:00:00.000",
       D + "10:00:03.000",
       {49234.12, 0, -1500, U}},
      {"a four-character time has no seconds",
       {"100000.00", "1", "1000", "9", "100001.00", "2"},
       D + "10:00:00.000",
       D + "10:00:01.000",
       {1, 2}},
      {"last reading less than a second before the first",
       {"100000.50", "1", "100000.00", "2"},
       D + "10:00:00.500",
       D + "10:00:00.000",
       {U}},
  };
  for (const Case& c : cases) {
    std::string text;
    // The bound i + 1 keeps the value's index inside the list.
    for (std::size_t i = 0; i + 1 < c.day.size(); i += 2)
      text += rec("08/31/2022", c.day[i], c.day[i + 1]) + "\n";
    put("in/20220831.G90", text);
    const Result r = convert();
    EXPECT_EQ(r.status, 0) << c.what;
    // Every record counts as a reading here, even one whose time does not parse or which falls
    // outside the grid. The count is therefore not the number of filled samples.
    EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(c.day.size() / 2) +
                         samplingLine)
        << c.what;
    EXPECT_EQ(r.err, times(c.start, c.end)) << c.what;
    EXPECT_EQ(file("out/20220831.1"), f4(c.grid)) << c.what;
    // The progress text shows milliseconds and the description microseconds, so three zeros turn
    // ".500" into ".500000".
    const std::string date = c.start + "000";
    EXPECT_EQ(file("out/20220831.wex"),
              description(date, static_cast<int>(c.grid.size()), "20220831"))
        << c.what;
  }
}

// The other tests build expected data through f4(); this one fixes the raw bytes, so a wrong
// sentinel or byte order cannot cancel out between helper and converter.
TEST_F(Magwex, UndefinedSamplesAreTheF4Sentinel) {
  put("in/20220831.G90",
      lines({rec("08/31/2022", "000000.00", "1.5"), rec("08/31/2022", "000002.00", "1.5")}));
  const Result r = convert();
  EXPECT_EQ(r.status, 0);
  // Three samples of four bytes: 1.5, the undefined second between the readings, and 1.5 again.
  // The explicit length 12 is needed because the data starts with zero bytes, at which a plain C
  // string would end.
  EXPECT_EQ(file("out/20220831.1"),
            std::string("\x00\x00\xc0\x3f\x99\x76\x16\x7f\x00\x00\xc0\x3f", 12));
}

// A full day plus the joined midnight record gives 86401 samples, one more than the seconds of a
// day. The grid must be sized from the readings, not from the calendar day.
TEST_F(Magwex, RejoinedRecordAtNextMidnightEndsTheGrid) {
  std::string text;
  for (int s = 0; s < 86400; ++s) text += rec("08/31/2022", hms(s), "49000.00") + "\n";
  const std::string midnight = rec("09/01/2022", "000000.00", "49001.00");
  // This time the record is cut after 30 characters, so the joining cannot depend on one
  // particular split.
  put("in/20220831.G90", text + midnight.substr(0, 30));
  put("in/20220901.G90", midnight.substr(30) + "\n");
  const Result r = convert();
  const auto [out, err] = transcript({
      {"20220831.G90",
       {dayHead("in/20220831.G90") + neighbourLine("in/20220901.G90") + done(86401) + samplingLine,
        times("31.08.2022 00:00:00.000", "01.09.2022 00:00:00.000")}},
      {"20220901.G90",
       {dayHead("in/20220901.G90") + neighbourLine("in/20220831.G90") + done(1) + samplingLine,
        times("01.09.2022 00:00:00.000", "01.09.2022 00:00:00.000")}},
  });
  std::vector<double> grid(86401, 49000.0);
  // Index 86400 is midnight of the next day, reached only through the joined record.
  grid.back() = 49001.0;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(file("out/20220831.1"), f4(grid));
  EXPECT_EQ(file("out/20220831.wex"), description("31.08.2022 00:00:00.000000", 86401, "20220831"));
  EXPECT_EQ(file("out/20220901.1"), f4({49001.0}));
}

// ---- Error stops ------------------------------------------------------------------

TEST_F(Magwex, FileThatCannotBeOpenedStopsTheRun) {
  // A directory is listed like a file; whichever listed name comes first,
  // the directory stops the run as soon as it is read, as a day or as the
  // neighbour of one.
  const char* const dirs[] = {"in/20220831.G90", "in/20220830.G90", "in/20220901.G90"};
  // The directory stands in turn for the day itself, the day before and the day after.
  for (const char* dir : dirs) {
    fs::remove_all(work + "in");
    mkdir(dir);
    // On the first pass the day's own name is already taken by the directory, so no file can be
    // put there.
    if (!exists("in/20220831.G90"))
      put("in/20220831.G90", rec("08/31/2022", "000000.00", "49000.00") + "\n");
    const Result r = convert();
    EXPECT_EQ(r.status, 1) << dir;
    // The heading belongs to whichever name comes first in the listing. No neighbour line follows,
    // even where the directory is read as a neighbour, so that line is printed only once the
    // neighbour has been opened.
    EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/" + listing("in").front())) << dir;
    EXPECT_EQ(r.err, openError) << dir;
    EXPECT_TRUE(files("out").empty()) << dir;
  }
}

// The output directory is not created and not checked in advance. The whole day is read and its
// times are reported before the first write fails.
TEST_F(Magwex, MissingOutputDirectoryStopsAtTheFirstWrite) {
  put("in/20220831.G90", rec("08/31/2022", "000000.00", "49000.00") + "\n");
  put("m.met", metaText());
  const Result r = run({"in", "nowhere", "m.met"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(1) + samplingLine);
  EXPECT_EQ(r.err, times("31.08.2022 00:00:00.000", "31.08.2022 00:00:00.000") + writeError);
  EXPECT_FALSE(exists("nowhere"));
}

TEST_F(Magwex, FullDiskUnderAnOutputFileStopsTheRun) {
  struct Case {
    // On Linux /dev/full can be opened like any file, but writing to it fails as on a disk with no
    // space left.
    const char* file;  // made a link to /dev/full
    int readings;
  };
  // One reading: the grid fits the stream buffer, so the failure shows in
  // the rewrite or when the dataset is closed; a full day fails its first
  // write.
  const Case cases[] = {{"out/20220831.1", 1},
                        {"out/20220831.1", 3},
                        {"out/20220831.1", 86400},
                        {"out/20220831.wex", 1},
                        {"out/20220831.wex", 86400}};
  put("m.met", metaText());
  for (const Case& c : cases) {
    const std::string what = std::string(c.file) + " " + std::to_string(c.readings);
    std::string text;
    for (int s = 0; s < c.readings; ++s) text += rec("08/31/2022", hms(s), "49000.00") + "\n";
    put("in/20220831.G90", text);
    // Clearing the directory removes the link left by the previous case, so just one of the two
    // outputs is broken at a time. Removing a link leaves its target alone.
    fs::remove_all(work + "out");
    mkdir("out");
    // The converter opens the usual output name and follows the link, so opening succeeds and the
    // failure comes from writing or closing.
    fs::create_symlink("/dev/full", work + c.file);
    const Result r = run({"in", "out", "m.met"});
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.out,
              metaLine("m.met") + dayHead("in/20220831.G90") + done(c.readings) + samplingLine)
        << what;
    EXPECT_EQ(r.err, times(clock(0), clock(c.readings - 1)) + writeError) << what;
    // No description is written for the failed day.
    if (std::string(c.file) != "out/20220831.wex") {
      // The data file comes first and the description only after it succeeded, so a description
      // never points to data that failed to be written. In the other cases that name is the link
      // itself, which makes the check meaningless there.
      EXPECT_FALSE(exists("out/20220831.wex")) << what;
    }
  }
}

// ---- Days that are skipped --------------------------------------------------------

TEST_F(Magwex, DayWithoutUsableGridIsSkipped) {
  struct Case {
    const char* what;
    std::string text;
    // Records count here even if their time does not parse, so both of those cases expect 2.
    std::size_t samples;
    const char* reason;
    int status;
  };
  // From 1 January 2000 to 1 January 2020 there are 7305 days, or 631152000 seconds, which exceeds
  // the limit of 536870911 samples. At four bytes a sample the limit is 2147483644 bytes, just
  // under 2^31. An end exactly one second before the start is already skipped, while half a second
  // before it still gives one sample in the placement test above.
  const Case cases[] = {
      {"empty file", "", 0, "no readings", 0},
      {"no usable line", "short\n" + std::string(47, 'x') + "\n\r\n", 0, "no readings", 0},
      {"first timestamp does not parse",
       lines({rec("08/31/2022", "250000.00", "1"), rec("08/31/2022", "100000.00", "2")}), 2,
       "the first reading's time does not parse", 1},
      {"last timestamp does not parse",
       lines({rec("08/31/2022", "100000.00", "1"), rec("13/31/2022", "100000.00", "2")}), 2,
       "the last reading's time does not parse", 1},
      {"last reading a second before the first",
       lines({rec("08/31/2022", "100001.00", "1"), rec("08/31/2022", "100000.00", "2")}), 2,
       "the last reading lies before the first", 1},
      {"grid longer than a data file holds",
       lines({rec("01/01/2000", "000000.00", "1"), rec("01/01/2020", "000000.00", "2")}), 2,
       "the time grid is longer than 536870911 samples", 1},
  };
  for (const Case& c : cases) {
    fs::remove_all(work + "in");
    put("in/20220831.G90", c.text);
    const Result r = convert();
    EXPECT_EQ(r.status, c.status) << c.what;
    // The output stops at the count: the sampling line is printed only for a day that gets a grid.
    EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(c.samples)) << c.what;
    EXPECT_EQ(r.err, "Skipping day file in/20220831.G90: " + std::string(c.reason) + "\n")
        << c.what;
    EXPECT_TRUE(files("out").empty()) << c.what;
  }
}

// A skipped day does not end the run, and its status 1 survives a later day that converts well.
TEST_F(Magwex, RunGoesOnAfterASkippedDay) {
  struct Case {
    const char* name;
    std::string text;
    std::string lines;  // what the skipped day prints to standard output
    std::string err;
    int status;
  };
  const std::string good = rec("09/05/2022", "000000.00", "5.00") + "\n";
  // The three bad names hold a usable record, so only the name can cause the skip. In "202208-x"
  // the day part is a sign without a digit. These days print no count, because the name is
  // rejected before the file is read.
  const Case cases[] = {
      {"20220831.G90", "", dayHead("in/20220831.G90") + done(0),
       "Skipping day file in/20220831.G90: no readings\n", 0},
      {"20220831.G90",
       lines({rec("08/31/2022", "100001.00", "1"), rec("08/31/2022", "100000.00", "2")}),
       dayHead("in/20220831.G90") + done(2),
       "Skipping day file in/20220831.G90: the last reading lies before the first\n", 1},
      {"abcd0831.G90", good, dayHead("in/abcd0831.G90"),
       "Skipping day file in/abcd0831.G90: the year, month or day in its name is not a number\n",
       1},
      {"2022ab31.G90", good, dayHead("in/2022ab31.G90"),
       "Skipping day file in/2022ab31.G90: the year, month or day in its name is not a number\n",
       1},
      {"202208-x.G90", good, dayHead("in/202208-x.G90"),
       "Skipping day file in/202208-x.G90: the year, month or day in its name is not a number\n",
       1},
  };
  for (const Case& c : cases) {
    fs::remove_all(work + "in");
    fs::remove_all(work + "out");
    put(std::string("in/") + c.name, c.text);
    // 5 September is not next to 31 August, so neither day looks up the other as a neighbour.
    put("in/20220905.G90", good);
    const Result r = convert();
    // The good day may be listed before or after the skipped one; the transcript follows the
    // actual order.
    const auto [out, err] = transcript({
        {c.name, {c.lines, c.err}},
        {"20220905.G90",
         {dayHead("in/20220905.G90") + done(1) + samplingLine,
          times("05.09.2022 00:00:00.000", "05.09.2022 00:00:00.000")}},
    });
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, out) << c.name;
    EXPECT_EQ(r.err, err) << c.name;
    EXPECT_EQ(files("out"), (std::vector<std::string>{"20220905.1", "20220905.wex"})) << c.name;
  }
}

// The name is cut at fixed places into four, two and two characters. For "2022 83x" that gives
// "2022", " 8" and "3x", read as 2022, 8 and 3.
TEST_F(Magwex, NamePartsAreReadAsLeadingNumbers) {
  // Each part may start with blanks and a sign and ends at its first
  // character that is not a digit: all three names are 3 August 2022.
  const char* const names[] = {"2022 83x.G90", "2022+803_G90", "2022\t8 3.G90"};
  for (const char* name : names) {
    fs::remove_all(work + "in");
    fs::remove_all(work + "out");
    put(std::string("in/") + name, rec("08/03/2022", "000000.00", "1.00") + "\n");
    const Result r = convert();
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out,
              metaLine("m.met") + dayHead(std::string("in/") + name) + done(1) + samplingLine)
        << name;
    // The output keeps the original eight characters, blanks, signs and letters included, and not
    // the date read from them.
    const std::string base = std::string(name).substr(0, 8);
    EXPECT_EQ(files("out"), (std::vector<std::string>{base + ".1", base + ".wex"})) << name;
  }
}

// A line of the right length still gives no reading if a field is missing, the date has fewer than
// 10 characters or the time is too short.
TEST_F(Magwex, RecordsWithoutDateTimeAndValueGiveNoReading) {
  const char* const records[] = {
      "08/31/2022 100000.00                          ",  // two fields
      "08/31/2022                                    ",  // one field
      "                                              ",  // no field
      "8/31/2022 100001.00  49000.00  99  0000000000 ",  // date of 9 characters
      "08/31/2022 100 49000.00  99  00000000000000000",  // time of 3 characters
  };
  std::string text = rec("08/31/2022", "100000.00", "1") + "\n";
  for (const char* r : records) {
    // The length is checked first, so that a record is turned down for its fields and not because
    // a blank was lost from the literal.
    ASSERT_EQ(std::strlen(r), 46u) << r;
    text += std::string(r) + "\n";
  }
  text += rec("08/31/2022", "100002.00", "2") + "\n";
  put("in/20220831.G90", text);
  const Result r = convert();
  EXPECT_EQ(r.status, 0);
  // Only the two good records are counted, unlike records with a full-sized time that does not
  // parse, which do count.
  EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(2) + samplingLine);
  // The fourth record is stamped 10:00:01. Had its short date been accepted, the middle sample
  // would be 49000 and not undefined.
  EXPECT_EQ(file("out/20220831.1"), f4({1, U, 2}));
}

// The carriage return at the end of a line must not count towards the record's length or its
// fields.
TEST_F(Magwex, CrLfDayFileGivesTheSameDatasetAsLf) {
  const std::vector<std::string> recs = {rec("08/31/2022", "000000.00", "1.25"),
                                         rec("08/31/2022", "000001.00", "2.25"),
                                         rec("08/31/2022", "000003.00", "3.25")};
  for (const char* end : {"\n", "\r\n"}) {
    put("in/20220831.G90", lines(recs, end));
    const Result r = convert();
    EXPECT_EQ(r.status, 0) << (end[0] == '\r');
    EXPECT_EQ(r.out, metaLine("m.met") + dayHead("in/20220831.G90") + done(3) + samplingLine);
    // The missing second at 00:00:02 makes four samples out of three readings, with either line
    // ending.
    EXPECT_EQ(file("out/20220831.1"), f4({1.25, 2.25, U, 3.25}));
    EXPECT_EQ(file("out/20220831.wex"), description("31.08.2022 00:00:00.000000", 4, "20220831"));
  }
}

}  // namespace
