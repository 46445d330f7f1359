// wextool's writers on their own: IAGA-2002, CSV, SVG and the reports of
// small datasets written through the dataset library, against golden texts;
// the value text against plain formatting; runs found across blocks.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../wextool/csv.h"
#include "../wextool/gaps.h"
#include "../wextool/iaga2002.h"
#include "../wextool/report.h"
#include "../wextool/svg.h"
#include "../wextool/times.h"
#include "scratch.h"

namespace {

using namespace wextool;

// NAN marks an undefined sample in the value lists below. It compares unequal even to itself, so
// the tests look at the printed text or ask std::isnan and never compare a sample with N.
const double N = NAN;

// A dataset to write: the header and its channels with their samples.
struct Made {
  // The defaults give a float channel with a neutral calibration, scale 1 and base 0. The values
  // are what a reader should get back, not the stored numbers; a test of the integer codes changes
  // code, scale and base and leaves the values in nT.
  struct Channel {
    std::string name = "F", unit = "nT";
    int code = chan::f4;
    double scale = 1, sensitivity = 1, base = 0;
    std::vector<double> values;
  };
  std::string site = "EXS Example Station", latitude = "52.0733", longitude = "20.8003",
              height = "108 m", comment = "GSM-90 total field";
  std::string start = "30.08.2022 21:00:00";
  // Microseconds from one sample to the next, the unit of the DT::usPer constants.
  long long samplingUs = DT::usPerS;
  std::vector<Channel> channels;

