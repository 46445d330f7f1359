// wextool filter: one-minute values, hourly and daily means of one-second
// datasets, checked against a plain computation from the published weights
// file (exact integer sums for the 90 % rule), not against the program's own
// table.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

#include "../dataset/wex.h"
#include "../wextool/commands.h"
#include "../wextool/filter.h"
#include "magwex_fixture.h"

namespace {

using namespace wextool;

const double NaN = std::numeric_limits<double>::quiet_NaN();

// ---- The published weights and the rule computed from them -------------------

// The weights file: tap k = 0 .. 45 as text, as a double and in units of
// 1e-8, the last decimal the table gives.
struct Weights {
  std::vector<std::string> text;
  std::vector<double> w;
  std::vector<long long> units;
};

const Weights& published() {
  static const Weights table = [] {
    Weights t;
    std::ifstream in(WEIGHTS_FILE);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      int k = -1;
      std::string v;
      fields >> k >> v;
      EXPECT_EQ(k, static_cast<int>(t.w.size())) << line;
      t.text.push_back(v);
      t.w.push_back(std::strtod(v.c_str(), nullptr));
      std::string digits = v.substr(v.find('.') + 1);
      digits.resize(8, '0');
      t.units.push_back(std::stoll(digits));
    }
    return t;
  }();
  return table;
}

// The minute value of x[0 .. 90] (seconds -45 .. 45 from the mark) by the
// rule: defined when the present weights make up 90 % of the total or more,
// decided on exact integer sums; then sum(w x) / sum(w) over the present.
double ruleMinute(const std::vector<double>& x) {
  const Weights& p = published();
  long long present = 0, total = 0;
  double sw = 0, swx = 0;
  for (int k = -45; k <= 45; ++k) {
    const std::size_t tap = static_cast<std::size_t>(std::abs(k));
    total += p.units[tap];
    if (!UNDEF::isValid(x[k + 45])) continue;
    present += p.units[tap];
    sw += p.w[tap];
    swx += p.w[tap] * x[k + 45];
  }
  return present * 10 >= total * 9 ? swx / sw : NaN;
}

TEST(FilterWeights, CompiledTableEqualsThePublishedFile) {
  const Weights& p = published();
  ASSERT_EQ(p.w.size(), static_cast<std::size_t>(filterReach + 1));
  for (int k = 0; k <= filterReach; ++k)
    EXPECT_EQ(gaussianWeights[k], p.w[k]) << "tap " << k << ": " << p.text[k];
}

// Missing weight exactly 10 % of the total (0.10000019, a subset found by
// hand), and 1e-8 more.
const std::set<int> tenPercent = {-44, -43, -42, -41, -40, -39, -38, -37, -36, -35, -33,
                                  -32, -31, -30, -29, -28, -21, -20, 21,  28,  29,  31,
                                  32,  33,  35,  36,  37,  39,  40,  41,  42,  43};
const std::set<int> tenPercentAndMore = {-45, -44, -43, -40, -39, -38, -37, -36, -35, -34, -33,
                                         -32, -31, -30, -29, -28, -27, -26, -25, 26,  28,  29,
                                         30,  31,  32,  33,  34,  35,  36,  37,  38,  44,  45};

TEST(MinuteValue, ExactlyNinetyPercentCountsAndLessDoesNot) {
  struct Case {
    const std::set<int>* missing;
    bool defined;
  };
  for (const Case& c : {Case{&tenPercent, true}, Case{&tenPercentAndMore, false}}) {
    std::vector<double> x(filterTaps);
    for (int k = -45; k <= 45; ++k) x[k + 45] = c.missing->count(k) ? U : 48000 + 0.25 * k * k;
    const double expected = ruleMinute(x);
    ASSERT_EQ(!std::isnan(expected), c.defined) << "the subset is not what its comment says";
    const double got = minuteValue(x.data());
    if (c.defined)
      EXPECT_NEAR(got, expected, 1e-9);
    else
      EXPECT_TRUE(std::isnan(got)) << got;
  }
}

