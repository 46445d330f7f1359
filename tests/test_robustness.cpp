// Hostile input to the libraries: cut and oversized description files,
// descriptions and data files that cannot be read or written, and the inputs
// that fuzzing turned up. Each must end in a status, never in a crash.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "../dataset/wex.h"
#include "../datetime/dts.h"
#include "scratch.h"

namespace {

// The name of the dataset under test in the test's directory.
const char* const baseName = "f";

class RobustnessTest : public ::testing::Test {
 protected:
  std::string basePath() const { return scratch(baseName); }
  std::string descriptionPath() const { return basePath() + iwex::ext; }

  void writeDescription(const std::string& text) const { scratch.put(baseName + iwex::ext, text); }
  std::string readDescription() const { return scratch.get(baseName + iwex::ext); }

  Scratch scratch{"robust"};
};

// Everything a reader takes from a description, as one comparable text.
std::string summary(const iwex& w) {
  std::ostringstream s;
  s << w.Status() << '|' << w.length << '|' << w.version << '|' << w.date.us << '|' << w.sampling.us
    << '|' << w.site << '|' << w.latitude << '|' << w.longitude << '|' << w.height << '|'
    << w.comment;
  for (const chan* c : w.chans)
    s << "\n"
      << c->channel << '|' << c->code << '|' << c->offset << '|' << c->length << '|' << c->name
      << '|' << c->unit << '|' << c->scale << '|' << c->sensitivity << '|' << c->base << '|'
      << c->rotation << '|' << c->delay.us << '|' << c->comment << '|' << c->file;
  return s.str();
}

// ---- Cut description files ---------------------------------------------------------

// A description cut anywhere before its end marker is refused: 4 while the
// type identifier is incomplete, 18 after it. Only the whole file, with or
// without its last line feed, opens, and then exactly as the whole file.
TEST_F(RobustnessTest, DescriptionCutAtEveryByteFailsOrOpensWhole) {
  {
    wex w;
    w.create(basePath());
    w.Site("ABC")->Latitude("52.0")->Comment("two\nlines }")->Length(4);
    w.Date(DT::date("31.08.2022 23:59:59.5"))->Sampling(DT::time("1m .5s"));
    const double samples[] = {1.5, 2.5, UNDEF::undef()};
    w.add(1, chan::f4, 0)->Name("F")->Unit("nT");
    w.add(2, chan::u2, 1)->Name("X  Y")->Unit("}");
    ASSERT_EQ(w.write(1, 3, samples), 0);
    ASSERT_EQ(w.write(2, 2, samples), 0);
  }
  const std::string full = readDescription();
  std::string whole;
  {
    const iwex r(descriptionPath());
    ASSERT_EQ(r.Status(), 0);
    ASSERT_EQ(r.Channels(), 2);
    whole = summary(r);
  }
  constexpr std::size_t idLength = 8;
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    const int want = cut < idLength ? 4 : cut + 1 < full.size() ? 18 : 0;
    writeDescription(full.substr(0, cut));
    {
      iwex r;
      EXPECT_EQ(r.open(descriptionPath()), want == 0) << "cut at " << cut;
      EXPECT_EQ(r.Status(), want) << "cut at " << cut;
      if (want == 0) {
        EXPECT_EQ(summary(r), whole) << "cut at " << cut;
      }
    }
    wex w;
    EXPECT_EQ(w.open(descriptionPath()), want == 0) << "cut at " << cut;
    EXPECT_EQ(w.Status(), want) << "cut at " << cut;
    if (want == 0) {
      EXPECT_EQ(summary(w), whole) << "cut at " << cut;
    }
  }
}

// ---- Oversized descriptions --------------------------------------------------------

// Many sections cost no more than the channels they describe, and a dataset
// with thousands of channels is written back and read again whole.
TEST_F(RobustnessTest, ManySectionsOpenAndWriteBack) {
  constexpr int channelCount = 20000;
  std::string text = "#wexTXT0\n[info]\n file{f}\n";
  for (int i = 0; i < channelCount; ++i) {
    const std::string n = std::to_string(i);
    text += "[channel] channel{" + n + "} code{f4} length{" + n + "} file{f." + n + "}\n";
    text += "[extra]\n[info] version{" + n + "}\n";
  }
  writeDescription(text + "[]\n");
  {
    wex w;
    ASSERT_TRUE(w.open(descriptionPath()));
    EXPECT_EQ(w.Channels(), channelCount);
    EXPECT_EQ(w.version, channelCount - 1);
    EXPECT_EQ(w.length, channelCount - 1);
    EXPECT_EQ(w.lchan(channelCount - 1), channelCount - 1);
  }
  const iwex r(descriptionPath());
  ASSERT_EQ(r.Status(), 0);
  EXPECT_EQ(r.Channels(), channelCount);
  EXPECT_EQ(r.chans.back()->file, basePath() + "." + std::to_string(channelCount - 1));
}