  // Adds the one default channel and gives it the values, so channels[0] exists for tests that
  // adjust it or copy it into further channels. In start(start) the outer name is the member and
  // the inner one the parameter.
  Made(const std::string& start, const std::vector<double>& values) : start(start) {
    channels.emplace_back();
    channels[0].values = values;
  }
};

// Writes m as the dataset 20220830 of the scratch directory and opens it.
class Written {
 public:
  // Writes and reads back in two steps. The inner block ends the writer's life before openDataset
  // runs, so whatever its destructor still does to the files is done by the time they are read.
  explicit Written(const Made& m) {
    {
      wex w;
      w.create(dir("20220830"));
      w.Date(DT::date(m.start))
          ->Sampling(DT::time(m.samplingUs))
          ->Site(m.site)
          ->Latitude(m.latitude)
          ->Longitude(m.longitude)
          ->Height(m.height)
          ->Comment(m.comment);
      // The header carries one length for all channels, so the longest list sets it.
      std::size_t length = 0;
      for (std::size_t i = 0; i < m.channels.size(); ++i) {
        const Made::Channel& c = m.channels[i];
        // Channels count from 1 in the dataset and from 0 in the vector: channels[0] becomes
        // channel 1, with the data file 20220830.1.
        chan* made = w.add(static_cast<int>(i) + 1, c.code, 0);
        made->Name(c.name)->Unit(c.unit);
        // The calibration has to be in place before the samples are written, because the number
        // stored for an integer code depends on it: 48010.2 with scale 0.5 and base 48000 lies
        // 20.4 steps above the base and is kept as step 20, which reads back as 48010.
        made->scale = c.scale;
        made->sensitivity = c.sensitivity;
        made->base = c.base;
        w.write(static_cast<int>(i) + 1, static_cast<int>(c.values.size()), c.values.data());
        length = std::max(length, c.values.size());
      }
      w.Length(static_cast<int>(length));
    }
    std::string error;
    // An EXPECT and not an ASSERT, since gtest's fatal assertions return from the function and
    // cannot stand in a constructor. After a failure here the test goes on with whatever d holds.
    EXPECT_TRUE(openDataset(dir("20220830"), d, error)) << error;
  }
  Dataset d;
  // Initialized before the constructor's body runs, which already needs it for the path. Tests
  // keep several Written alive at once under the same dataset name, so they rely on each Scratch
  // giving a directory of its own.
  Scratch dir{"wextool"};
};

// A closing newline adds no empty last element, so lines.back() is the last record and
// lines.size() the number of lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Read as binary so that line ends arrive unchanged for a byte-for-byte comparison. A file that
// cannot be opened gives an empty string, and the comparison then fails instead of passing
// unnoticed.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(GOLDEN_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a writer into a string; the writer's result in ok, its error in error.
template <class Write>
std::string written(Write write, bool& ok, std::string& error) {
  std::ostringstream s;
  Output o(s);
  // The && skips the commit when the writer refuses, so ok means both written and committed. After
  // a refusal the returned string is whatever had reached the stream by then; the refusal tests
  // ignore it and look at ok and error.
  ok = write(o, error) && o.commit();
  return s.str();
}

// A refusal fails the test here and shows the writer's message, so callers only have to look at
// the text. Tests that expect a refusal call written() themselves.
std::string iagaOf(Dataset& d, const IagaOptions& o = IagaOptions()) {
  bool ok = false;
  std::string error;
  const std::string text =
      written([&](Output& out, std::string& e) { return iaga2002(d, o, out, e); }, ok, error);
  EXPECT_TRUE(ok) << error;
  return text;
}

std::string csvOf(Dataset& d) {
  bool ok = false;
  std::string error;
  const std::string text =
      written([&](Output& out, std::string& e) { return csv(d, out, e); }, ok, error);
  EXPECT_TRUE(ok) << error;
  return text;
}

// Six samples across midnight from a start with a fraction of a second, two
// of them undefined.
const std::vector<double> sixValues = {48983.48, N, N, 48983.5, -3.25, 48990};
// With one sample a second the third falls at 23:59:59.2506 and the fourth at 00:00:00.2506 of the
// next day. The .2506 also shows the rounding to milliseconds: it is printed as .251 throughout.
const char* const sixStart = "30.08.2022 23:59:57.2506";

const char* const sixIaga =
    " Format                 IAGA-2002                                    |\n"
    " Source of Data         EXS Example Station                          |\n"
    " Station Name           EXS Example Station                          |\n"
    " IAGA CODE              EXS                                          |\n"
    " Geodetic Latitude      52.0733                                      |\n"
    " Geodetic Longitude     20.8003                                      |\n"
    " Elevation                                                           |\n"
    " Reported               XYZF                                         |\n"
    " Sensor Orientation     F                                            |\n"
    " Digital Sampling       1 second                                     |\n"
    " Data Interval Type     1-second instantaneous                       |\n"
    " Data Type              Variation                                    |\n"
    " # Exported by wextool from the WEX dataset 20220830, channel F (nT).|\n"
    " # GSM-90 total field                                                |\n"
    " # X, Y and Z are not recorded (88888.00); F is 99999.00 where       |\n"
    " # missing.                                                          |\n"
    " # Start Time: 2022-08-30 23:59:57.251 UTC                           |\n"
    " # Duration-in-seconds: 6                                            |\n"
    " # Times keep the fraction of a second of the first reading: the     |\n"
    " # samples are not moved to whole seconds.                           |\n"
    "DATE       TIME         DOY     EXSX      EXSY      EXSZ      EXSF   |\n"
    "2022-08-30 23:59:57.251 242     88888.00  88888.00  88888.00  48983.48\n"
    "2022-08-30 23:59:58.251 242     88888.00  88888.00  88888.00  99999.00\n"
    "2022-08-30 23:59:59.251 242     88888.00  88888.00  88888.00  99999.00\n"
    "2022-08-31 00:00:00.251 243     88888.00  88888.00  88888.00  48983.50\n"
    "2022-08-31 00:00:01.251 243     88888.00  88888.00  88888.00     -3.25\n"
    "2022-08-31 00:00:02.251 243     88888.00  88888.00  88888.00  48990.00\n";

TEST(Iaga2002, SamplesAcrossMidnightWithAFractionAndGaps) {
  Written w(Made(sixStart, sixValues));
  IagaOptions o;
  // Given in lower case on purpose: the code record and the column names must come out as EXS.
  o.code = "exs";
  EXPECT_EQ(iagaOf(w.d, o), sixIaga);
}

TEST(Iaga2002, EveryLineHas70CharactersAndThereAreAlways12HeaderRecords) {
  Made m("30.08.2022 21:00:00", {1, 2});
  m.site = "A site\twith a tab, a | bar, \xC5\x9Bwider and a name far too long for one record";
  // Text that is no number leaves the latitude record blank, as the check of lines[4] shows, and
  // does not make the writer refuse.
  m.latitude = "north";
  m.comment = std::string(200, 'x') + " and words to wrap over several comment records";
  Written w(m);
  const std::vector<std::string> lines = splitLines(iagaOf(w.d));
  int records = 0;
  for (const std::string& l : lines) {
    EXPECT_EQ(l.size(), 70u) << l;
    EXPECT_EQ(l.find('\t'), std::string::npos) << l;
    // Picks out the header records: they start with a blank and end with a bar, and have no '#' in
    // the second place. Comment records fail on the '#', the column line on its leading D, and the
    // data lines start with a digit.
    if (l.size() > 2 && l[1] != '#' && l.back() == '|' && l[0] == ' ') ++records;
  }
  EXPECT_EQ(records, 12);
  // The label takes 24 characters and the bar one, which leaves 45 of the 70 for the text; the cut
  // therefore falls inside "name", after "nam".
  EXPECT_EQ(lines[2], " Station Name           A site with a tab, a ? bar, ??wider and a nam|")
      << "control characters blank, other bytes '?', cut to the field";
  EXPECT_EQ(lines[4], " Geodetic Latitude                                                   |");
}

// The dataset comment's records read back, each one's text without the
// frame, joined by joiner.
std::string commentText(const std::string& iaga, const std::string& joiner) {
  std::string text;
  const std::vector<std::string> lines = splitLines(iaga);
  // Behind the first comment record, the exporter's own, up to the column
  // comment.
  for (std::size_t i = 13; i < lines.size() && lines[i].find("not recorded") == std::string::npos;
       ++i) {
    EXPECT_EQ(lines[i].size(), 70u);
    // " # " takes the first 3 characters and the bar the last, so the text is the 66 between them.
    std::string t = lines[i].substr(3, 66);
    // Strips the padding. For a record of blanks only, find_last_not_of gives npos, and npos + 1
    // wraps to 0, so the whole text is erased.
    t.erase(t.find_last_not_of(' ') + 1);
    text += (text.empty() ? "" : joiner) + t;
  }
  return text;
}

TEST(Iaga2002, ALongCommentIsWrappedWhole) {
  struct Case {
    const char* what;
    std::string comment, joiner;
  };
  std::string words;
  // The numbers 0 to 96 make words of five and six letters, so the record ends fall at changing
  // places within the words.
  for (int i = 0; i < 20000; ++i) words += "word" + std::to_string(i % 97) + " ";
  // A blank at the very end could not be told from the padding that commentText strips, and the
  // comparison would fail by one character.
  words.pop_back();
  // The joiner restores what the wrapping drops: a blank where a record ends between two words,
  // nothing where one long word is cut. At 66 characters a record the 300000 x's need at least
  // 4546 records.
  const Case cases[] = {
      {"words", words, " "},
      {"one long word", std::string(300000, 'x'), ""},
  };
  for (const Case& c : cases) {
    Made m("30.08.2022 21:00:00", {1});
    m.comment = c.comment;
    Written w(m);
    const std::string text = commentText(iagaOf(w.d), c.joiner);
    EXPECT_EQ(text.size(), c.comment.size()) << c.what;
    // Compared inside EXPECT_TRUE so that a failure prints the case's name and not two strings of
    // hundreds of thousands of characters. The sizes checked just before give a first hint of what
    // went missing.
    EXPECT_TRUE(text == c.comment) << c.what;
  }
}

TEST(Iaga2002, AWholeDayOfWholeSecondsHasNoSpanComments) {
  // 86400 samples, one a second from midnight on, fill the day exactly. With no fraction in the
  // start either, none of the three comments seen in sixIaga has anything to tell.
  Written w(Made("29.08.2022 00:00:00", std::vector<double>(86400, 49000)));
  const std::string text = iagaOf(w.d);
  EXPECT_EQ(text.find("Start Time"), std::string::npos);
  EXPECT_EQ(text.find("Duration"), std::string::npos);
  EXPECT_EQ(text.find("fraction"), std::string::npos);
  const std::vector<std::string> lines = splitLines(text);
  EXPECT_EQ(lines.back(), "2022-08-29 23:59:59.000 241     88888.00  88888.00  88888.00  49000.00");
}

TEST(Iaga2002, TimesRoundToTheMillisecondWithTheCarryNeverSecond60) {
  // 58.9996 rounds up to 59.000. The next sample, 59.9996, rounds up to a full minute, and the
  // carry must run through minute, hour, day and year: the line shows 2023-01-01 and day 001, not
  // second 60 of day 365.
  Written w(Made("31.12.2022 23:59:58.9996", {1, 2}));
  const std::vector<std::string> lines = splitLines(iagaOf(w.d));
  EXPECT_EQ(lines[lines.size() - 2].substr(0, 27), "2022-12-31 23:59:59.000 365");
  EXPECT_EQ(lines.back().substr(0, 27), "2023-01-01 00:00:00.000 001");
}

TEST(Iaga2002, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* what;
    std::vector<double> values;
    long long samplingUs;
    const char* error;
  };
  // With two decimals 1000000.00 and -100000.00 both need ten characters; the minus sign counts
  // like a digit. Samples are numbered from 0 in the message, so the 1e6 in second place is sample
  // 1, one second after the start. Each error text is only a part of the message.
  const Case cases[] = {
      {"value too wide",
       {1, 1e6},
       DT::usPerS,
       "sample 1 at 2022-08-30T21:00:01.000Z, value 1000000.00, does not fit"},
      {"negative too wide", {-100000}, DT::usPerS, "does not fit"},
      {"infinite", {-INFINITY}, DT::usPerS, "value -inf, does not fit"},
      {"two-second sampling",
       {1},
       2 * DT::usPerS,
       "needs a sampling of 1 second, 1 minute, 1 hour or 1 day, the dataset has 2s"},
  };
  for (const Case& c : cases) {
    Made m("30.08.2022 21:00:00", c.values);
    m.samplingUs = c.samplingUs;
    Written w(m);
    bool ok = true;
    std::string error;
    written([&](Output& o, std::string& e) { return iaga2002(w.d, IagaOptions(), o, e); }, ok,
            error);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
  // The first sample still fits; the second falls in the year 10000, whose five digits would widen
  // the line. The refusal must come from that sample's time, as the value 2 itself fits.
  Written late(Made("31.12.9999 23:59:59", {1, 2}));
  bool ok = true;
  std::string error;
  written([&](Output& o, std::string& e) { return iaga2002(late.d, IagaOptions(), o, e); }, ok,
          error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "sample 1 at 10000-01-01T00:00:00.000Z, does not fit the IAGA-2002 line");
}

TEST(Iaga2002, OptionsFillTheirRecordsAndTheFileName) {
  struct Case {
    const char *code, *type, *source, *name, *record;
  };
  // The file name is the code in lower case, or xxx when it is empty, then the dataset's day, the
  // first letter of the data type, and sec for one-second samples. ABC with provisional gives
  // abc20220830psec.sec. The type is accepted in any case of letters and written in one spelling,
  // and an empty source falls back to the site.
  const Case cases[] = {
      {"", "Variation", "", "xxx20220830vsec.sec", " Source of Data         EXS Example Station"},
      {"ABC", "provisional", "", "abc20220830psec.sec", " Data Type              Provisional "},
      {"abc", "Quasi-definitive", "", "abc20220830qsec.sec", " IAGA CODE              ABC "},
      {"x1y", "DEFINITIVE", "Institute", "x1y20220830dsec.sec",
       " Source of Data         Institute "},
  };
  for (const Case& c : cases) {
    Written w(Made("30.08.2022 21:00:00", {1}));
    IagaOptions o;
    o.code = c.code;
    o.source = c.source;
    // An ASSERT, because o.dataType is filled by this very call and both checks below depend on
    // it.
    ASSERT_TRUE(iagaDataType(c.type, o.dataType)) << c.type;
    EXPECT_EQ(iagaFileName(w.d, o), c.name);
    EXPECT_NE(iagaOf(w.d, o).find(c.record), std::string::npos) << c.record;
  }
  std::string canonical;
  EXPECT_FALSE(iagaDataType("Reported", canonical));
  // Three letters pass, and a digit among them does too, as x1y shows above; a fourth character or
  // a hyphen does not.
  EXPECT_TRUE(iagaCode("BOU"));
  EXPECT_FALSE(iagaCode("BOUL"));
  EXPECT_FALSE(iagaCode("B-U"));
}

// An undefined sample keeps its line and its comma and leaves the field empty, so each line has
// the same number of fields and the times stay evenly spaced.
TEST(Csv, SamplesAcrossMidnightWithAFractionAndGaps) {
  Written w(Made(sixStart, sixValues));
  EXPECT_EQ(csvOf(w.d),
            "time,F\n"
            "2022-08-30T23:59:57.251Z,48983.48\n"
            "2022-08-30T23:59:58.251Z,\n"
            "2022-08-30T23:59:59.251Z,\n"
            "2022-08-31T00:00:00.251Z,48983.50\n"
            "2022-08-31T00:00:01.251Z,-3.25\n"
            "2022-08-31T00:00:02.251Z,48990.00\n");
}

TEST(Csv, EveryValueNamesItsStoredSampleAndAnOddNameIsQuoted) {
  struct Case {
    const char* what;
    int code;
    double scale, base;
    std::vector<double> values;
    const char* column;  // the values as printed, one per line
  };
  // The number of decimals follows from how the channel stores its samples. A step of 0.001 gives
  // three decimals and 1e-5 gives five, so 123456.790 keeps its final 0. Plain floats get the
  // shortest text that names the float, with at least two decimals: 0.125 stays as it is and 48990
  // becomes 48990.00. What is printed is the stored sample, so 48010.2 in steps of 0.5 reads
  // 48010.00.
  const Case cases[] = {
      {"f4 as the converter writes it",
       chan::f4,
       1,
       0,
       {48991.74, 0.125, 48990, 1e-3, -0.5},
       "48991.74\n0.125\n48990.00\n0.001\n-0.50\n"},
      {"u4 of step 0.001",
       chan::u4,
       0.001,
       0,
       {40479.611, -89999.999, 123456.789, 123456.790},
       "40479.611\n-89999.999\n123456.789\n123456.790\n"},
      {"u3 of step 1e-5",
       chan::u3,
       1e-5,
       40000,
       {40012.34567, 40000},
       "40012.34567\n40000.00000\n"},
      {"u2 of step 0.5", chan::u2, 0.5, 48000, {48010.2, 48000}, "48010.00\n48000.00\n"},
      {"f4 with a calibration", chan::f4, 0.5, 40000, {48983.48, 40000.25}, "48983.48\n40000.25\n"},
  };
  for (const Case& c : cases) {
    Made m("30.08.2022 21:00:00", c.values);
    // The comma forces the name into quotes, and each quote within it is doubled, as is usual in
    // CSV.
    m.channels[0].name = "F, \"raw\"";
    m.channels[0].code = c.code;
    m.channels[0].scale = c.scale;
    m.channels[0].base = c.base;
    Written w(m);
    std::string column;
    const std::vector<std::string> lines = splitLines(csvOf(w.d));
    EXPECT_EQ(lines[0], "time,\"F, \"\"raw\"\"\"") << c.what;
    // Starts behind the column line. The times hold no comma and there is one channel, so all that
    // follows the first comma is the value.
    for (std::size_t i = 1; i < lines.size(); ++i)
      column += lines[i].substr(lines[i].find(',') + 1) + "\n";
    EXPECT_EQ(column, c.column) << c.what;
  }
}

TEST(Csv, EveryChannelIsAColumn) {
  Made m("30.08.2022 21:00:00", {1, N});
  // The vector is given a copy of its own element. The standard makes push_back work for that even
  // when the vector has to grow.
  m.channels.push_back(m.channels[0]);
  m.channels[1].name = "Z";
  // Each line has one defined sample: the first ends in a bare comma, the second has two commas in
  // a row. Either way the value stays under its own name.
  m.channels[1].values = {N, -2.5};
  Written w(m);
  EXPECT_EQ(csvOf(w.d),
            "time,F,Z\n"
            "2022-08-30T21:00:00.000Z,1.00,\n"
            "2022-08-30T21:00:01.000Z,,-2.50\n");
}

TEST(Writers, ADatasetWithADamagedChannelIsRefused) {
  Written w(Made("30.08.2022 21:00:00", {1, 2}));
  // The damage exists only in memory, the files on disk being intact. A filled problem is enough
  // to make all three writers refuse, and csv hands that very text on as its error.
  w.d.channels[0].problem = "data file out/20220830.1 has 4 bytes, the description says 8";
  bool ok = true;
  std::string error;
  written([&](Output& o, std::string& e) { return csv(w.d, o, e); }, ok, error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, w.d.channels[0].problem);
  written([&](Output& o, std::string& e) { return iaga2002(w.d, IagaOptions(), o, e); }, ok, error);
  EXPECT_FALSE(ok);
  written([&](Output& o, std::string& e) { return svg(w.d, 400, 240, o, e); }, ok, error);
  EXPECT_FALSE(ok);
  // Comes last because the checks above still need channels[0].
  w.d.channels.clear();
  written([&](Output& o, std::string& e) { return csv(w.d, o, e); }, ok, error);
  EXPECT_EQ(error, "the dataset has no channel");
}

// Two channels of a little more than a block, sample i holding i and
// i + 0.5: stretches of the grid, one channel alone, across the block's end.
TEST(Reader, SeekReadsAStretchOfTheGridAndOnlyTheChannelAsked) {
  // Ten samples beyond a block, so reading everything takes a second, short block. A sample holds
  // its own index, which makes a wrong position show up as a wrong value.
  const int n = Reader::blockSamples + 10;
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = i;
  Made m("30.08.2022 21:00:00", v);
  m.channels.push_back(m.channels[0]);
  // The halves tell the two channels apart and compare exactly, since a float holds such numbers
  // without rounding up to 8388608. A block size beyond that would break the ASSERT_EQ below.
  for (double& x : m.channels[1].values) x += 0.5;
  Written w(m);
  struct Case {
    int from, to, only;
    int first, end;  // the samples read: first .. end - 1
  };
  const int every = Reader::allChannels, edge = Reader::blockSamples;
  // The end is exclusive. Ends beyond the grid are cut to it: n - 3 to n + 100 reads three
  // samples, -4 to 3 reads samples 0 to 2. An empty stretch and a reversed one such as 9 to 2 read
  // nothing, so their expected first and end are equal.
  const Case cases[] = {
      {0, n, every, 0, n},           {edge - 5, edge + 5, every, edge - 5, edge + 5},
      {n - 3, n + 100, 1, n - 3, n}, {-4, 3, 0, 0, 3},
      {7, 7, every, 7, 7},           {9, 2, every, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " .. " + std::to_string(c.to) + ", channel " +
                 std::to_string(c.only));
    Reader r(w.d, c.only);
    r.next();  // a seek starts over wherever the reader stands
    r.seek(c.from, c.to);
    // Holds the sample due next. Each block must start exactly there, so a sample skipped or
    // delivered twice between two blocks fails at once.
    int next = c.first;
    while (r.next()) {
      ASSERT_EQ(r.first(), next);
      for (int j = 0; j < r.count(); ++j)
        for (int ch : {0, 1}) {
          // values() is called for the channel that was not asked for as well: the reader must
          // answer with NaN there, not with samples of an earlier block or of the other channel.
          const double x = r.values(ch)[j];
          if (c.only == every || c.only == ch)
            ASSERT_EQ(x, next + j + 0.5 * ch) << "sample " << next + j;
          else
            ASSERT_TRUE(std::isnan(x)) << "sample " << next + j << " of a channel not read";
        }
      next += r.count();
    }
    EXPECT_EQ(next, c.end);
    // The loop ends as soon as next() returns false, so the error is looked at separately to tell
    // the end of the stretch from a failed read.
    EXPECT_EQ(r.error(), "");
  }
}

// The picture of several datasets, given in that order.
std::string svgOf(const std::vector<Dataset*>& sets, int width = 960, int height = 400) {
  bool ok = false;
  std::string error;
  const std::string text =
      written([&](Output& o, std::string& e) { return svg(sets, width, height, o, e); }, ok, error);
  EXPECT_TRUE(ok) << error;
  return text;
}

// The short form for one dataset, with a smaller default size than the form above. Pictures can
// only be compared when both come from the same form or are given the same size.
std::string svgOf(Dataset& d, int width = 400, int height = 240) {
  return svgOf(std::vector<Dataset*>{&d}, width, height);
}

// The curve's path data.
std::string curveData(const std::string& svg) {
  // Takes the first path of the picture, which is the first panel when there are several. The + 4
  // steps over the four characters of ' d="', and the data runs to the next quote.
  const std::size_t at = svg.find("<path ");
  const std::size_t d = svg.find(" d=\"", at) + 4;
  return svg.substr(d, svg.find('"', d) - d);
}

// Used on path data, where an M starts each subpath, so the count of M is the number of separate
// pieces of the curve.
int count(const std::string& s, char c) {
  return static_cast<int>(std::count(s.begin(), s.end(), c));
}

TEST(Svg, SamplesAcrossMidnightWithAFractionAndGaps) {
  Written w(Made(sixStart, sixValues));
  EXPECT_EQ(svgOf(w.d), golden("six_samples.svg"));
}

TEST(Svg, TheCurveBreaksAtEveryGapAndNeverReachesTheSentinel) {
  struct Case {
    const char* what;
    std::vector<double> values;
    int subpaths;
  };
  // Each run of defined samples is one subpath. Gaps at the ends split nothing, so {N, 2, 3, N}
  // gives 1, while {1, N, 3, N, 5} gives 3 although each piece is a lone sample.
  const Case cases[] = {
      {"complete", {1, 2, 3, 4}, 1},          {"one gap", {1, N, 3, 4}, 2},
      {"gaps at both ends", {N, 2, 3, N}, 1}, {"a lone sample between gaps", {1, N, 3, N, 5}, 3},
      {"nothing defined", {N, N}, 0},
  };
  for (const Case& c : cases) {
    Written w(Made("30.08.2022 21:00:00", c.values));
    const std::string text = svgOf(w.d);
    EXPECT_EQ(count(curveData(text), 'M'), c.subpaths) << c.what;
    EXPECT_EQ(text.find("e+"), std::string::npos) << c.what << ": no coordinate near 2e38";
    EXPECT_EQ(text.find("nan"), std::string::npos) << c.what;
  }
}

TEST(Svg, AFullDayStaysSmallAndKeepsItsSpikes) {
  std::vector<double> day(86400);
  for (int i = 0; i < 86400; ++i) day[i] = 49000 + 10 * std::sin(i / 5000.0);
  day[43200] = 49500;  // a one-second spike
  // 900 undefined samples here and one at 60000 leave 86400 - 901 = 85499 defined. The two gaps
  // cut the curve into the three pieces counted below.
  for (int i = 50000; i < 50900; ++i) day[i] = N;
  day[60000] = N;  // a one-second gap
  Written w(Made("29.08.2022 00:00:00", day));
  const std::string text = svgOf(w.d, 960, 400);
  // The picture is 960 pixels wide and the day has 90 times as many samples, so the limit only
  // holds if the curve is condensed. The checks that follow make sure the one-second spike and the
  // one-second gap survive that.
  EXPECT_LT(text.size(), 60000u);
  EXPECT_EQ(count(curveData(text), 'M'), 3);
  // The spike is the top of the value axis, 49500 at the plot area's top.
  EXPECT_NE(text.find(">49500</text>"), std::string::npos);
  EXPECT_NE(curveData(text).find(",58.0"), std::string::npos);
  EXPECT_NE(text.find("86400 samples every 1s, 85499 defined, 2 gaps"), std::string::npos);
}

TEST(Svg, TheLegendShowsAGapOnlyWhenThereIsOne) {
  Written gaps(Made("30.08.2022 21:00:00", {1, N, 3}));
  Written none(Made("30.08.2022 21:00:00", {1, 2, 3}));
  // Both pictures get the same explicit width, so the difference in the legend comes from the
  // samples alone.
  EXPECT_NE(svgOf(gaps.d, 800).find(">gap</text>"), std::string::npos);
  const std::string text = svgOf(none.d, 800);
  EXPECT_NE(text.find(">samples</text>"), std::string::npos);
  EXPECT_EQ(text.find(">gap</text>"), std::string::npos);
  EXPECT_EQ(text.find("#f4b6b0\"/>"), std::string::npos);
  EXPECT_NE(text.find(": F [nT], "), std::string::npos) << "the axis's notation in the title";
}

TEST(Svg, MetadataOfAnyBytesGivesWellFormedText) {
  Made m("30.08.2022 21:00:00", {1, 2});
  // XML allows no character \x01 even when escaped, so it becomes a blank, which makes three
  // blanks with its neighbours. The valid pair \xC5\x9B stays as it is and the stray \xFF turns
  // into '?'. The IAGA-2002 writer differs: there the valid pair is replaced too.
  m.site = "<A & B> \"q\" \x01 \xC5\x9B \xFF";
  m.channels[0].unit = "n<T>";
  Written w(m);
  const std::string text = svgOf(w.d);
  EXPECT_NE(text.find("&lt;A &amp; B&gt; &quot;q&quot;   \xC5\x9B ?: F [n&lt;T&gt;]"),
            std::string::npos)
      << text;
}

// The picture without its subtitle, the one line that counts datasets.
std::string withoutSubtitle(const std::string& svg) {
  // The search starts inside the title's own tag, at its bold attribute, so the next text element
  // is the subtitle. Its line is cut out whole, up to and including the newline.
  const std::size_t at = svg.find("<text x=\"", svg.find("font-weight=\"bold\""));
  return svg.substr(0, at) + svg.substr(svg.find('\n', at) + 1);
}

// The subtitle's text.
std::string subtitle(const std::string& svg) {
  const std::size_t at = svg.find("font-size=\"11\" fill=\"#666666\"");
  const std::size_t from = svg.find('>', at) + 1;
  return svg.substr(from, svg.find('<', from) - from);
}

// ramp(3, 10) gives 10, 11, 12. Values that rise by one per sample let a dropped, repeated or
// misplaced sample show in the curve.
std::vector<double> ramp(int n, double from) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = from + i;
  return v;
}

