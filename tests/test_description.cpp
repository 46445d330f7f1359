// Description file: the writer's exact bytes, the reader's rules and
// statuses, and the path functions that tie the file names together.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../dataset/wex.h"
#include "scratch.h"

namespace {

// The description the converter writes for one day, byte for byte.
const char exampleDescription[] =
    "#wexTXT0\n"
    "[info]\n"
    " version{100}\n"
    " date{01.01.2022 00:00:00.000000}\n"
    " sampling{1s}\n"
    " length{86400}\n"
    " channels{1}\n"
    " site{ABC}\n"
    " latitude{52.0}\n"
    " longitude{21.0}\n"
    " height{100}\n"
    " comment*{example comment}\n"
    " file{20220101}\n"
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
    " file{20220101.1}\n"
    "[]\n";

// Microseconds, the unit of the us fields. It is also the date a reader reports for a description
// that has no date entry.
const long long newYear2000 = 730425 * DT::usPerDay;  // 01.01.2000 00:00:00

// The inner block matters: w has to be destroyed before the files are compared, because nothing
// here closes the dataset explicitly. Every blank and line break counts in the comparison.
TEST(DescriptionWriter, ConverterDayComesOutByteForByte) {
  Scratch s;
  {
    wex w;
    ASSERT_TRUE(w.create(s("20220101")));
    w.Date(DT::date("01.01.2022 00:00:00"))
        ->Sampling(DT::time(1000000))
        ->Length(86400)
        ->Site("ABC")
        ->Latitude("52.0")
        ->Longitude("21.0")
        ->Height("100")
        ->Comment("example comment");
    w.add(1, chan::f4, 0)->Name("F")->Unit("nT");
    // A whole day of undefined values still takes its full room in the data file: 86400 samples of
    // 4 bytes each for f4, so 345600 bytes.
    std::vector<double> grid(86400, UNDEF::undef());
    ASSERT_EQ(w.write(1, 86400, grid.data()), 0);
  }
  EXPECT_EQ(s.get("20220101.wex"), exampleDescription);
  EXPECT_EQ(s.get("20220101.1").size(), 86400u * 4);
}

// Without a channel the [] marker follows the info entries directly, and the length given by
// Length(12) is written as it stands. The date is one microsecond past midnight to show that all
// six fraction digits are printed, while sampling drops its fraction when there is none.
TEST(DescriptionWriter, DatasetWithoutChannelsEndsInfoWithTheEndMarker) {
  Scratch s;
  {
    wex w;
    w.create(s("d1"));
    w.Date(DT::date(newYear2000 + 1))->Sampling(DT::time(2000000))->Length(12);
    w.Site("S")->Latitude("la")->Longitude("lo")->Height("h")->Comment("c\nd");
    ASSERT_TRUE(w.close(0));
  }
  EXPECT_EQ(s.get("d1.wex"),
            "#wexTXT0\n[info]\n version{100}\n date{01.01.2000 00:00:00.000001}\n"
            " sampling{2s}\n length{12}\n channels{0}\n site{S}\n latitude{la}\n"
            " longitude{lo}\n height{h}\n comment*{c\nd}\n file{d1}\n[]\n");
}

// Only the closing brace is doubled, since it is the one that ends a value; an opening brace stays
// single. A value that ends in a brace therefore shows three in a row: "x}" becomes "x}}" plus the
// brace that closes the entry.
TEST(DescriptionWriter, StringsAreWrittenWithBracesDoubled) {
  Scratch s;
  {
    wex w;
    w.create(s("b"));
    w.Site("a}b")->Comment("x}")->Height(" {h} ");
    w.add(2, chan::f4, 0)->Name("n}")->Unit("}");
  }
  const std::string text = s.get("b.wex");
  const char* lines[] = {" site{a}}b}\n", " comment*{x}}}\n", " height{ {h}} }\n", " name{n}}}\n",
                         " unit{}}}\n"};
  for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Numbers come out with six significant digits, not six decimals: 1234567 becomes 1.23457e+06 and
// 0.00001 becomes 1e-05. Digits beyond the sixth are lost once a description is written and read
// again.
TEST(DescriptionWriter, ChannelSectionFormatsNumbersWithSixDigits) {
  Scratch s;
  // The arguments are path, channel number, code, offset and mode. The file entry is derived from
  // the first two with the directory dropped, so path x and channel 3 give x.3. A negative offset
  // is written unchanged.
  chan c(s("x"), 3, chan::u3, -3, chan::creating);
  c.scale = 0.1234567;
  c.sensitivity = 1234567.0;
  c.base = 0.00001;
  c.rotation = 0.5;
  c.delay = DT::time(1500000);
  c.length = 9;
  c.comment = "line\nbreak}";
  {
    // Binary mode keeps the line breaks as written, and the block closes the stream so that its
    // buffer is on disk before the text is compared.
    std::ofstream out(s("c.txt"), std::ios::binary);
    c.wrs(out);
  }
  EXPECT_EQ(s.get("c.txt"),
            "[channel]\n offset{-3}\n length{9}\n channel{3}\n name{}\n unit{}\n"
            " sensitivity{1.23457e+06}\n scale{0.123457}\n base{1e-05}\n rotation{0.5}\n"
            " delay{1.5s}\n code{u3}\n comment*{line\nbreak}}}\n file{x.3}\n");
}

TEST(DescriptionWriter, CodeOutsideTheTableIsWrittenAsStarsAndDoesNotReadBack) {
  Scratch s;
  struct Case {
    int code;
    const char* text;
  };
  // Codes 0 to 4 have names. Numbers on either side of that range must give the stars instead of
  // reaching outside the table.
  const Case cases[] = {{0, "u2"},  {1, "u3"},  {2, "u4"},   {3, "f4"},
                        {4, "txt"}, {5, "***"}, {-1, "***"}, {99, "***"}};
  for (const Case& c : cases) {
    chan ch(s("x"), 1, c.code, 0, chan::creating);
    {
      std::ofstream out(s("c.txt"), std::ios::binary);
      ch.wrs(out);
    }
    EXPECT_NE(s.get("c.txt").find(std::string(" code{") + c.text + "}\n"), std::string::npos)
        << c.code;
  }
  {
    wex w;
    w.create(s("stars"));
    // A channel with code 7 gets stars in its section. The reader knows no code of that name, so
    // this one channel makes the whole description fail with status 18.
    w.add(1, 7, 0);
  }
  iwex r;
  EXPECT_FALSE(r.open(s("stars")));
  EXPECT_EQ(r.Status(), 18);
}

// The second argument of wrs picks the identifier, and the rest of the text starts alike for both
// kinds. The 16 characters compared are 8 of identifier, its line break and the 7 of the info
// header. Writing to a foreign stream leaves the status of the dataset at 0.
TEST(DescriptionWriter, KindSelectsTheTypeIdentifier) {
  Scratch s;
  wex w;
  w.create(s("k"));
  {
    std::ofstream out(s("k1"), std::ios::binary);
    w.wrs(out, 1);
  }
  {
    std::ofstream out(s("k0"), std::ios::binary);
    w.wrs(out, 0);
  }
  EXPECT_EQ(s.get("k1").substr(0, 16), "#wexBZ20\n[info]\n");
  EXPECT_EQ(s.get("k0").substr(0, 16), "#wexTXT0\n[info]\n");
  EXPECT_EQ(w.Status(), 0);
}

TEST(DescriptionReader, ReadsTheConverterDay) {
  Scratch s;
  s.put("20220101.wex", exampleDescription);
  // Only the description is put in place, with no data file beside it, so opening has to succeed
  // on the description alone. The name is given with its extension, which path then lacks.
  iwex r(s("20220101.wex"));
  ASSERT_EQ(r.Status(), 0);
  EXPECT_EQ(r.path, s("20220101"));
  EXPECT_EQ(r.version, 100);
  EXPECT_EQ(r.date.us, DT::absDay(1, 1, 2022) * DT::usPerDay);
  EXPECT_EQ(r.sampling.us, 1000000);
  EXPECT_EQ(r.length, 86400);
  EXPECT_EQ(r.site, "ABC");
  EXPECT_EQ(r.latitude, "52.0");
  EXPECT_EQ(r.longitude, "21.0");
  EXPECT_EQ(r.height, "100");
  EXPECT_EQ(r.comment, "example comment");
  ASSERT_EQ(r.Channels(), 1);
  const chan& c = *r.chans[0];
  // A channel that has read its section well reports -8, not 0, while the dataset itself reports
  // 0.
  EXPECT_EQ(c.Status(), -8);
  EXPECT_EQ(c.offset, 0);
  EXPECT_EQ(c.length, 86400);
  EXPECT_EQ(c.channel, 1);
  EXPECT_EQ(c.name, "F");
  EXPECT_EQ(c.unit, "nT");
  EXPECT_EQ(c.code, chan::f4);
  EXPECT_EQ(c.file, s("20220101.1"));
  EXPECT_EQ(c.mode, chan::reading);
}

// A description of dataset "d" assembled from its type identifier and body.
struct ReadCase {
  const char* label;
  std::string text;
  int status;
  // Channels expected after the open, also when it fails: sections read completely before the
  // error still count.
  int channels;
};

const std::string typeIdLine = "#wexTXT0\n";
// The smallest info section that is accepted. The file entry has to name the dataset, here d, and
// sampling may be left out because its default is not zero.
const std::string infoSection = "[info]\n file{d}\n";
// The extra entries go behind the file entry and still belong to this channel, as a section runs
// until the next opening bracket.
std::string section(int number, const std::string& extra = "") {
  return "[channel]\n channel{" + std::to_string(number) + "}\n code{f4}\n file{d." +
         std::to_string(number) + "}\n" + extra;
}
// Builds a channel whose data file name is free to differ from the usual dataset name plus channel
// number.
std::string withFile(const std::string& file) {
  return "[channel]\n channel{1}\n code{f4}\n file{" + file + "}\n";
}

// Status 18 stands for text that can't be read, 19 for a file entry that doesn't name the dataset
// and 20 for zero sampling. When several apply, the lower one wins: an unknown entry after file{e}
// gives 18, and file{e} with sampling{0s} gives 19. Section headers match in any case, but codes
// and file names do not. The channels entry must be a number, yet it is not held against the
// sections found.
TEST(DescriptionReader, StatusForEachKindOfDescription) {
  const ReadCase cases[] = {
      {"minimal", typeIdLine + infoSection + "[]\n", 0, 0},
      {"no line break after the end marker", typeIdLine + infoSection + "[]", 0, 0},
      {"identifier directly before the header", "#wexTXT0[info] file{d}[]", 0, 0},
      {"any whitespace after the identifier", "#wexTXT0 \t\r\n\v\f" + infoSection + "[]\n", 0, 0},
      {"text after the end marker", typeIdLine + infoSection + "[]\njunk x{ [[", 0, 0},
      {"end marker holding a blank", typeIdLine + infoSection + "[ ]\n", 0, 0},
      {"header in capitals", typeIdLine + "[INFO]\n file{d}\n[]\n", 0, 0},
      {"empty other section between sections",
       typeIdLine + infoSection + "[extra]\n" + section(1) + "[]\n", 0, 1},
      {"channels{5} with two sections",
       typeIdLine + "[info]\n channels{5}\n file{d}\n" + section(1) + section(2) + "[]\n", 0, 2},
      {"duplicate channel numbers", typeIdLine + infoSection + section(1) + section(1) + "[]\n", 0,
       2},
      {"info after the channels, twice",
       typeIdLine + section(1) + "[info]\n site{a}\n[info]\n file{d}\n[]\n", 0, 1},
      {"file entry folded", typeIdLine + "[info]\n file{ d\n}\n[]\n", 0, 0},
      {"txt code", typeIdLine + infoSection + "[channel]\n code{txt}\n[]\n", 0, 1},
      {"no end marker", typeIdLine + infoSection, 18, 0},
      {"no end marker after a channel", typeIdLine + infoSection + section(1), 18, 0},
      {"channel cut behind a string value", typeIdLine + infoSection + "[channel]\n code{f4}", 18,
       0},
      {"nothing after the identifier", typeIdLine, 18, 0},
      {"junk after the identifier", "#wexTXT0 junk\n" + infoSection + "[]\n", 18, 0},
      {"other section with an entry", typeIdLine + infoSection + "[extra]\n x{1}\n[]\n", 18, 0},
      {"unknown info key", typeIdLine + infoSection + " colour{red}\n[]\n", 18, 0},
      {"info key without brace", typeIdLine + infoSection + " site=x\n[]\n", 18, 0},
      {"unreadable date", typeIdLine + infoSection + " date{yesterday}\n[]\n", 18, 0},
      {"unreadable sampling", typeIdLine + infoSection + " sampling{1.5m}\n[]\n", 18, 0},
      {"unreadable channels number", typeIdLine + infoSection + " channels{}\n[]\n", 18, 0},
      {"fractional version", typeIdLine + infoSection + " version{1.5}\n[]\n", 18, 0},
      {"code in capitals", typeIdLine + infoSection + "[channel]\n code{F4}\n[]\n", 18, 0},
      {"code of stars", typeIdLine + infoSection + "[channel]\n code{***}\n[]\n", 18, 0},
      {"channel without code", typeIdLine + infoSection + "[channel]\n channel{1}\n[]\n", 18, 0},
      {"unknown channel key", typeIdLine + infoSection + section(1, " gain{2}\n") + "[]\n", 18, 0},
      {"unreadable scale", typeIdLine + infoSection + section(1, " scale{big}\n") + "[]\n", 18, 0},
      {"unreadable delay", typeIdLine + infoSection + section(1, " delay{soon}\n") + "[]\n", 18, 0},
      {"bad channel after a good one",
       typeIdLine + infoSection + section(1) + section(2, " offset{x}\n") + "[]\n", 18, 1},
      {"malformed before a wrong file entry", typeIdLine + "[info]\n file{e}\n x\n[]\n", 18, 0},
      {"file entry names another dataset", typeIdLine + "[info]\n file{e}\n[]\n", 19, 0},
      {"file entry in another case", typeIdLine + "[info]\n file{D}\n[]\n", 19, 0},
      {"no file entry", typeIdLine + "[info]\n site{a}\n[]\n", 19, 0},
      {"no info section", typeIdLine + "[]\n", 19, 0},
      {"wrong file entry before zero sampling",
       typeIdLine + "[info]\n file{e}\n sampling{0s}\n[]\n", 19, 0},
      {"zero sampling", typeIdLine + infoSection + " sampling{0s}\n[]\n", 20, 0},
      {"data file in a subdirectory", typeIdLine + infoSection + withFile("sub/d.1") + "[]\n", 18,
       0},
      {"data file in the parent directory", typeIdLine + infoSection + withFile("../d.1") + "[]\n",
       18, 0},
      {"data file by absolute path", typeIdLine + infoSection + withFile("/tmp/d.1") + "[]\n", 18,
       0},
      {"data file with a backslash", typeIdLine + infoSection + withFile("..\\d.1") + "[]\n", 18,
       0},
      {"data file of another name", typeIdLine + infoSection + withFile("other.dat") + "[]\n", 0,
       1},
  };
  Scratch s;
  for (const ReadCase& c : cases) {
    s.put("d.wex", c.text);
    // Each case gets a fresh reader, so no status or channel is carried over from the case before.
    iwex r;
    EXPECT_EQ(r.open(s("d")), c.status == 0) << c.label;
    EXPECT_EQ(r.Status(), c.status) << c.label;
    EXPECT_EQ(r.Channels(), c.channels) << c.label;
  }
}

// The unknown key in the second info section stops the reading, but the site and channel 4 read
// before it stay in the object. Filled fields are thus no sign of success; the status has to be
// checked.
TEST(DescriptionReader, FailureKeepsWhatWasRead) {
  Scratch s;
  s.put("d.wex",
        typeIdLine + "[info]\n site{kept}\n file{d}\n" + section(4) + "[info]\n x{1}\n[]\n");
  iwex r(s("d"));
  EXPECT_EQ(r.Status(), 18);
  EXPECT_EQ(r.site, "kept");
  ASSERT_EQ(r.Channels(), 1);
  EXPECT_EQ(r.chans[0]->Channel(), 4);
}

// The length entry is read but then replaced by the furthest end of any channel. Here channel 1
// ends at 10 + 5 = 15 and channel 2 at 0 + 3 = 3, so the result is 15 and not 999. With no
// channels it is 0.
TEST(DescriptionReader, LengthIsRecomputedFromTheChannels) {
  Scratch s;
  s.put("d.wex", typeIdLine + "[info]\n length{999}\n file{d}\n" +
                     section(1, " offset{10}\n length{5}\n") +
                     section(2, " offset{0}\n length{3}\n") + "[]\n");
  iwex r(s("d"));
  ASSERT_EQ(r.Status(), 0);
  EXPECT_EQ(r.length, 15);
  s.put("e.wex", typeIdLine + "[info]\n length{999}\n file{e}\n[]\n");
  iwex e(s("e"));
  ASSERT_EQ(e.Status(), 0);
  EXPECT_EQ(e.length, 0);
}

// Code is the one entry a channel can't do without. A missing channel number reads as -1, and
// scale and sensitivity default to 1 while base, rotation and delay default to 0.
TEST(DescriptionReader, MissingKeysKeepTheirDefaults) {
  Scratch s;
  s.put("d.wex", typeIdLine + infoSection + "[channel]\n code{u2}\n[]\n");
  iwex r(s("d"));
  ASSERT_EQ(r.Status(), 0);
  EXPECT_EQ(r.version, 100);
  EXPECT_EQ(r.date.us, newYear2000);
  EXPECT_EQ(r.sampling.us, 1000000);
  EXPECT_EQ(r.site, "");
  EXPECT_EQ(r.comment, "");
  ASSERT_EQ(r.Channels(), 1);
  const chan& c = *r.chans[0];
  EXPECT_EQ(c.code, chan::u2);
  EXPECT_EQ(c.channel, -1);
  EXPECT_EQ(c.offset, 0);
  EXPECT_EQ(c.length, 0);
  EXPECT_EQ(c.scale, 1.0);
  EXPECT_EQ(c.sensitivity, 1.0);
  EXPECT_EQ(c.base, 0.0);
  EXPECT_EQ(c.rotation, 0.0);
  EXPECT_EQ(c.delay.us, 0);
  // The directory is put in front of the empty name, so file is not empty even though the entry is
  // missing.
  EXPECT_EQ(c.file, s(""));
}

TEST(DescriptionReader, ChannelFileIsTakenFromTheDescriptionDirectory) {
  Scratch s;
  s.put("d.wex", typeIdLine + infoSection + withFile("other.dat") + "[]\n");
  iwex r(s("d.wex"));
  ASSERT_EQ(r.Status(), 0);
  EXPECT_EQ(r.chans[0]->file, s("other.dat"));
}

// lchan turns a channel number into an index in chans. The sections hold numbers 1, 2, 1 at
// indexes 0, 1, 2, so number 1 answers with 2, and a number that isn't there gives -1. All three
// channels stay in the list.
TEST(DescriptionReader, DuplicateChannelNumbersAnswerWithTheLaterOne) {
  Scratch s;
  s.put("d.wex",
        typeIdLine + infoSection + section(1) + section(2) + section(1, " name{later}\n") + "[]\n");
  iwex r(s("d"));
  ASSERT_EQ(r.Status(), 0);
  ASSERT_EQ(r.Channels(), 3);
  EXPECT_EQ(r.lchan(1), 2);
  EXPECT_EQ(r.lchan(2), 1);
  EXPECT_EQ(r.lchan(3), -1);
}

TEST(DescriptionReader, RenamedDescriptionNoLongerOpens) {
  Scratch s;
  {
    wex w;
    w.create(s("a"));
  }
  {
    wex w;
    w.create(s("x"));
  }
  ASSERT_EQ(std::rename(s("a.wex").c_str(), s("b.wex").c_str()), 0);
  // The extension is matched in any case but the file system is not, so the
  // file is moved to X.wex, which is what the name X.WEX opens here.
  ASSERT_EQ(std::rename(s("x.wex").c_str(), s("X.wex").c_str()), 0);
  iwex b(s("b"));
  EXPECT_EQ(b.Status(), 19);
  iwex x(s("X.WEX"));
  EXPECT_EQ(x.path, s("X"));
  EXPECT_EQ(x.Status(), 19);
}

TEST(DescriptionReader, ExtensionOfTheOpenedNameMayHaveAnyCase) {
  Scratch s;
  {
    wex w;
    w.create(s("y"));
  }
  // The file on disk is y.wex. The given extension is cut off and the fixed one is used instead,
  // so y.WeX finds it even where the file system minds the case.
  iwex r(s("y.WeX"));
  EXPECT_EQ(r.Status(), 0);
  EXPECT_EQ(r.path, s("y"));
}

TEST(DescriptionReader, DataFileOutsideTheDirectoryIsNeverWritten) {
  Scratch s;
  // With the dataset in a subdirectory, ../victim points at the file in the scratch directory
  // itself.
  std::filesystem::create_directory(s("sub"));
  s.put("victim", "precious");
  // One name each for the parent directory, an absolute path and a backslash. All are refused when
  // the description is read, before a data file comes into play.
  const std::string files[] = {"../victim", s("victim"), "..\\victim"};
  for (const std::string& file : files) {
    s.put("sub/d.wex", typeIdLine + infoSection + "[channel]\n channel{1}\n code{u2}\n file{" +
                           file + "}\n[]\n");
    {
      wex w;
      EXPECT_FALSE(w.open(s("sub/d"))) << file;
      EXPECT_EQ(w.Status(), 18) << file;
      const double v[2] = {1, 2};
      // After a failed open, write and rewrite hand back the status of the dataset instead of
      // storing samples.
      EXPECT_EQ(w.write(1, 2, v), 18) << file;
      EXPECT_EQ(w.rewrite(1, 2, v, 0), 18) << file;
    }
    // Checked after the block so that the destructor of w has run as well.
    EXPECT_EQ(s.get("victim"), "precious") << file;
  }
}

// The stream starts right behind the channel header, and a section is complete only when the next
// opening bracket follows; running out of text gives -1. Result 0 leads to status -8, result -5
// for a missing or unknown code to 22, and other failures to 21. A result of 1 in the table means
// just some value other than 0.
TEST(ChannelReader, StatusResultAndDataFile) {
  struct Case {
    const char* section;  // behind "[channel]"
    int result;           // 0, -5, or any other non-zero for an unreadable section
    int status;
    int code;
    const char* file;
  };
  const Case cases[] = {
      {" code{f4}\n file{d.1}\n[", 0, -8, chan::f4, "d.1"},
      {" code{txt}\n[", 0, -8, chan::txt, ""},
      {" code{ u4 }\n file{ x y }\n[", 0, -8, chan::u4, "x y"},
      {" code{F4}\n[", -5, 22, -1, nullptr},
      {" code{}\n[", -5, 22, -1, nullptr},
      {" name{a}\n[", -5, 22, -1, nullptr},
      {" code{f4}\n bogus{1}\n[", -3, 21, -1, nullptr},
      {" code{f4}\n", -1, 21, -1, nullptr},
      {" code{f4}", -1, 21, -1, nullptr},
      {" code{f4}\n file{d.1}", -1, 21, -1, nullptr},
      {" code{f4}\n file{a/b}\n[", 1, 21, -1, nullptr},
      {" code{f4}\n file{a\\b}\n[", 1, 21, -1, nullptr},
  };
  Scratch s;
  for (const Case& c : cases) {
    s.put("c.txt", c.section);
    std::ifstream in(s("c.txt"), std::ios::binary);
    chan ch(in, "dir/", chan::updating);
    EXPECT_EQ(ch.Status(), c.status) << c.section;
    EXPECT_EQ(ch.mode, chan::updating) << c.section;
    // Failing rows hold nullptr as file, which must not get into the string concatenation below.
    if (c.status == -8) {
      EXPECT_EQ(ch.code, c.code) << c.section;
      EXPECT_EQ(ch.file, std::string("dir/") + c.file) << c.section;
    }
    // The constructor has used up the first stream, so init gets a new one. Calling it on a
    // channel that was already read must lead to the same status again.
    std::ifstream again(s("c.txt"), std::ios::binary);
    int result = ch.init(again, "dir/");
    if (c.result == 1) {
      EXPECT_NE(result, 0) << c.section;
    } else {
      EXPECT_EQ(result, c.result) << c.section;
    }
    EXPECT_EQ(ch.Status(), c.status) << c.section;
  }
}

TEST(DescriptionRoundTrip, WrittenDatasetReadsBackTheSame) {
  Scratch s;
  {
    wex w;
    w.create(s("rt"));
    w.Date(DT::date("31.08.2022 23:59:59.5"))->Sampling(DT::time(500000))->Length(3);
    // Plain strings are tidied on the way back: blanks at the ends go and runs inside shrink to
    // one, so this site returns as "My site". The comment* entries keep every blank and line
    // break.
    w.Site("  My  site\t")->Latitude("52.1 N")->Longitude("21 E")->Height(" 100 m");
    w.Comment(" multi\nline } comment ");
    chan* a = w.add(1, chan::u2, 3);
    ASSERT_NE(a, nullptr);
    a->Name("B  x")->Unit("nT");
    a->scale = 0.1234567;
    a->sensitivity = 2;
    a->base = 48000;
    a->rotation = 12.5;
    a->delay = DT::time(1500000);
    a->comment = "c}\n";
    w.add(5, chan::f4, 0)->Name("F")->Unit("nT");
    // Channel 1 gets 4 samples at offset 3 and so ends at 7, while channel 5 gets 2 at offset 0
    // and ends at 2. The dataset length read back is the larger end, 7, and replaces the 3 set
    // above.
    const double v[4] = {48000, 48001, UNDEF::undef(), 47999};
    ASSERT_EQ(w.write(1, 4, v), 0);
    ASSERT_EQ(w.write(5, 2, v), 0);
    ASSERT_TRUE(w.close(0));
  }
  iwex r(s("rt"));
  ASSERT_EQ(r.Status(), 0);
  EXPECT_EQ(r.mode, chan::reading);
  EXPECT_EQ(r.version, 100);
  EXPECT_EQ(r.date.us, DT::date("31.08.2022 23:59:59.5").us);
  EXPECT_EQ(r.sampling.us, 500000);
  EXPECT_EQ(r.length, 7);
  EXPECT_EQ(r.site, "My site");
  EXPECT_EQ(r.latitude, "52.1 N");
  EXPECT_EQ(r.longitude, "21 E");
  EXPECT_EQ(r.height, "100 m");
  EXPECT_EQ(r.comment, " multi\nline } comment ");
  ASSERT_EQ(r.Channels(), 2);
  const chan& a = *r.chans[0];
  EXPECT_EQ(a.channel, 1);
  EXPECT_EQ(a.offset, 3);
  EXPECT_EQ(a.length, 4);
  EXPECT_EQ(a.Length(), 7);
  EXPECT_EQ(a.code, chan::u2);
  EXPECT_EQ(a.name, "B x");
  EXPECT_EQ(a.unit, "nT");
  // The seventh digit of 0.1234567 was rounded away in the text, so the value read back is not the
  // one that was set.
  EXPECT_DOUBLE_EQ(a.scale, 0.123457);
  EXPECT_EQ(a.sensitivity, 2.0);
  EXPECT_EQ(a.base, 48000.0);
  EXPECT_EQ(a.rotation, 12.5);
  EXPECT_EQ(a.delay.us, 1500000);
  EXPECT_EQ(a.comment, "c}\n");
  EXPECT_EQ(a.file, s("rt.1"));
  EXPECT_EQ(a.Status(), -8);
  EXPECT_EQ(a.mode, chan::reading);
  const chan& f = *r.chans[1];
  EXPECT_EQ(f.channel, 5);
  EXPECT_EQ(f.length, 2);
  EXPECT_EQ(f.code, chan::f4);
  EXPECT_EQ(f.name, "F");
  EXPECT_EQ(f.file, s("rt.5"));
}

// One extension is removed, and only from the very end: ab.wex.wex keeps its first .wex. A name
// that is nothing but the extension stays whole, so path doesn't become empty.
TEST(Paths, WexfileDropsTheExtensionInAnyCase) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"A.WEX", "A"},
      {"a.wex", "a"},
      {"d/x.WeX", "d/x"},
      {".wex", ".wex"},
      {"a.wexx", "a.wexx"},
      {"x", "x"},
      {"ab.wex.wex", "ab.wex"},
      {"d/20220101", "d/20220101"},
      {"", ""},
  };
  for (const Case& c : cases) {
    iwex r;
    r.wexfile(c.name);
    EXPECT_EQ(r.path, c.path) << c.name;
  }
}

// These strings are part of the file format, and the index is the kind that wrs takes. Changing
// one would keep existing files from being recognised.
TEST(Paths, FixedNames) {
  EXPECT_EQ(iwex::ext, ".wex");
  EXPECT_EQ(iwex::wex_type_id[0], "#wexTXT0");
  EXPECT_EQ(iwex::wex_type_id[1], "#wexBZ20");
}

}  // namespace