TEST(Means, CountWholeMinutesAtTheirThresholds) {
  struct Case {
    int n, needs, defined;
    bool made;
  };
  const Case cases[] = {{60, hourNeeds, 54, true},
                        {60, hourNeeds, 53, false},
                        {1440, dayNeeds, 1296, true},
                        {1440, dayNeeds, 1295, false}};
  for (const Case& c : cases) {
    std::vector<double> v(c.n, NaN);
    double sum = 0;
    for (int i = 0; i < c.defined; ++i) sum += v[i * c.n / c.defined] = i;
    const double got = c.n == 60 ? hourlyMean(v.data()) : dailyMean(v.data());
    if (c.made)
      EXPECT_NEAR(got, sum / c.defined, 1e-9) << c.defined << " of " << c.n;
    else
      EXPECT_TRUE(std::isnan(got)) << c.defined << " of " << c.n;
  }
}

// ---- Datasets in, datasets out -----------------------------------------------------

struct Ran {
  int status;
  std::string out, err;
};

// One channel of an input dataset.
struct InputChannel {
  int number;
  std::string name, unit;
  std::vector<double> values;
};

// Writes a dataset of f4 channels with its first sample at start (a date
// text) and the site fields of the converter's example.
void store(const std::string& path, const std::string& start,
           const std::vector<InputChannel>& chans, long long samplingUs = DT::usPerS) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  wex w;
  w.create(path);
  w.Date(DT::date(start))->Sampling(DT::time(samplingUs))->Site("EXS Example Station");
  w.Latitude("52.0733")->Longitude("20.8003")->Height("108")->Comment("test field");
  int length = 0;
  for (const InputChannel& c : chans) {
    w.add(c.number, chan::f4, 0)->Name(c.name)->Unit(c.unit);
    ASSERT_EQ(w.write(c.number, static_cast<int>(c.values.size()), c.values.data()), 0) << path;
    length = std::max(length, static_cast<int>(c.values.size()));
  }
  w.Length(length);
  ASSERT_TRUE(w.close(0)) << path;
}

// n one-second values f(i), i = 0 .. n-1.
template <class F>
std::vector<double> seconds(int n, F f) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = f(i);
  return v;
}

std::vector<double> samples(const std::string& path, int channel = 1) {
  iwex r(path);
  EXPECT_EQ(r.Status(), 0) << path;
  std::vector<double> v(r.length > 0 ? r.length : 0);
  if (!v.empty()) {
    EXPECT_EQ(r.read(channel, 0, r.length, v.data()), 0) << path;
  }
  return v;
}

// A value as an f4 sample holds it.
void expectSample(double got, double expected, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
  } else {
    EXPECT_NEAR(got, expected, std::abs(expected) * 1e-7 + 1e-9) << what;
  }
}