std::vector<double> joined(std::vector<std::vector<double>> parts) {
  std::vector<double> v;
  for (const std::vector<double>& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

Made hourly(const std::string& start, const std::vector<double>& values) {
  Made m(start, values);
  m.samplingUs = DT::usPerHour;
  return m;
}

TEST(Svg, SeveralDatasetsDrawTheirWholeSpanAsOneDatasetWould) {
  struct Case {
    const char* what;
    std::vector<Made> sets;  // in the order given
    Made whole;              // one dataset that gives the same picture
    const char* counts;
  };
  // The first case: hours 0 to 24 of the 29th hold 10 to 34, and the next day begins at that same
  // midnight with 999. The 999 is dropped and 35 to 58 follow, 49 samples in all. In the third
  // case 01:00 and 02:00 of the 31st belong to no dataset; they are drawn as a gap but not counted
  // as samples, so 25 + 24 + 4 = 53. In the fourth, hours 2 and 5 are undefined and 3 and 4
  // missing, which makes one gap.
  const Case cases[] = {
      {"a shared midnight drawn once, from the earlier day",
       {hourly("29.08.2022 00:00:00", ramp(25, 10)),
        hourly("30.08.2022 00:00:00", joined({{999}, ramp(24, 35)}))},
       hourly("29.08.2022 00:00:00", ramp(49, 10)),
       "2 datasets, 49 samples every 1h, 49 defined, 0 gaps"},
      {"days that touch without sharing a sample",
       {hourly("29.08.2022 00:00:00", ramp(24, 10)), hourly("30.08.2022 00:00:00", ramp(24, 34))},
       hourly("29.08.2022 00:00:00", ramp(48, 10)),
       "2 datasets, 48 samples every 1h, 48 defined, 0 gaps"},
      {"out of order, a gap between days that do not touch",
       {hourly("31.08.2022 03:00:00", ramp(4, 60)), hourly("29.08.2022 00:00:00", ramp(25, 10)),
        hourly("30.08.2022 00:00:00", ramp(25, 34))},
       hourly("29.08.2022 00:00:00", joined({ramp(49, 10), {N, N}, ramp(4, 60)})),
       "3 datasets, 53 samples every 1h, 53 defined, 1 gap"},
      {"undefined samples beside the stretch between days are one gap with it",
       {hourly("29.08.2022 00:00:00", {1, 2, N}), hourly("29.08.2022 05:00:00", {N, 5, 6})},
       hourly("29.08.2022 00:00:00", {1, 2, N, N, N, N, 5, 6}),
       "2 datasets, 6 samples every 1h, 4 defined, 1 gap"},
      {"a day within another's span adds nothing",
       {hourly("29.08.2022 00:00:00", ramp(25, 10)), hourly("29.08.2022 03:00:00", {99, 98})},
       hourly("29.08.2022 00:00:00", ramp(25, 10)),
       "2 datasets, 25 samples every 1h, 25 defined, 0 gaps"},
  };
  for (const Case& c : cases) {
    // The unique_ptrs keep each Written at a fixed address while the vector grows, so the Dataset
    // pointers in sets stay valid. Within the loop this name hides the helper written(), which is
    // reached through svgOf instead.
    std::vector<std::unique_ptr<Written>> written;
    std::vector<Dataset*> sets;
    for (const Made& m : c.sets) {
      written.push_back(std::make_unique<Written>(m));
      sets.push_back(&written.back()->d);
    }
    Written whole(c.whole);
    const std::string text = svgOf(sets);
    // The braces pick the form that takes a list, so both pictures get the default 960 by 400.
    // Passing whole.d directly would draw it at 400 by 240, and the two would differ.
    EXPECT_EQ(withoutSubtitle(text), withoutSubtitle(svgOf({&whole.d}))) << c.what;
    // Drops the part of the subtitle before its first comma and compares the counts behind it.
    EXPECT_EQ(subtitle(text).substr(subtitle(text).find(", ") + 2), c.counts) << c.what;
  }
}

TEST(Svg, AMonthOfMinuteDaysStaysSmallAndKeepsItsSpikes) {
  std::vector<std::unique_ptr<Written>> days;
  std::vector<Dataset*> sets;
  for (int d = 1; d <= 30; ++d) {
    // Each day runs from midnight to midnight inclusive, so neighbours share one sample: 30 * 1440
    // + 1 = 43201 in total. The sine takes d * 1440 + i, which gives the shared midnight the same
    // value from both sides.
    std::vector<double> v(1441);
    for (int i = 0; i < 1441; ++i) v[i] = 49000 + 10 * std::sin((d * 1440 + i) / 500.0);
    if (d == 12) v[700] = 49500;  // a one-minute spike
    char start[32];
    std::snprintf(start, sizeof start, "%02d.09.2022 00:00:00", d);
    Made m(start, v);
    m.samplingUs = DT::usPerMin;
    days.push_back(std::make_unique<Written>(m));
    sets.push_back(&days.back()->d);
  }
  const std::string text = svgOf(sets);
  EXPECT_LT(text.size(), 60000u);
  EXPECT_EQ(count(curveData(text), 'M'), 1) << "the days join at their midnights";
  EXPECT_NE(text.find(">49500</text>"), std::string::npos);
  EXPECT_NE(curveData(text).find(",58.0"), std::string::npos) << "the spike reaches the top";
  EXPECT_NE(text.find("30 datasets, 43201 samples every 1m, 43201 defined, 0 gaps"),
            std::string::npos);
  // The very last sample is at 00:00 on 1 October, yet the title must name 30 September as the
  // last day.
  EXPECT_NE(text.find("F [nT], 2022-09-01 to 2022-09-30</text>"), std::string::npos);
}

TEST(Svg, EveryChannelGetsAPanelOnOneTimeAxis) {
  Made m(sixStart, sixValues);
  m.channels.push_back(m.channels[0]);
  m.channels[1].name = "Z";
  m.channels[1].values = {44000.5, 44001, 44003, N, 44002, 44001};
  Written w(m);
  // The height follows from the number of panels, so the golden picture also depends on
  // defaultPlotHeight.
  const std::string text = svgOf(w.d, 480, defaultPlotHeight(panels(w.d)));
  EXPECT_EQ(text, golden("two_channels.svg"));
  // The golden text above already fixes the whole picture. These counts name what matters in it: a
  // frame, a curve and an axis title per channel, but only one set of time labels.
  const auto occurrences = [&](const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(occurrences("fill=\"none\" stroke=\"#333333\"/>"), 2) << "two frames";
  EXPECT_EQ(occurrences("<path "), 2);
  EXPECT_EQ(occurrences(">00:00:00</text>"), 1) << "the time labels once";
  EXPECT_EQ(occurrences(">time (UTC)</text>"), 1);
  EXPECT_EQ(occurrences("rotate(-90)\" text-anchor=\"middle\">F [nT]<"), 1);
  EXPECT_EQ(occurrences("rotate(-90)\" text-anchor=\"middle\">Z [nT]<"), 1);
  EXPECT_NE(text.find(": F [nT], Z [nT], 2022-08-30 to 2022-08-31"), std::string::npos);
  EXPECT_NE(text.find(">4 defined, 1 gap<"), std::string::npos) << "F's counts";
  EXPECT_NE(text.find(">5 defined, 1 gap<"), std::string::npos) << "Z's counts";
}

TEST(Svg, DatasetsThatCannotShareAPictureAreRefused) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Each changes the
    // second dataset in one respect only, so the message can have just one cause.
    void (*change)(Made&);
    const char* mismatch;
  };
  const Case cases[] = {
      {"the same", [](Made&) {}, ""},
      {"another name", [](Made& m) { m.channels[0].name = "G"; },
       "their channels differ (F [nT]; G [nT])"},
      {"another unit", [](Made& m) { m.channels[0].unit = "pT"; },
       "their channels differ (F [nT]; F [pT])"},
      {"one channel more",
       [](Made& m) {
         m.channels.push_back(m.channels[0]);
         m.channels[1].name = "Z";
       },
       "their channels differ (F [nT]; F [nT], Z [nT])"},
      {"another sampling", [](Made& m) { m.samplingUs = DT::usPerMin; },
       "their samplings differ (1s, 1m)"},
  };
  Written first(Made("29.08.2022 00:00:00", {1, 2}));
  for (const Case& c : cases) {
    Made m("30.08.2022 00:00:00", {3, 4});
    c.change(m);
    Written second(m);
    // An empty text means the two can share a picture. The same text serves twice: as the answer
    // of plotMismatch and as the error of svg, which must succeed exactly when it is empty.
    EXPECT_EQ(plotMismatch(first.d, second.d), c.mismatch) << c.what;
    bool ok = false;
    std::string error;
    const std::vector<Dataset*> sets = {&first.d, &second.d};
    written([&](Output& o, std::string& e) { return svg(sets, 960, 400, o, e); }, ok, error);
    EXPECT_EQ(ok, *c.mismatch == '\0') << c.what;
    if (!ok) {
      EXPECT_EQ(error, c.mismatch) << c.what;
    }
  }
  Made three("30.08.2022 00:00:00", {3, 4});
  three.channels.resize(3, three.channels[0]);
  Written w(three);
  EXPECT_EQ(leastPlotHeight(3), 340);
  bool ok = true;
  std::string error;
  // One pixel below the least height for three panels, so the refusal is tested right at its
  // limit.
  written([&](Output& o, std::string& e) { return svg(w.d, 960, 339, o, e); }, ok, error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "a picture of 3 panels needs a height of at least 340 pixels");
}

TEST(Runs, BlocksSplitAnywhereGiveTheRunsOfTheWhole) {
  const std::vector<double> v = {N, 1, 2, N, N, 3, N, 4, 5, 6};
  // Each run gives its first sample, its count and whether it is defined. Together they cover the
  // ten samples without a hole, and defined and undefined runs alternate.
  const std::vector<wextool::Run> whole = {{0, 1, false}, {1, 2, true},  {3, 2, false},
                                           {5, 1, true},  {6, 1, false}, {7, 3, true}};
  // Two cuts a and b, with a no greater than b, make three blocks in all 66 ways, empty blocks
  // included. A cut at 4 falls inside the undefined run at 3 and 4, which must still come out as
  // one run of two.
  for (std::size_t a = 0; a <= v.size(); ++a)
    for (std::size_t b = a; b <= v.size(); ++b) {
      RunSplitter s;
      std::vector<wextool::Run> runs;
      s.take(0, static_cast<int>(a), v.data(), runs);
      s.take(static_cast<int>(a), static_cast<int>(b - a), v.data() + a, runs);
      s.take(static_cast<int>(b), static_cast<int>(v.size() - b), v.data() + b, runs);
      // A run that reaches the end of a block may go on in the next one, so the last run can only
      // be handed out once the splitter is told that no more samples follow.
      s.finish(runs);
      // An ASSERT, because the loop below indexes whole by the size of runs and would read past
      // its end if there were too many.
      ASSERT_EQ(runs.size(), whole.size()) << a << " " << b;
      for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first, whole[i].first) << a << " " << b;
        EXPECT_EQ(runs[i].count, whole[i].count) << a << " " << b;
        EXPECT_EQ(runs[i].defined, whole[i].defined) << a << " " << b;
      }
    }
}

