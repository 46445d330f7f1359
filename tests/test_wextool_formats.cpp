// wextool's writers on their own: IAGA-2002, CSV and SVG text of small
// in-memory datasets against golden texts, and the rules each format keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../wextool/csv.h"
#include "../wextool/gaps.h"
#include "../wextool/iaga2002.h"
#include "../wextool/report.h"
#include "../wextool/svg.h"

namespace {

const double N = NAN;

// A one-channel dataset out/20220830 of one-second samples from start.
void fill(Series& s, const std::string& start, const std::vector<double>& values) {
  s.set.site = "EXS Example Station";
  s.set.latitude = "52.0733";
  s.set.longitude = "20.8003";
  s.set.height = "108 m";
  s.set.comment = "GSM-90 total field";
  s.set.path = "out/20220830";
  s.set.date = DT::date(start);
  s.set.sampling = DT::time(1000000);
  s.set.length = static_cast<int>(values.size());
  Channel c;
  c.number = 1;
  c.name = "F";
  c.unit = "nT";
  c.code = "f4";
  c.values = values;
  s.channels.push_back(c);
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string golden(const std::string& name) {
  std::ifstream in(std::string(GOLDEN_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Six samples across midnight from a start with a fraction of a second, two
// of them undefined.
const std::vector<double> kSix = {48983.48, N, N, 48983.5, -3.25, 48990};
const char* const kSixStart = "30.08.2022 23:59:57.2506";

const char* const kSixIaga =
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

std::string iagaOf(Series& s, const IagaOptions& o = IagaOptions()) {
  std::string text, error;
  EXPECT_TRUE(iaga2002(s, o, text, error)) << error;
  return text;
}

TEST(Iaga2002, SamplesAcrossMidnightWithAFractionAndGaps) {
  Series s;
  fill(s, kSixStart, kSix);
  IagaOptions o;
  o.code = "exs";
  EXPECT_EQ(iagaOf(s, o), kSixIaga);
}

TEST(Iaga2002, EveryLineHas70CharactersAndThereAreAlways12HeaderRecords) {
  Series s;
  fill(s, "30.08.2022 21:00:00", {1, 2});
  s.set.site = "A site\twith a tab, a | bar, \xC5\x9Bwider and a name far too long for one record";
  s.set.latitude = "north";
  s.set.comment = std::string(200, 'x') + " and words to wrap over several comment records";
  const std::vector<std::string> lines = splitLines(iagaOf(s));
  int records = 0;
  for (const std::string& l : lines) {
    EXPECT_EQ(l.size(), 70u) << l;
    EXPECT_EQ(l.find('\t'), std::string::npos) << l;
    if (l.size() > 2 && l[1] != '#' && l.back() == '|' && l[0] == ' ') ++records;
  }
  EXPECT_EQ(records, 12);
  EXPECT_EQ(lines[2], " Station Name           A site with a tab, a ? bar, ??wider and a nam|")
      << "control characters blank, other bytes '?', cut to the field";
  EXPECT_EQ(lines[4], " Geodetic Latitude                                                   |");
}

TEST(Iaga2002, AWholeDayOfWholeSecondsHasNoSpanComments) {
  Series s;
  fill(s, "29.08.2022 00:00:00", std::vector<double>(86400, 49000));
  const std::string text = iagaOf(s);
  EXPECT_EQ(text.find("Start Time"), std::string::npos);
  EXPECT_EQ(text.find("Duration"), std::string::npos);
  EXPECT_EQ(text.find("fraction"), std::string::npos);
  const std::vector<std::string> lines = splitLines(text);
  EXPECT_EQ(lines.back(), "2022-08-29 23:59:59.000 241     88888.00  88888.00  88888.00  49000.00");
}

TEST(Iaga2002, TimesRoundToTheMillisecondWithTheCarryNeverSecond60) {
  Series s;
  fill(s, "31.12.2022 23:59:58.9996", {1, 2});
  const std::vector<std::string> lines = splitLines(iagaOf(s));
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
  const Case cases[] = {
      {"value too wide",
       {1, 1e6},
       1000000,
       "sample 1 at 2022-08-30T21:00:01.000Z, value 1000000.00"},
      {"negative too wide", {-100000}, 1000000, "does not fit"},
      {"infinite", {-INFINITY}, 1000000, "does not fit"},
      {"minute sampling", {1}, 60000000, "needs one-second sampling, the dataset has 1m"},
  };
  for (const Case& c : cases) {
    Series s;
    fill(s, "30.08.2022 21:00:00", c.values);
    s.set.sampling = DT::time(c.samplingUs);
    std::string text = "untouched", error;
    EXPECT_FALSE(iaga2002(s, IagaOptions(), text, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(text, "untouched") << c.what;
  }
}

TEST(Iaga2002, OptionsFillTheirRecordsAndTheFileName) {
  struct Case {
    const char *code, *type, *source, *name, *record;
  };
  const Case cases[] = {
      {"", "Variation", "", "xxx20220830vsec.sec", " Source of Data         EXS Example Station"},
      {"ABC", "provisional", "", "abc20220830psec.sec", " Data Type              Provisional "},
      {"abc", "Quasi-definitive", "", "abc20220830qsec.sec", " IAGA CODE              ABC "},
      {"x1y", "DEFINITIVE", "Institute", "x1y20220830dsec.sec",
       " Source of Data         Institute "},
  };
  for (const Case& c : cases) {
    Series s;
    fill(s, "30.08.2022 21:00:00", {1});
    IagaOptions o;
    o.code = c.code;
    o.source = c.source;
    ASSERT_TRUE(iagaDataType(c.type, o.dataType)) << c.type;
    EXPECT_EQ(iagaFileName(s, o), c.name);
    EXPECT_NE(iagaOf(s, o).find(c.record), std::string::npos) << c.record;
  }
  std::string canonical;
  EXPECT_FALSE(iagaDataType("Reported", canonical));
  EXPECT_TRUE(iagaCode("BOU"));
  EXPECT_FALSE(iagaCode("BOUL"));
  EXPECT_FALSE(iagaCode("B-U"));
}

TEST(Csv, SamplesAcrossMidnightWithAFractionAndGaps) {
  Series s;
  fill(s, kSixStart, kSix);
  std::string text, error;
  ASSERT_TRUE(csv(s, text, error));
  EXPECT_EQ(text,
            "time,F\n"
            "2022-08-30T23:59:57.251Z,48983.48\n"
            "2022-08-30T23:59:58.251Z,\n"
            "2022-08-30T23:59:59.251Z,\n"
            "2022-08-31T00:00:00.251Z,48983.50\n"
            "2022-08-31T00:00:01.251Z,-3.25\n"
            "2022-08-31T00:00:02.251Z,48990.00\n");
}

TEST(Csv, KeepsTheDecimalsOfTheStoredValueAndQuotesAnOddName) {
  Series s;
  fill(s, "30.08.2022 21:00:00", {0.125, 48983.4765625, 1e-3});
  s.channels[0].name = "F, \"raw\"";
  std::string text, error;
  ASSERT_TRUE(csv(s, text, error));
  EXPECT_EQ(text,
            "time,\"F, \"\"raw\"\"\"\n"
            "2022-08-30T21:00:00.000Z,0.125\n"
            "2022-08-30T21:00:01.000Z,48983.477\n"
            "2022-08-30T21:00:02.000Z,0.001\n");
}

TEST(Writers, ADatasetWithoutAReadableChannelIsRefused) {
  Series s;
  fill(s, "30.08.2022 21:00:00", {1, 2});
  s.channels[0].values.clear();
  s.channels[0].problem = "data file out/20220830.1 has 4 bytes, the description says 8";
  std::string text, error;
  EXPECT_FALSE(csv(s, text, error));
  EXPECT_EQ(error, s.channels[0].problem);
  EXPECT_FALSE(iaga2002(s, IagaOptions(), text, error));
  EXPECT_FALSE(svg(s, 400, 240, text, error));
  s.channels.clear();
  EXPECT_FALSE(csv(s, text, error));
  EXPECT_EQ(error, "the dataset has no channel");
}

std::string svgOf(const Series& s, int width = 400, int height = 240) {
  std::string text, error;
  EXPECT_TRUE(svg(s, width, height, text, error)) << error;
  return text;
}

// The curve's path data.
std::string curveData(const std::string& svg) {
  const std::size_t at = svg.find("<path ");
  const std::size_t d = svg.find(" d=\"", at) + 4;
  return svg.substr(d, svg.find('"', d) - d);
}

int count(const std::string& s, char c) {
  return static_cast<int>(std::count(s.begin(), s.end(), c));
}

TEST(Svg, SamplesAcrossMidnightWithAFractionAndGaps) {
  Series s;
  fill(s, kSixStart, kSix);
  EXPECT_EQ(svgOf(s), golden("six_samples.svg"));
}

TEST(Svg, TheCurveBreaksAtEveryGapAndNeverReachesTheSentinel) {
  struct Case {
    const char* what;
    std::vector<double> values;
    int subpaths;
  };
  const Case cases[] = {
      {"complete", {1, 2, 3, 4}, 1},          {"one gap", {1, N, 3, 4}, 2},
      {"gaps at both ends", {N, 2, 3, N}, 1}, {"a lone sample between gaps", {1, N, 3, N, 5}, 3},
      {"nothing defined", {N, N}, 0},
  };
  for (const Case& c : cases) {
    Series s;
    fill(s, "30.08.2022 21:00:00", c.values);
    const std::string text = svgOf(s);
    EXPECT_EQ(count(curveData(text), 'M'), c.subpaths) << c.what;
    EXPECT_EQ(text.find("e+"), std::string::npos) << c.what << ": no coordinate near 2e38";
    EXPECT_EQ(text.find("nan"), std::string::npos) << c.what;
  }
}

TEST(Svg, AFullDayStaysSmallAndKeepsItsSpikes) {
  std::vector<double> day(86400);
  for (int i = 0; i < 86400; ++i) day[i] = 49000 + 10 * std::sin(i / 5000.0);
  day[43200] = 49500;  // a one-second spike
  for (int i = 50000; i < 50900; ++i) day[i] = N;
  day[60000] = N;  // a one-second gap
  Series s;
  fill(s, "29.08.2022 00:00:00", day);
  const std::string text = svgOf(s, 960, 400);
  EXPECT_LT(text.size(), 60000u);
  EXPECT_EQ(count(curveData(text), 'M'), 3);
  // The spike is the top of the value axis, 49500 at the plot area's top.
  EXPECT_NE(text.find(">49500</text>"), std::string::npos);
  EXPECT_NE(curveData(text).find(",58.0"), std::string::npos);
}

TEST(Svg, MetadataOfAnyBytesGivesWellFormedText) {
  Series s;
  fill(s, "30.08.2022 21:00:00", {1, 2});
  s.set.site = "<A & B> \"q\" \x01 \xC5\x9B \xFF";
  s.channels[0].unit = "n<T>";
  const std::string text = svgOf(s);
  EXPECT_NE(text.find("&lt;A &amp; B&gt; &quot;q&quot;   \xC5\x9B ?: F (n&lt;T&gt;)"),
            std::string::npos)
      << text;
}

TEST(Runs, UndefinedAndDefinedRunsInOrder) {
  const std::vector<double> v = {N, 1, 2, N, N, 3, N};
  const std::vector<::Run> gaps = undefinedRuns(v), defined = definedRuns(v);
  ASSERT_EQ(gaps.size(), 3u);
  EXPECT_EQ(gaps[1].first, 3);
  EXPECT_EQ(gaps[1].count, 2);
  EXPECT_EQ(gaps[2].first, 6);
  ASSERT_EQ(defined.size(), 2u);
  EXPECT_EQ(defined[0].first, 1);
  EXPECT_EQ(defined[0].count, 2);
  EXPECT_TRUE(undefinedRuns({}).empty());
}

TEST(Report, GapLinesGiveFirstLastAndDuration) {
  Series s;
  fill(s, "30.08.2022 21:59:58.5", {1, N, N, 4, N, 6});
  s.set.sampling = DT::time(500000);
  EXPECT_EQ(gapLines(s, 0, "d "),
            "d 2022-08-30T21:59:59.000Z 2022-08-30T21:59:59.500Z 1\n"
            "d 2022-08-30T22:00:00.500Z 2022-08-30T22:00:00.500Z 0.5\n");
  EXPECT_EQ(gapLines(s, 1000000, ""), "2022-08-30T21:59:59.000Z 2022-08-30T21:59:59.500Z 1\n");
}

TEST(Report, InfoGivesTheHeaderFiguresAndProblems) {
  Series s;
  fill(s, "30.08.2022 21:00:00", {2, N, N, 4, N, 6});
  s.channels[0].file = "out/20220830.1";
  s.channels[0].bytes = 24;
  s.channels.push_back(s.channels[0]);
  s.channels[1].number = 2;
  s.channels[1].values.clear();
  s.channels[1].bytes = 8;
  s.channels[1].problem = "data file out/20220830.2 has 8 bytes, the description says 24";
  int problems = 0;
  EXPECT_EQ(
      info(s, "out/20220830", problems),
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
      "    data file out/20220830.1 (24 bytes)\n"
      "    defined   3\n"
      "    undefined 3\n"
      "    min       2.00\n"
      "    max       6.00\n"
      "    mean      4.00\n"
      "    gaps      2, longest 2 s from 2022-08-30T21:00:01.000Z to 2022-08-30T21:00:02.000Z\n"
      "  channel 2   F [nT], code f4\n"
      "    data file out/20220830.1 (8 bytes)\n"
      "    problem   data file out/20220830.2 has 8 bytes, the description says 24\n");
  EXPECT_EQ(problems, 1);
}

TEST(Numbers, ValuesAndSpansAsText) {
  EXPECT_EQ(number(48983.48046875), "48983.48");
  EXPECT_EQ(number(0.125), "0.125");
  EXPECT_EQ(number(-3), "-3.00");
  EXPECT_EQ(number(1.0 / 3), "0.33333333");
  EXPECT_EQ(seconds(900000000), "900");
  EXPECT_EQ(seconds(500000), "0.5");
  EXPECT_EQ(seconds(-1500000), "-1.5");
  EXPECT_EQ(isoTime(DT::date("31.12.2022 23:59:59.9995")), "2023-01-01T00:00:00.000Z");
}

}  // namespace