class Filter : public Magwex {
 protected:
  Ran filter(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = filterCommand(args, out, err);
    return {status, out.str(), err.str()};
  }
  // Filters the datasets into work/<dir> and expects success and silence.
  void filterOk(const std::vector<std::string>& datasets, const char* to, const char* dir) {
    std::vector<std::string> args = datasets;
    args.insert(args.end(), {"--to", to, "-d", work + dir});
    const Ran r = filter(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
};

// Minutes 11:59 to 12:01 of 30.08.2022 from a hand-made stretch of seconds:
// the signal s(k) at k seconds from 12:00:00, the seconds in missing
// undefined. The input runs from k = first to 13:00:00. Minute 12:00 is
// checked against its value by hand where that is short, all three against
// ruleMinute.
TEST_F(Filter, MinuteValuesOfHandMadeDays) {
  const double W = [] {
    double t = 0;
    for (int k = -45; k <= 45; ++k) t += published().w[std::abs(k)];
    return t;
  }();
  const double w0 = published().w[0];
  auto constant = [](int) { return 48000.0; };
  auto ramp = [](int k) { return 100 + 0.5 * k; };
  auto step = [](int k) { return k < 0 ? 0.0 : 1.0; };
  auto range = [](int from, int to) {
    std::set<int> s;
    for (int k = from; k <= to; ++k) s.insert(k);
    return s;
  };
  struct Case {
    const char* name;
    std::function<double(int)> signal;
    std::set<int> missing;
    int first;                   // k of the input's first sample
    std::optional<double> hand;  // minute 12:00 by hand, NaN for undefined
    bool defined;
  };
  const Case cases[] = {
      {"constant", constant, {}, -3600, 48000, true},
      {"ramp", ramp, {}, -3600, 100, true},
      {"step", step, {}, -3600, (W + w0) / (2 * W), true},
      {"ramp, 3 central missing", ramp, range(-1, 1), -3600, 100, true},
      {"ramp, 4 central missing", ramp, range(-1, 2), -3600, NaN, false},
      {"step, 3 central missing", step, range(-1, 1), -3600, {}, true},
      {"ramp, 25 missing at the leading edge", ramp, range(-45, -21), -3600, {}, true},
      {"ramp, 26 missing at the leading edge", ramp, range(-45, -20), -3600, NaN, false},
      {"ramp, 25 missing at the trailing edge", ramp, range(21, 45), -3600, {}, true},
      {"ramp, 26 missing at the trailing edge", ramp, range(20, 45), -3600, NaN, false},
      {"ramp, 90 % exactly", ramp, tenPercent, -3600, {}, true},
      {"ramp, the hour before missing", ramp, {}, 0, NaN, false},
  };
  const int mark = 12 * 60;  // minute 12:00 of the day
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> x = seconds(3600 - c.first + 1, [&](int i) {
      const int k = c.first + i;
      return c.missing.count(k) ? U : c.signal(k);
    });
    // The rule at the minute m minutes from 12:00.
    auto rule = [&](int m) {
      std::vector<double> window(filterTaps);
      for (int k = -45; k <= 45; ++k) {
        const int i = 60 * m + k - c.first;
        window[k + 45] = i < 0 ? U : x[i];
      }
      return ruleMinute(window);
    };
    ASSERT_EQ(!std::isnan(rule(0)), c.defined);
    if (c.hand) expectSample(rule(0), *c.hand, "the rule by hand");

    Scratch s;
    store(s("in"), c.first < 0 ? "30.08.2022 11:00:00" : "30.08.2022 12:00:00",
          {{1, "F", "nT", x}});
    const Ran r = filter({s("in"), "--to", "minute", "-d", s("min")});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<double> got = samples(s("min/20220830"));
    ASSERT_EQ(got.size(), 1440u);
    for (int m = -1; m <= 1; ++m)
      expectSample(got[mark + m], rule(m), "minute " + std::to_string(m) + " from 12:00");
  }
}

// The weight of the central tap over the total, for a spike at the mark.
double centralShare() {
  double t = 0;
  for (int k = -45; k <= 45; ++k) t += published().w[std::abs(k)];
  return published().w[0] / t;
}

// Two datasets as the converter writes them, 29.08 and 30.08 each up to the
// next midnight, constant 48000 but for the midnight between them, which
// either or both hold. Minute 00:00 of 30.08 reaches into 29.08; 31.08, on
// which only that dataset's last sample lies, gets no dataset.
TEST_F(Filter, MidnightIsReachedFromTheDayBefore) {
  struct Case {
    const char* name;
    double earlier, later;  // the midnight sample in each dataset
    double spike;           // the midnight value taken
  };
  const Case cases[] = {
      {"held by the earlier dataset", 48100, U, 100},
      {"held by the later", U, 48100, 100},
      {"held by both", 48100, 48100, 100},
      {"held by neither", U, U, 0},
      {"two values: the earlier's", 48100, 48200, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    auto day = [](double midnight, bool last) {
      return seconds(86401, [&](int i) { return i == (last ? 86400 : 0) ? midnight : 48000; });
    };
    store(s("in/29"), "29.08.2022 00:00:00", {{1, "F", "nT", day(c.earlier, true)}});
    store(s("in/30"), "30.08.2022 00:00:00", {{1, "F", "nT", day(c.later, false)}});
    const Ran r = filter({s("in/30"), s("in/29.wex"), "--to", "minute", "-d", s("min")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<double> d29 = samples(s("min/20220829")), d30 = samples(s("min/20220830"));
    ASSERT_EQ(d29.size(), 1440u);
    ASSERT_EQ(d30.size(), 1440u);
    EXPECT_TRUE(std::isnan(d29[0])) << "no day before 29.08: " << d29[0];
    expectSample(d29[1], 48000, "29.08 00:01");
    expectSample(d29[1439], 48000, "29.08 23:59");
    expectSample(d30[0], 48000 + c.spike * centralShare(), "30.08 00:00");
    expectSample(d30[1439], 48000, "30.08 23:59");
    EXPECT_FALSE(s.exists("min/20220831.wex"));
  }
}

// Days from 30.08 00:00:00 to the next midnight whose values are the time in
// hours, with the minutes in gone made undefined by dropping their 4 central
// seconds. A minute m of the day is m / 60; minute 0, which lacks the day
// before, belongs in gone.
std::vector<double> hoursRamp(int days, const std::set<int>& gone) {
  std::vector<double> v = seconds(days * 86400 + 1, [](int i) { return i / 3600.0; });
  for (int m : gone)
    for (int k = std::max(-1, -60 * m); k <= 2; ++k) v[60 * m + k] = U;
  return v;
}

// The mean of m / 60 over the minutes from .. to - 1 not in gone.
double meanMinutes(int from, int to, const std::set<int>& gone) {
  double sum = 0;
  int n = 0;
  for (int m = from; m < to; ++m)
    if (!gone.count(m)) sum += m / 60.0, ++n;
  return sum / n;
}

TEST_F(Filter, HourlyMeansNeedFiftyFourMinutes) {
  // Hour 0 loses 6 minutes (minute 0 for want of the day before), hour 1
  // loses 7.
  const std::set<int> gone = {0, 10, 20, 30, 40, 50, 60, 65, 70, 80, 90, 100, 110};
  Scratch s;
  store(s("in"), "30.08.2022 00:00:00", {{1, "F", "nT", hoursRamp(1, gone)}});
  const Ran r = filter({s("in"), "--to", "hour", "-d", s("hour")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<double> got = samples(s("hour/20220830"));
  ASSERT_EQ(got.size(), 24u);
  expectSample(got[0], meanMinutes(0, 60, gone), "hour 0, 54 minutes");
  expectSample(got[1], NaN, "hour 1, 53 minutes");
  for (int h = 2; h < 24; ++h)
    expectSample(got[h], (60 * h + 29.5) / 60, "hour " + std::to_string(h));

  iwex out(s("hour/20220830"));
  EXPECT_EQ(out.date.getstr(3), "30.08.2022 00:29:30.000");
  EXPECT_EQ(static_cast<long long>(out.sampling), DT::usPerHour);
  EXPECT_EQ(out.comment,
            "test field; hourly means (at least 54 of 60 minutes) of one-minute values, "
            "INTERMAGNET Gaussian filter of one-second samples");
  EXPECT_EQ(out.site, "EXS Example Station");
  EXPECT_EQ(out.latitude, "52.0733");
  EXPECT_EQ(out.longitude, "20.8003");
  EXPECT_EQ(out.height, "108");
}

// 30.08 loses 144 minutes (1296 left), 31.08 one more; 01.09 holds only the
// dataset's last sample and 02.09 nothing; 03.09 comes from a dataset of its
// own, without its minute 00:00.
TEST_F(Filter, DailyMeansNeed1296MinutesInOneDatasetForAllDays) {
  std::set<int> gone;
  for (int m = 0; m < 1440; m += 10) gone.insert({m, 1440 + m});
  gone.insert(1440 + 5);
  Scratch s;
  store(s("in/a"), "30.08.2022 00:00:00", {{1, "F", "nT", hoursRamp(2, gone)}});
  store(s("in/b"), "03.09.2022 00:00:00",
        {{1, "F", "nT", seconds(86400, [](int) { return 7.0; })}});
  const Ran r = filter({s("in/b"), s("in/a"), "--to", "day", "-d", s("day")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "wextool: " + s("day/20220830") +
                       ": no defined value on 2022-08-31: fewer than 1296 of the 1440 minutes "
                       "defined (1295)\n");
  const std::vector<double> got = samples(s("day/20220830"));
  ASSERT_EQ(got.size(), 5u);
  expectSample(got[0], meanMinutes(0, 1440, gone), "30.08");
  for (int i : {1, 2, 3}) expectSample(got[i], NaN, "day " + std::to_string(i));
  expectSample(got[4], 7, "03.09");
  iwex out(s("day/20220830"));
  EXPECT_EQ(out.date.getstr(3), "30.08.2022 11:59:30.000");
  EXPECT_EQ(static_cast<long long>(out.sampling), DT::usPerDay);
  EXPECT_EQ(out.Channels(), 1);
}

TEST_F(Filter, ChannelsAreFilteredOnTheirOwn) {
  Scratch s;
  std::vector<double> x = seconds(7201, [](int) { return 21.5; });
  for (int k = -1; k <= 2; ++k) x[3600 + k] = U;
  {
    wex w;
    w.create(s("in"));
    w.Date(DT::date("30.08.2022 11:00:00"))->Length(7201);
    w.add(1, chan::f4, 0)->Name("X")->Unit("nT");
    w.add(2, chan::txt, 0)->Name("note");
    chan* f = w.add(3, chan::u4, 0)->Name("F")->Unit("nT");
    f->scale = 0.001;
    f->base = 48000;
    const std::vector<double> y = seconds(7201, [](int) { return 48123.456; });
    ASSERT_EQ(w.write(1, 7201, x.data()), 0);
    ASSERT_EQ(w.write(3, 7201, y.data()), 0);
  }
  const Ran r = filter({s("in"), "--to", "minute", "-d", s("min")});
  EXPECT_EQ(r.status, 0) << r.err;
  iwex out(s("min/20220830"));
  ASSERT_EQ(out.Channels(), 2) << "the text channel holds no samples";
  const chan& x1 = *out.chans[0];
  const chan& f3 = *out.chans[1];
  EXPECT_EQ(x1.Channel(), 1);
  EXPECT_EQ(x1.name + x1.unit, "XnT");
  EXPECT_EQ(f3.Channel(), 3);
  EXPECT_EQ(f3.name + f3.unit, "FnT");
  for (const chan* c : {&x1, &f3}) {
    EXPECT_EQ(c->code, chan::f4);
    EXPECT_EQ(c->scale, 1);
    EXPECT_EQ(c->base, 0);
  }
  const std::vector<double> vx = samples(s("min/20220830"), 1), vf = samples(s("min/20220830"), 3);
  expectSample(vx[720], NaN, "X at 12:00, 4 central seconds missing");
  expectSample(vx[721], 21.5, "X at 12:01");
  expectSample(vf[720], 48123.456, "F at 12:00");
  expectSample(vf[721], 48123.456, "F at 12:01");
}

// A dataset "odd" of 29.08 that cannot be filtered is refused with its
// reason; the good one of 30.08 still goes through.
TEST_F(Filter, RefusesWhatCannotBeFilteredAndFiltersTheRest) {
  const std::vector<double> ones = seconds(100, [](int) { return 1.0; });
  auto sampled = [&](long long us) {
    return [=](const Scratch& s) {
      store(s("odd"), "29.08.2022 12:00:00", {{1, "F", "nT", ones}}, us);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const Scratch&)> make;
    std::string reason;  // behind "odd: "; "@" stands for the directory
  };
  const Case cases[] = {
      {"5 s", sampled(5 * DT::usPerS), "sampling 5s: the filter takes one-second samples only"},
      {"1 min", sampled(DT::usPerMin), "sampling 1m: the filter takes one-second samples only"},
      {"0.5 s", sampled(DT::usPerS / 2), "sampling .5s: the filter takes one-second samples only"},
      {"a short data file",
       [&](const Scratch& s) {
         store(s("odd"), "29.08.2022 12:00:00", {{1, "F", "nT", ones}});
         std::filesystem::resize_file(s("odd.1"), 396);
       },
       "data file @odd.1 has 396 bytes, the description says 400 bytes (100 samples of 4 bytes)"},
      {"a named pipe for a data file",
       [&](const Scratch& s) {
         store(s("odd"), "29.08.2022 12:00:00", {{1, "F", "nT", ones}});
         std::filesystem::remove(s("odd.1"));
         ASSERT_EQ(mkfifo(s("odd.1").c_str(), 0644), 0);
       },
       "data file @odd.1 is a named pipe, not a regular file, the description says 400 bytes "
       "(100 samples of 4 bytes)"},
      {"a directory for a description",
       [](const Scratch& s) { std::filesystem::create_directory(s("odd.wex")); },
       "the description file @odd.wex is a directory, not a regular file"},
      {"no samples",
       [](const Scratch& s) {
         wex w;
         w.create(s("odd"));
         w.Date(DT::date("29.08.2022 12:00:00"));
         w.add(1, chan::txt, 0)->Name("note");
       },
       "the dataset has no channel that holds samples"},
      {"another quantity on channel 1",
       [&](const Scratch& s) {
         store(s("odd"), "31.08.2022 12:00:00", {{1, "X", "nT", ones}});
       },
       "channel 1 is 'X' [nT] here but 'F' [nT] in an earlier dataset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    c.make(s);
    store(s("good"), "30.08.2022 12:00:00", {{1, "F", "nT", ones}});
    const Ran r = filter({s("odd"), s("good"), "--to", "minute", "-d", s("min")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::string reason = c.reason;
    for (std::size_t at; (at = reason.find('@')) != std::string::npos;)
      reason.replace(at, 1, s.root);
    EXPECT_EQ(r.err, "wextool: " + s("odd") + ": " + reason + "\n");
    EXPECT_EQ(samples(s("min/20220830")).size(), 1440u);
    EXPECT_FALSE(s.exists("min/20220829.wex"));
    EXPECT_FALSE(s.exists("min/20220831.wex"));
  }
}

// Samples i = 0, 1, ... from 11:00:00 and a fraction, the value i: at the
// mark 12:00 the minute is the index of the sample taken for 12:00:00.
TEST_F(Filter, AGridOffWholeSecondsTakesTheNearestSecond) {
  struct Case {
    const char* fraction;
    int shift;
  };
  for (const Case& c : {Case{".4", 0}, Case{".5", 1}, Case{".6", 1}, Case{".999999", 1}}) {
    SCOPED_TRACE(c.fraction);
    Scratch s;
    store(s("in"), std::string("30.08.2022 11:00:00") + c.fraction,
          {{1, "F", "nT", seconds(7200, [](int i) { return i; })}});
    const Ran r = filter({s("in"), "--to", "minute", "-d", s("min")});
    EXPECT_EQ(r.status, 0) << r.err;
    expectSample(samples(s("min/20220830"))[720], 3600 - c.shift, "12:00");
  }
}

TEST_F(Filter, ADayWithoutAValueIsWrittenAndTheReasonGiven) {
  std::set<int> gone;  // 7 minutes of every hour
  for (int m = 0; m < 1440; ++m)
    if (m % 60 < 7) gone.insert(m);
  struct Case {
    const char* name;
    const char* to;
    std::string start;
    std::vector<double> values;
    std::string reason;
  };
  const Case cases[] = {
      {"one sample in five", "minute", "30.08.2022 00:00:00",
       seconds(86400, [](int i) { return i % 5 ? U : 1.0; }),
       "no minute reached 90 % of the filter weight (17280 of 86400 seconds defined, one every "
       "5 s, as a 5-second instrument on a one-second grid gives)"},
      {"no sample", "minute", "30.08.2022 00:00:00", seconds(86400, [](int) { return U; }),
       "no one-second sample defined"},
      {"53 minutes an hour", "hour", "30.08.2022 00:00:00", hoursRamp(1, gone),
       "no hour had 54 of its 60 minutes (1272 of 1440 minutes defined)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    store(s("in"), c.start, {{1, "F", "nT", c.values}});
    const Ran r = filter({s("in"), "--to", c.to, "-d", s("out")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "wextool: " + s("out/20220830") +
                         ": no defined value on 2022-08-30: " + c.reason + "\n");
    const std::vector<double> got = samples(s("out/20220830"));
    EXPECT_EQ(got.size(), std::string(c.to) == "hour" ? 24u : 1440u);
    for (double v : got) ASSERT_TRUE(std::isnan(v)) << v;
  }
}

TEST_F(Filter, CommandLine) {
  Scratch s;
  store(s("in"), "30.08.2022 00:00:00", {{1, "F", "nT", seconds(100, [](int) { return 1.0; })}});
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // its first line
  };
  const Case cases[] = {
      {{}, 2, "wextool filter: no dataset given"},
      {{s("in")}, 2, "wextool filter: --to is needed"},
      {{s("in"), "--to", "week", "-d", s("d")},
       2,
       "wextool filter: --to takes minute, hour or day, not week"},
      {{s("in"), "--to=minute"}, 2, "wextool filter: -d DIR is needed"},
      {{s("in"), "--min", "1"}, 2, "wextool filter: unknown option --min"},
      {{s("in"), "--to", "minute", "-d", s("no/such")},
       1,
       "wextool: " + s("no/such") + ": cannot be made (No such file or directory)"},
      {{s("none"), "--to", "minute", "-d", s("d")},
       1,
       "wextool: " + s("none") + ": the description file " + s("none.wex") +
           " cannot be opened (No such file or directory)"},
  };
  for (const Case& c : cases) {
    const Ran r = filter(c.args);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
    EXPECT_EQ(r.out, "");
    if (c.status == 2) {
      EXPECT_NE(r.err.find("usage: wextool filter DATASET..."), std::string::npos);
    }
  }
  const Ran help = filter({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: wextool filter DATASET... --to minute|hour|day -d DIR\n", 0),
            0u);
  EXPECT_TRUE(s.exists("d")) << "made, though no dataset could be read";
}

TEST_F(Filter, NeverReplacesAnInput) {
  Scratch s;
  store(s("out/20220830"), "30.08.2022 00:00:00",
        {{1, "F", "nT", seconds(86400, [](int) { return 1.0; })}});
  const std::string description = s.get("out/20220830.wex"), data = s.get("out/20220830.1");
  for (const char* to : {"minute", "day"}) {
    const Ran r = filter({s("out/20220830"), "--to", to, "-d", s("out/")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "wextool: " + s("out/20220830") +
                         ": not written: it would replace an input's file\n");
    EXPECT_EQ(s.get("out/20220830.wex"), description);
    EXPECT_EQ(s.get("out/20220830.1"), data);
  }
}

// The bundled example, converted by magwex: every minute against the rule
// on the seconds read back, and the minutes, hours and days that the
// example's gaps leave.
TEST_F(Filter, BundledExample) {
  const std::string examples = EXAMPLES_DIR;
  mkdir("out");
  ASSERT_EQ(run({examples + "/gsm90", "out", examples + "/site.met"}).status, 0);
  const std::vector<std::string> days = {"20220829", "20220830", "20220831"};
  std::vector<std::string> inputs;
  for (const std::string& d : days) inputs.push_back(work + "out/" + d + ".wex");
  filterOk(inputs, "minute", "min");
  filterOk(inputs, "hour", "hour");
  std::vector<std::string> args = inputs;
  args.insert(args.end(), {"--to", "day", "-d", work + "day"});
  const Ran daily = filter(args);
  EXPECT_EQ(daily.status, 0);
  EXPECT_EQ(daily.err, "wextool: " + work +
                           "day/20220829: no defined value on 2022-08-30: fewer than 1296 "
                           "of the 1440 minutes defined (163)\n"
                           "wextool: " +
                           work +
                           "day/20220829: no defined value on 2022-08-31: fewer than 1296 "
                           "of the 1440 minutes defined (180)\n");

  // Every second of the three datasets by its time, the later midnight
  // sample of 30.08 being the same as the first of 31.08.
  std::map<long long, double> second;
  for (const std::string& d : days) {
    iwex in(work + "out/" + d);
    std::vector<double> v(in.length);
    ASSERT_EQ(in.read(1, 0, in.length, v.data()), 0);
    for (int i = 0; i < in.length; ++i)
      if (UNDEF::isValid(v[i])) second[in.Time(i).us / DT::usPerS] = v[i];
  }
  const int definedMinutes[] = {1439, 163, 180}, definedHours[] = {24, 2, 3};
  for (std::size_t d = 0; d < days.size(); ++d) {
    SCOPED_TRACE(days[d]);
    const std::vector<double> minutes = samples(work + "min/" + days[d]);
    ASSERT_EQ(minutes.size(), 1440u);
    const long long midnight = DT::date(days[d].substr(6, 2) + "." + days[d].substr(4, 2) + "." +
                                        days[d].substr(0, 4) + " 00:00:00")
                                   .us /
                               DT::usPerS;
    int defined = 0;
    for (int m = 0; m < 1440; ++m) {
      std::vector<double> x(filterTaps, U);
      for (int k = -45; k <= 45; ++k) {
        const auto it = second.find(midnight + 60 * m + k);
        if (it != second.end()) x[k + 45] = it->second;
      }
      expectSample(minutes[m], ruleMinute(x), "minute " + std::to_string(m));
      defined += !std::isnan(minutes[m]);
    }
    EXPECT_EQ(defined, definedMinutes[d]);
    const std::vector<double> hours = samples(work + "hour/" + days[d]);
    EXPECT_EQ(std::count_if(hours.begin(), hours.end(), [](double v) { return !std::isnan(v); }),
              definedHours[d]);
  }
  const std::vector<double> means = samples(work + "day/20220829");
  ASSERT_EQ(means.size(), 3u);
  EXPECT_FALSE(std::isnan(means[0]));
  EXPECT_TRUE(std::isnan(means[1]) && std::isnan(means[2]));
}

}  // namespace