TEST(Report, GapLinesGiveFirstLastAndDuration) {
  Made m("30.08.2022 21:59:58.5", {1, N, N, 4, N, 6});
  // Samples 1 and 2 lie at 59.0 and 59.5 seconds, yet the gap lasts 1 second: the duration is the
  // number of samples times the sampling, not last minus first. The lone sample 4 accordingly
  // lasts 0.5.
  m.samplingUs = DT::usPerS / 2;
  Written w(m);
  const auto gaps = [&](long long minUs, const std::string& prefix) {
    bool ok = false;
    std::string error;
    return written([&](Output& o, std::string& e) { return gapLines(w.d, minUs, prefix, o, e); },
                   ok, error);
  };
  EXPECT_EQ(gaps(0, "d "),
            "d 2022-08-30T21:59:59.000Z 2022-08-30T21:59:59.500Z 1\n"
            "d 2022-08-30T22:00:00.500Z 2022-08-30T22:00:00.500Z 0.5\n");
  // A gap exactly as long as the minimum is kept and only the shorter one is dropped. With one
  // channel no name stands in the line; with several it follows the prefix.
  EXPECT_EQ(gaps(DT::usPerS, ""), "2022-08-30T21:59:59.000Z 2022-08-30T21:59:59.500Z 1\n");
}