// Values of several megabytes are read whole (or refused, where they cannot
// be a value) and do not disturb the entries behind them.
TEST_F(RobustnessTest, VeryLongValuesAreReadOrRefused) {
  constexpr std::size_t longSize = 4 << 20;
  const std::string digits(longSize, '9');
  const std::string zeros(longSize, '0');
  const std::string blanks(longSize, ' ');
  std::string words;
  for (std::size_t i = 0; i < longSize / 8; ++i) words += " \t\n abc";
  std::string folded;
  for (std::size_t i = 0; i < longSize / 8; ++i) folded += i == 0 ? "abc" : " abc";
  const std::string star = std::string(longSize, 'x') + "}}" + std::string(longSize, '\n');

  struct Case {
    const char* what;
    std::string entries;
    int status;
  };
  const Case cases[] = {
      {"star comment", " comment*{" + star + "}", 0},
      {"plain site", " site{" + words + "}", 0},
      {"leading zeros", " length{" + zeros + "7} version{" + zeros + "}", 0},
      {"blanks around a date", " date{" + blanks + "1 jan 2000 0:0:0" + blanks + "}", 0},
      {"blanks in a span", " sampling{1" + blanks + "s" + blanks + "}", 0},
      {"int beyond 32 bits", " version{" + digits + "}", 18},
      {"double beyond its range", " [channel] code{f4} file{f.1} scale{" + digits + "}", 18},
      {"key", " " + std::string(longSize, 'k') + "{1}", 18},
      {"unclosed value", " comment*{" + star, 18},
      {"digits of a date", " date{1.1." + digits + " 0:0:0}", 18},
      {"digits of a span", " sampling{" + digits + "d}", 18},
  };
  for (const Case& c : cases) {
    writeDescription("#wexTXT0\n[info]\n file{f}\n" + c.entries + "\n[]\n");
    const iwex r(descriptionPath());
    ASSERT_EQ(r.Status(), c.status) << c.what;
    if (c.status != 0) continue;
    EXPECT_EQ(r.site, c.entries.find("site") != std::string::npos ? folded : "") << c.what;
    if (c.entries.find("comment") != std::string::npos) {
      EXPECT_EQ(r.comment, std::string(longSize, 'x') + "}" + std::string(longSize, '\n'))
          << c.what;
    }
  }
}

// A description may give any offset and length; the end of a channel
// saturates instead of wrapping, so a channel before sample 0 cannot make the
// dataset 2^31 - 1 samples long.
TEST_F(RobustnessTest, ChannelEndSaturatesAtBothLimits) {
  struct Case {
    const char* offset;
    const char* length;
    int end;
    int dataset;
  };
  const Case cases[] = {
      {"-2147483648", "-1", INT_MIN, 0},
      {"-2147483648", "-2147483648", INT_MIN, 0},
      {"2147483647", "1", INT_MAX, INT_MAX},
      {"2147483647", "2147483647", INT_MAX, INT_MAX},
      {"-5", "3", -2, 0},
      {"100", "50", 150, 150},
  };
  for (const Case& c : cases) {
    writeDescription(std::string("#wexTXT0\n[info] file{f}\n[channel] code{f4} file{f.1} offset{") +
                     c.offset + "} length{" + c.length + "}\n[]\n");
    const iwex r(descriptionPath());
    ASSERT_EQ(r.Status(), 0) << c.offset << " " << c.length;
    EXPECT_EQ(r.chans[0]->Length(), c.end) << c.offset << " " << c.length;
    EXPECT_EQ(r.length, c.dataset) << c.offset << " " << c.length;
  }
}

// ---- Files that cannot be read or written ------------------------------------------

TEST_F(RobustnessTest, DescriptionThatIsADirectoryIsRefused) {
  ASSERT_TRUE(std::filesystem::create_directory(descriptionPath()));
  iwex r;
  EXPECT_FALSE(r.open(descriptionPath()));
  EXPECT_GT(r.Status(), 1);
  wex w;
  EXPECT_FALSE(w.open(descriptionPath()));
  EXPECT_GT(w.Status(), 1);
  w.create(basePath());
  EXPECT_FALSE(w.close(0));
  EXPECT_EQ(w.Status(), 17);
}

// A full device under the description file fails the close; under a data
// file it fails the close before the description is written, so that no
// description presents samples that were lost.
TEST_F(RobustnessTest, FullDeviceFailsTheCloseAndWritesNoDescription) {
  const double samples[] = {1.0, 2.0, 3.0};
  {
    ASSERT_EQ(symlink("/dev/full", descriptionPath().c_str()), 0);
    wex w;
    w.create(basePath());
    EXPECT_FALSE(w.close(0));
    EXPECT_EQ(w.Status(), 17);
    ASSERT_EQ(unlink(descriptionPath().c_str()), 0);
  }
  ASSERT_EQ(symlink("/dev/full", (basePath() + ".1").c_str()), 0);
  {
    wex w;
    w.create(basePath());
    w.add(1, chan::f4, 0);
    EXPECT_EQ(w.write(1, 3, samples), 0);
    EXPECT_FALSE(w.close(0));
    EXPECT_EQ(w.Status(), 14);
  }
  EXPECT_FALSE(std::filesystem::exists(descriptionPath()));
}

}  // namespace