// A damaged channel does not make info fail. It is described in the text and counted in problems,
// while the EXPECT here still asks for success.
std::string infoOf(Dataset& d, int& problems) {
  bool ok = false;
  std::string error;
  const std::string text =
      written([&](Output& o, std::string& e) { return info(d, "out/20220830", o, problems, e); },
              ok, error);
  EXPECT_TRUE(ok) << error;
  return text;
}

TEST(Report, InfoGivesTheHeaderFiguresAndProblems) {
  Made m("30.08.2022 21:00:00", {2, N, N, 4, N, 6});
  m.channels.push_back(m.channels[0]);
  Written w(m);
  // Replaces the second channel's data by 8 bytes where 6 samples of 4 bytes need 24. The dataset
  // was opened before this, so it is opened again below for the size to be noticed.
  w.dir.put("20220830.2", std::string(8, '\0'));
  std::string error;
  ASSERT_TRUE(openDataset(w.dir("20220830"), w.d, error)) << error;
  int problems = 0;
  const std::string file1 = w.dir("20220830.1"), file2 = w.dir("20220830.2");
  // The figures come from 2, 4 and 6, with a mean of 12 / 3 = 4. The longer gap is samples 1 and
  // 2, two seconds. The damaged channel gets its problem line in place of any figures.
  EXPECT_EQ(infoOf(w.d, problems),
            "out/20220830\n"
            "  site        EXS Example Station\n"
            "  latitude    52.0733\n"
            "  longitude   20.8003\n"
            "  height      108 m\n"
            "  comment     GSM-90 total field\n"
            "  start       2022-08-30T21:00:00.000Z\n"
            "  end         2022-08-30T21:00:05.000Z\n"
            "  sampling    1s\n"
            "  length      6 samples\n"
            "  channel 1   F [nT], code f4\n"
            "    data file " +
                file1 +
                " (24 bytes)\n"
                "    defined   3\n"
                "    undefined 3\n"
                "    min       2.00\n"
                "    max       6.00\n"
                "    mean      4.00\n"
                "    gaps      2, longest 2 s from 2022-08-30T21:00:01.000Z to "
                "2022-08-30T21:00:02.000Z\n"
                "  channel 2   F [nT], code f4\n"
                "    data file " +
                file2 + " (8 bytes)\n    problem   data file " + file2 +
                " has 8 bytes, the description says 24 bytes (6 samples of 4 bytes)\n");
  EXPECT_EQ(problems, 1);
}

TEST(Report, InfoGivesMinMaxAndMeanWithOneCountOfDecimals) {
  struct Case {
    const char* what;
    int code;
    double scale;
    std::vector<double> values;
    const char *min, *max, *mean;
  };
  // The value that needs the most decimals sets the count for all three figures: 49001.125 makes
  // the minimum 48990.500, and the mean 146986.625 / 3 is rounded to 48995.542. Whole values still
  // show two decimals.
  const Case cases[] = {
      {"f4, a value of three decimals",
       chan::f4,
       1,
       {48990.5, 49001.125, 48995},
       "48990.500",
       "49001.125",
       "48995.542"},
      {"f4, whole values", chan::f4, 1, {1, 2}, "1.00", "2.00", "1.50"},
      {"u4 of step 0.001",
       chan::u4,
       0.001,
       {-89999.999, 40479.611},
       "-89999.999",
       "40479.611",
       "-24760.194"},
  };
  for (const Case& c : cases) {
    Made m("30.08.2022 21:00:00", c.values);
    m.channels[0].code = c.code;
    m.channels[0].scale = c.scale;
    Written w(m);
    int problems = 0;
    const std::string text = infoOf(w.d, problems);
    EXPECT_NE(text.find(std::string("    min       ") + c.min + "\n"), std::string::npos)
        << c.what << "\n"
        << text;
    EXPECT_NE(text.find(std::string("    max       ") + c.max + "\n"), std::string::npos) << c.what;
    EXPECT_NE(text.find(std::string("    mean      ") + c.mean + "\n"), std::string::npos)
        << c.what;
  }
}

// The plain twin of the float text: std::to_chars, padded to two decimals.
std::string plainFloat(float f) {
  // Ample room for a float in fixed notation: the largest has 39 digits and the smallest need some
  // 45 decimals.
  char b[100];
  std::string s(b, std::to_chars(b, b + sizeof b, f, std::chars_format::fixed).ptr);
  const std::size_t dot = s.find('.');
  // Counts the decimals before a missing dot is added. 48990 has none and gets ".00", 0.5 has one
  // and gets a "0", and 0.125 stays as it is.
  const std::size_t have = dot == std::string::npos ? 0 : s.size() - dot - 1;
  if (dot == std::string::npos) s += '.';
  return s + std::string(have < 2 ? 2 - have : 0, '0');
}

std::string printf(double v, int decimals) {
  // valueRoom must hold the longest text asked for, 1e300 with two decimals: 301 digits, the dot
  // and 2 decimals, plus the closing zero byte. With less, snprintf would cut the text and the
  // comparison would be against a wrong twin.
  char b[valueRoom];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

TEST(Values, TheQuickTextsEqualTheirPlainTwins) {
  // A constant seed, and the standard fixes this generator's sequence, so a failure comes back
  // with the same numbers in the next run.
  std::mt19937_64 random(20220830);
  // Picked by hand: both zeros, since the sign must be kept, and values on either side of 65536
  // and 131072, where the distance between neighbouring floats doubles. From 131072 on it is 1/64,
  // more than a hundredth, so two decimals no longer name each float.
  std::vector<float> floats = {0.0f,     -0.0f,      0.005f,    0.015f, 65535.99f,
                               65536.0f, 131071.99f, 131072.0f, 1e30f,  -1e-30f};
  for (int i = 0; i < 200000; ++i) {
    // Hundredths from -100000.00 to 99999.99, values with two decimals as a magnetometer would
    // give them.
    const int hundredths = static_cast<int>(random() % 20000000) - 10000000;
    floats.push_back(static_cast<float>(hundredths / 100.0));
    // Random bits reach the whole range of exponents, which random decimal numbers would hardly
    // touch. The memcpy turns them into a float without breaking the aliasing rules, and
    // infinities and NaNs are left out.
    std::uint32_t bits = static_cast<std::uint32_t>(random());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (std::isfinite(f)) floats.push_back(f);
  }
  const ValueText plain;
  for (const float f : floats) ASSERT_EQ(plain.text(f), plainFloat(f)) << f;
  for (int i = 0; i < 200000; ++i) {
    const int decimals = static_cast<int>(random() % 12);
    const double v = (static_cast<double>(random() % 2000000001) - 1e9) /
                     std::pow(10.0, static_cast<double>(random() % 12));
    ASSERT_EQ(fixedText(v, decimals), printf(v, decimals)) << v << " " << decimals;
    // Numbers halfway between two neighbouring texts, where rounding most easily goes wrong: a v
    // of 12.3 with 2 decimals gives 12.5 / 100 = 0.125, an exact tie. Many others are no exact
    // binary fractions and must round by the value the double really has.
    const double half = (std::floor(v) + 0.5) / std::pow(10.0, decimals);
    ASSERT_EQ(fixedText(half, decimals), printf(half, decimals)) << half << " " << decimals;
  }
  // The sign stays even when all the digits shown are zero, as printf does it.
  EXPECT_EQ(fixedText(-0.001, 2), "-0.00");
  EXPECT_EQ(fixedText(1e300, 2), printf(1e300, 2));
}

TEST(Numbers, SpansAndTimesAsText) {
  // The argument is in microseconds. Zeros at the end of the fraction are dropped, and the dot
  // with them when nothing is left.
  EXPECT_EQ(seconds(900000000), "900");
  EXPECT_EQ(seconds(500000), "0.5");
  EXPECT_EQ(seconds(-1500000), "-1.5");
  EXPECT_EQ(isoTime(DT::date("31.12.2022 23:59:59.9995")), "2023-01-01T00:00:00.000Z");
}

}  // namespace

namespace {

// A dataset of one channel per name, each value 1000 times its place plus
// a quarter per sample, sampled every samplingUs from start.
Made channelsNamed(const std::vector<std::string>& names, const std::string& start,
                   long long samplingUs, int samples) {
  Made m(start, {});
  m.samplingUs = samplingUs;
  // Removes the channel that the constructor of Made adds, so the names alone decide how many
  // there are.
  m.channels.clear();
  for (std::size_t c = 0; c < names.size(); ++c) {
    Made::Channel ch;
    ch.name = names[c];
    // The thousands tell the channel and the quarters the sample: the second sample of channel 3
    // is 3000.25. Quarters are exact in a float at this size, so the printed text is predictable.
    for (int i = 0; i < samples; ++i) ch.values.push_back(1000.0 * (c + 1) + i / 4.0);
    m.channels.push_back(ch);
  }
  return m;
}

TEST(Iaga2002, ChannelsFillTheColumnsTheirNamesGive) {
  struct Case {
    std::vector<std::string> names;
    const char *reported, *columns, *line, *comment;
  };
  // The name decides the column, not the channel's place: F, Z, D, H are channels 1 to 4 and come
  // out as HDZF with 4000, 3000, 2000, 1000. Lower case counts as well. Missing components are
  // filled with 88888.00, and a channel without a column, such as D beside X, Y and Z, is named in
  // a comment. A nullptr means no comment is checked.
  const Case cases[] = {
      {{"X", "Y", "Z", "F"},
       "XYZF",
       "EXSX      EXSY      EXSZ      EXSF",
       " 242      1000.00   2000.00   3000.00   4000.00",
       " # X, Y, Z and F are 99999.00 where"},
      {{"F", "Z", "D", "H"},
       "HDZF",
       "EXSH      EXSD      EXSZ      EXSF",
       " 242      4000.00   3000.00   2000.00   1000.00",
       nullptr},
      {{"h", "e", "z", "g"},
       "HEZG",
       "EXSH      EXSE      EXSZ      EXSG",
       " 242      1000.00   2000.00   3000.00   4000.00",
       nullptr},
      {{"Z", "S"},
       "XYZS",
       "EXSX      EXSY      EXSZ      EXSS",
       " 242     88888.00  88888.00   1000.00   2000.00",
       " # X and Y are not recorded (88888.00); Z and S are 99999.00 where"},
      {{"F", "T"},
       "XYZF",
       "EXSX      EXSY      EXSZ      EXSF",
       " 242     88888.00  88888.00  88888.00   1000.00",
       " # Channel 2, T (nT), fits no column and is left out."},
      {{"X", "Y", "Z", "F", "D"},
       "XYZF",
       "EXSX      EXSY      EXSZ      EXSF",
       " 242      1000.00   2000.00   3000.00   4000.00",
       " # Channel 5, D (nT), fits no column and is left out."},
  };
  for (const Case& c : cases) {
    Written w(channelsNamed(c.names, "30.08.2022 00:00:00", DT::usPerS, 86400));
    IagaOptions o;
    o.code = "EXS";
    const std::string text = iagaOf(w.d, o);
    const std::vector<std::string> lines = splitLines(text);
    EXPECT_EQ(lines[7].substr(0, 28), std::string(" Reported               ") + c.reported)
        << c.reported;
    // The number of comment records differs from case to case, so the column line is looked for by
    // its first word. The loop stops at the end of the list if there is none, and the ASSERT then
    // reports it.
    std::size_t header = 0;
    while (header < lines.size() && lines[header].rfind("DATE ", 0) != 0) ++header;
    ASSERT_LT(header, lines.size()) << c.reported;
    // The column names begin at character 32, and 37 characters reach up to the closing bar at 69.
    EXPECT_EQ(lines[header].substr(32, 37), std::string(c.columns) + "   ") << c.reported;
    // Skips the 23 characters of date and time; what remains is the day of year and the four
    // values of the first sample.
    EXPECT_EQ(lines[header + 1].substr(23), c.line) << c.reported;
    EXPECT_EQ(lines.size(), header + 1 + 86400) << c.reported;
    if (c.comment) {
      EXPECT_NE(text.find(c.comment), std::string::npos) << c.reported;
    }
  }
}

// Only the beginning of the one-minute file. With four channels the exporter's comment wraps into
// a second record, so the first data line stands at index 17.
const char* const minuteHeader =
    " Format                 IAGA-2002                                    |\n"
    " Source of Data         EXS Example Station                          |\n"
    " Station Name           EXS Example Station                          |\n"
    " IAGA CODE              EXS                                          |\n"
    " Geodetic Latitude      52.0733                                      |\n"
    " Geodetic Longitude     20.8003                                      |\n"
    " Elevation                                                           |\n"
    " Reported               XYZF                                         |\n"
    " Sensor Orientation     XYZF                                         |\n"
    " Digital Sampling       1 second                                     |\n"
    " Data Interval Type     filtered 1-minute (00:15-01:45)              |\n"
    " Data Type              Variation                                    |\n"
    " # Exported by wextool from the WEX dataset 20220830, channels X     |\n"
    " # (nT), Y (nT), Z (nT) and F (nT).                                  |\n"
    " # GSM-90 total field                                                |\n"
    " # X, Y, Z and F are 99999.00 where missing.                         |\n"
    "DATE       TIME         DOY     EXSX      EXSY      EXSZ      EXSF   |\n"
    "2022-08-30 00:00:00.000 242      1000.00   2000.00   3000.00   4000.00\n"
    "2022-08-30 00:01:00.000 242      1000.25   2000.25   3000.25   4000.25\n";

// Minute, hour and day datasets as the filter writes them: one line per
// sample with its own stamp, the interval's type and file name.
TEST(Iaga2002, MinuteHourAndDayDatasets) {
  struct Case {
    const char* start;
    long long samplingUs;
    int samples;
    const char *type, *name, *first, *last;
  };
  // Hours are stamped at 29:30 and days at 11:59:30, and the lines must keep these stamps as they
  // are. The interval also selects the end of the file name, such as vhor.hor. The three-day
  // dataset is named after its first day and gets one line per day.
  const Case cases[] = {
      {"30.08.2022 00:00:00", DT::usPerMin, 1440, "filtered 1-minute (00:15-01:45)",
       "exs20220830vmin.min", "2022-08-30 00:00:00.000 242", "2022-08-30 23:59:00.000 242"},
      {"30.08.2022 00:29:30", DT::usPerHour, 24, "1-hour (00-59)", "exs20220830vhor.hor",
       "2022-08-30 00:29:30.000 242", "2022-08-30 23:29:30.000 242"},
      {"29.08.2022 11:59:30", DT::usPerDay, 3, "1-day (00:00-23:59)", "exs20220829vday.day",
       "2022-08-29 11:59:30.000 241", "2022-08-31 11:59:30.000 243"},
  };
  for (const Case& c : cases) {
    Written w(channelsNamed({"X", "Y", "Z", "F"}, c.start, c.samplingUs, c.samples));
    IagaOptions o;
    o.code = "EXS";
    const std::string text = iagaOf(w.d, o);
    EXPECT_EQ(iagaFileName(w.d, o), c.name);
    const std::vector<std::string> lines = splitLines(text);
    // Stays at 1 second for all three intervals; the length of the interval stands in the record
    // after it.
    EXPECT_EQ(lines[9], " Digital Sampling       1 second                                     |");
    EXPECT_EQ(lines[10].substr(0, 24 + std::strlen(c.type)),
              std::string(" Data Interval Type     ") + c.type);
    EXPECT_EQ(text.find("Start Time"), std::string::npos) << c.name << ": the interval's own start";
    // The 12 header records, four comment records and the column line make 17, then comes one line
    // per sample.
    ASSERT_EQ(lines.size(), 17u + c.samples) << c.name;
    for (const std::string& l : lines) EXPECT_EQ(l.size(), 70u) << c.name << ": " << l;
    EXPECT_EQ(lines[17].substr(0, 27), c.first);
    EXPECT_EQ(lines.back().substr(0, 27), c.last);
    for (int i = 0; i < c.samples; ++i)
      ASSERT_EQ(lines[17 + i].substr(0, 23), clockText(clockOf(w.d.set.Time(i)), ' '))
          << c.name << " sample " << i;
    if (c.samplingUs == DT::usPerMin) {
      EXPECT_EQ(text.substr(0, std::strlen(minuteHeader)), minuteHeader);
    }
  }
}

TEST(Report, GapsOfEveryChannelInTurn) {
  Made m("30.08.2022 21:00:00", {1, N, N, 4});
  m.channels.push_back(m.channels[0]);
  m.channels[1].name = "Z";
  m.channels[1].values = {N, 2, 3, N};
  Written w(m);
  bool ok = false;
  std::string error;
  // All gaps of the first channel come before those of the second, although Z is already undefined
  // at the first sample. With more than one channel the name stands between the prefix and the
  // times.
  EXPECT_EQ(
      written([&](Output& o, std::string& e) { return gapLines(w.d, 0, "d ", o, e); }, ok, error),
      "d F 2022-08-30T21:00:01.000Z 2022-08-30T21:00:02.000Z 2\n"
      "d Z 2022-08-30T21:00:00.000Z 2022-08-30T21:00:00.000Z 1\n"
      "d Z 2022-08-30T21:00:03.000Z 2022-08-30T21:00:03.000Z 1\n");
  EXPECT_TRUE(ok) << error;
}

// Five channels get blocks shorter than a day: the lines across their
// boundaries are as anywhere else.
TEST(Csv, EveryLineOfManyChannelsAcrossTheReadersBlocks) {
  // If five channels share the budget evenly, a block holds blockBudget / 5 samples of each. One
  // and a half times that puts a block boundary in the middle of the file and leaves the last
  // block partly filled.
  const int samples = 3 * Reader::blockBudget / 5 / 2;
  Written w(channelsNamed({"A", "B", "C", "D", "E"}, "30.08.2022 00:00:00", DT::usPerS, samples));
  const std::vector<std::string> lines = splitLines(csvOf(w.d));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(samples) + 1);
  EXPECT_EQ(lines[0], "time,A,B,C,D,E");
  for (int i = 0; i < samples; ++i) {
    std::string expected = isoTime(w.d.set.Time(i));
    // Repeats the formula of channelsNamed with c counted from 1, so the two have to be changed
    // together.
    for (int c = 1; c <= 5; ++c) expected += "," + ValueText().text(1000.0 * c + i / 4.0);
    ASSERT_EQ(lines[i + 1], expected) << i;
  }
}

// The stamps advanced by the sampling against the plain twin, clockOf of
// every grid time: samplings that carry into every field and past midnight,
// starts with fractions, and samplings that take the plain way throughout.
TEST(Stamps, AdvancedStampsEqualTheClockOfEveryGridTime) {
  // Microseconds. 300 and 1000001 are the two that are no whole number of milliseconds. With the
  // others each step leaves the rounded fraction's offset unchanged, so a stamp can be carried
  // forward from the one before.
  const long long samplings[] = {1000,           250000,       500000,        DT::usPerS,   1500000,
                                 7 * DT::usPerS, DT::usPerMin, DT::usPerHour, DT::usPerDay, 300,
                                 DT::usPerS + 1};
  // Three of the starts lie within three seconds of midnight, so even the 6 seconds that 20000
  // steps of 300 microseconds cover get past it. They cross the end of a year, the end of an
  // ordinary day, and 28 February of a leap year, after which the 29th must follow.
  const char* const starts[] = {"30.08.2022 00:00:00", "31.12.2022 23:59:58.9996",
                                "30.08.2022 23:59:57.2506", "28.02.2024 23:59:59.5"};
  for (const long long us : samplings)
    for (const char* start : starts) {
      iwex set;
      set.date = DT::date(start);
      set.sampling = DT::time(us);
      Stamps stamps(set, 'T');
      // Fewer steps for long samplings, which still reach far: 50 hours cross two midnights or
      // more, and 50 days cross the end of a month.
      const int count = us >= DT::usPerHour ? 50 : us >= DT::usPerS ? 5000 : 20000;
      for (int i = 0; i < count; ++i) {
        char b[2 * Stamps::stampBytes];
        // write() returns the end of what it wrote, and the text is taken between the two
        // pointers, without a closing zero byte.
        const std::string stamp(b, stamps.write(i, b));
        ASSERT_EQ(stamp, clockText(clockOf(set.Time(i)), 'T')) << start << " every " << us << " us";
        const Clock c = clockOf(set.Time(i));
        // Asked after write(), so it belongs to the stamp just written. It has to follow the carry
        // into a new day and start again at 1 with a new year.
        ASSERT_EQ(stamps.dayOfYear(), DT::relDay(c.day, c.month, c.year)) << start;
      }
    }
}

}  // namespace
