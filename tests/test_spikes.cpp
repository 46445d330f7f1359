// wextool spikes: the sliding Hampel identifier against a plain one that
// sorts every window anew, made-up days with known spikes and non-spikes,
// the cleaned copies read back through the dataset library, and the
// command's options.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "../wextool/commands.h"
#include "../wextool/spikes.h"
#include "scratch.h"

namespace {

using namespace wextool;

// Stands for an undefined sample. NaN compares unequal even to itself, so gaps are tested with
// std::isnan, and expected values have to be compared in other ways than by ==.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Takes its vector by value, so the caller's order survives the sort. An even count gives the mean
// of the middle two: 1, 2, 4, 9 gives 3. The vector must not be empty, or v[c / 2] reads outside
// it, and must hold no NaN, which std::sort cannot order.
double plainMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t c = v.size();
  return c % 2 ? v[c / 2] : (v[c / 2 - 1] + v[c / 2]) / 2;
}

// The rule as it reads: every window gathered and sorted anew.
std::vector<Spike> plainSpikes(const std::vector<double>& x, int n, const SpikeRule& rule,
                               int offset = 0) {
  std::vector<Spike> out;
  // Signed and 64 bits wide, so that i - n may go below zero near the start and i + n cannot
  // overflow for a large n.
  const long long count = static_cast<long long>(x.size());
  for (long long i = 0; i < count; ++i) {
    // An undefined sample is never a spike itself, and further down it is left out of its
    // neighbours' windows too.
    if (std::isnan(x[i])) continue;
    std::vector<double> w;
    // The window is cut at the ends of the data, not padded: with n = 30, sample 0 sees samples 0
    // to 30 and sample 1 sees 0 to 31.
    for (long long j = std::max(0LL, i - n); j <= std::min(count - 1, i + n); ++j)
      if (!std::isnan(x[j])) w.push_back(x[j]);
    // A whole window holds 2n + 1 samples, and n + 1 defined ones are enough. The first sample of
    // a series without gaps therefore just qualifies, and a single gap in its window leaves it
    // unjudged.
    if (static_cast<long long>(w.size()) < n + 1) continue;
    const double m = plainMedian(w);
    std::vector<double> d;
    for (const double v : w) d.push_back(std::fabs(v - m));
    // The larger of the two limits counts, and a deviation equal to it is no spike. On a flat line
    // the median deviation is 0, so min alone decides: with min 1, a hop of 1.2 is reported and
    // one of 0.8 is not.
    if (std::fabs(x[i] - m) > std::max(rule.min, rule.k * 1.4826 * plainMedian(d)))
      out.push_back({static_cast<int>(offset + i), x[i], m});
  }
  return out;
}

// Feeds the samples in order, gaps included, because a sample's index follows from its place in
// the sequence. The window of a sample reaches n samples past it, so the last ones can only be
// settled by finish; found is read after that.
std::vector<Spike> slidingSpikes(const std::vector<double>& x, int n, const SpikeRule& rule,
                                 int offset = 0) {
  SpikeFinder f(n, rule, offset, static_cast<long long>(x.size()));
  for (const double v : x) f.push(v);
  f.finish();
  return f.found;
}

std::string text(const std::vector<Spike>& spikes) {
  std::ostringstream s;
  // Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
  // values, and a failed comparison prints both lists readably.
  s.precision(17);
  for (const Spike& p : spikes) s << p.index << " " << p.value << " " << p.median << "\n";
  return s.str();
}

// Drops value and median, for tests that know where the spikes are but not the exact median.
std::vector<int> indices(const std::vector<Spike>& spikes) {
  std::vector<int> out;
  for (const Spike& s : spikes) out.push_back(s.index);
  return out;
}

// Samples of every shape the rule has to handle: noise, ties, constant runs,
// gaps of every length, infinite values, outliers of both signs.
std::vector<double> shapedSamples(std::mt19937& g, int count) {
  std::uniform_int_distribution<int> shape(0, 5), pick(0, 99);
  std::normal_distribution<double> noise(0, 1);
  // One shape is drawn for the whole series, while r below is drawn anew for each sample and
  // decides on outliers and gaps.
  const int kind = shape(g);
  std::vector<double> x(static_cast<std::size_t>(count));
  double level = 48000;
  for (double& v : x) {
    const int r = pick(g);
    // Kind 5 alone moves the level, as a random walk that carries over from sample to sample; the
    // other kinds stay around 48000.
    level += kind == 5 ? noise(g) * 3 : 0;
    if (kind == 0) v = level + noise(g);              // noise
    if (kind == 1) v = level + std::round(noise(g));  // many ties
    if (kind == 2) v = level;                         // constant: MAD 0
    if (kind == 3) v = level + (r % 3) * 0.25;        // three values
    if (kind >= 4) v = level + noise(g) * 0.1;        // quiet, or drifting
    // About 4 samples in 100 are moved, upwards for r = 1 and 3, downwards for r = 0 and 2. This
    // comes after the shape is set, since the assignments above would overwrite it.
    if (r < 4) v += (r % 2 ? 25 : -25);               // outliers
    if (r == 4 && kind == 3) v = -std::numeric_limits<double>::infinity();
    // Comes last so that a gap replaces whatever the sample held; about 5 in 100 are lost this
    // way.
    if (r >= 95) v = nan;  // gaps
  }
  // A long gap somewhere.
  if (count > 10 && pick(g) < 50) {
    // The gap is 0 to 39 samples long and is cut at the end of the series. At 31 or more it can
    // leave a half window of n = 30 without one defined sample.
    const int a = std::uniform_int_distribution<int>(0, count - 1)(g);
    std::fill(x.begin() + a, x.begin() + std::min(count, a + pick(g) % 40), nan);
  }
  return x;
}

// Runs random operations on the window and on a plain vector side by side, and after each step
// compares size, median and MAD with values sorted afresh. The seed is fixed, so a failing step
// can be repeated.
TEST(SortedWindow, MedianAndMadEqualThoseOfTheSortedValues) {
  std::mt19937 g(7);
  std::uniform_int_distribution<int> op(0, 2), value(0, 20);
  SortedWindow w(64);
  std::vector<double> held;
  for (int step = 0; step < 20000; ++step) {
    // 21 possible values from 0 to 10 in steps of a half. Their medians and deviations are exact
    // in binary, which lets the checks below demand equality instead of a tolerance.
    const double x = value(g) * 0.5;  // many ties
    // An empty window can only be added to, and above 40 values only removal or replacement is
    // drawn. The count thus never passes 41 and stays below the 64 given to the constructor.
    const int o = held.empty() ? 0 : held.size() > 40 ? 1 + op(g) % 2 : op(g);
    if (o == 0) {
      w.add(x);
      held.push_back(x);
    } else {
      // The value to drop is taken from held, so it is known to be in the window. Among ties it
      // does not matter which one goes, as the window is addressed by value and not by position.
      const std::size_t k = std::uniform_int_distribution<std::size_t>(0, held.size() - 1)(g);
      if (o == 1) {
        w.remove(held[k]);
        held.erase(held.begin() + static_cast<long>(k));
      } else {
        w.replace(held[k], x);
        held[k] = x;
      }
    }
    // Compared before the empty case is skipped, because plainMedian cannot take an empty vector.
    ASSERT_EQ(w.size(), held.size());
    if (held.empty()) continue;
    const double m = plainMedian(held);
    std::vector<double> d;
    for (const double v : held) d.push_back(std::fabs(v - m));
    ASSERT_EQ(w.median(), m) << "step " << step;
    ASSERT_EQ(w.mad(m), plainMedian(d)) << "step " << step << ", " << held.size() << " held";
  }
}

TEST(SpikeFinder, EqualsThePlainRuleOnEveryShape) {
  std::mt19937 g(19);
  const SpikeRule rules[] = {{30, 5, 1.0}, {1, 3, 0.5}, {2, 2, 0.01}, {7, 1, 5}};
  // The lengths lie around the sizes where the window changes its behaviour: a whole window is 3,
  // 5, 15 or 61 samples for n = 1, 2, 7 and 30, and n + 1 is 2, 3, 8 or 31. Length 0 checks finish
  // without a push.
  const int lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 61, 62, 63, 200, 1000};
  for (const SpikeRule& rule : rules) {
    const int n = halfWidth(rule.window, DT::usPerS);
    for (const int count : lengths) {
      for (int trial = 0; trial < 12; ++trial) {
        const std::vector<double> x = shapedSamples(g, count);
        // The offset of 100 shows that reported indices count from the dataset's start and not
        // from the first sample pushed.
        ASSERT_EQ(text(slidingSpikes(x, n, rule, 100)), text(plainSpikes(x, n, rule, 100)))
            << "n " << n << ", " << count << " samples, trial " << trial;
      }
    }
  }
}

TEST(SpikeFinder, HalfWidthIsTheWindowInSamplesRoundedAtLeastOne) {
  struct Case {
    double window;
    long long samplingUs;
    int n;
  };
  // 2.5 steps round up to 3 and 2.4 down to 2. A window of 30 s at one sample a minute is half a
  // step and still gives 1. The huge window is capped at INT_MAX - 1, so that n + 1 still fits an
  // int.
  const Case cases[] = {{30, DT::usPerS, 30},
                        {30, 60 * DT::usPerS, 1},
                        {0.5, DT::usPerS, 1},
                        {2.5, DT::usPerS, 3},
                        {2.4, DT::usPerS, 2},
                        {1, DT::usPerMs * 100, 10},
                        {1e300, DT::usPerS, INT_MAX - 1}};
  for (const Case& c : cases) EXPECT_EQ(halfWidth(c.window, c.samplingUs), c.n) << c.window << " s";
}

// ---- Made-up days ----------------------------------------------------------------

// A quiet field: 48000 nT with a small, fixed ripple of a tenth of a nT.
double quiet(int i) { return 48000 + 0.1 * std::sin(i * 0.7) + 0.05 * std::cos(i * 1.9); }

// One made-up series at one sample per second: value is called with each index from 0 to count -
// 1, and spikes lists the expected indices in ascending order.
struct Day {
  const char* what;
  int count;
  std::function<double(int)> value;  // NaN where undefined
  std::vector<int> spikes;
};

constexpr double pi = 3.14159265358979;

// The cases pair disturbances that must be found with natural changes that must be kept. A wave
// passes because it widens the MAD of its own window and so raises the limit; a lone outlier
// hardly moves the MAD.
std::vector<Day> days() {
  return {
      {"quiet, nothing off", 3600, quiet, {}},
      {"one sample 20 nT off", 3600, [](int i) { return quiet(i) + (i == 1800 ? 20 : 0); }, {1800}},
      {"one sample 20 nT below",
       3600,
       [](int i) { return quiet(i) - (i == 1800 ? 20 : 0); },
       {1800}},
      {"a run of two",
       3600,
       [](int i) { return quiet(i) + (i == 900 || i == 901 ? 20 : 0); },
       {900, 901}},
      {"a run of three",
       3600,
       [](int i) { return quiet(i) + (i >= 900 && i <= 902 ? 15 : 0); },
       {900, 901, 902}},
      {"sudden commencement: 40 nT in a minute",
       3600,
       [](int i) {
         // The ramp is continuous, 0 at sample 1800 and 40 at 1860. Where values only rise, the
         // middle sample of a whole window is its median, so apart from the ripple the deviation
         // is near 0 however steep the rise.
         return quiet(i) + (i < 1800 ? 0 : i > 1860 ? 40 : (i - 1800) * 40.0 / 60);
       },
       {}},
      {"sudden commencement: 30 nT in ten seconds",
       3600,
       [](int i) {
         // Steeper, 3 nT per sample up to 30 at sample 1810, but still rising throughout, so the
         // middle sample stays close to the median.
         return quiet(i) + (i < 1800 ? 0 : i > 1810 ? 30 : (i - 1800) * 3.0);
       },
       {}},
      {"pulsation: 4 nT, period 40 s",
       3600,
       [](int i) { return quiet(i) + 4 * std::sin(2 * pi * i / 40); },
       {}},
      {"pulsation: 3 nT, period 20 s",
       3600,
       [](int i) { return quiet(i) + 3 * std::sin(2 * pi * i / 20); },
       {}},
      {"step of 10 nT", 3600, [](int i) { return quiet(i) + (i >= 1800 ? 10 : 0); }, {}},
      {"spike at both ends",
       600,
       [](int i) { return quiet(i) + (i == 0 || i == 599 ? 20 : 0); },
       {0, 599}},
      {"spike beside a gap",
       600,
       [](int i) { return i >= 301 && i < 320 ? nan : quiet(i) + (i == 300 ? 20 : 0); },
       {300}},
      {"spike behind a gap at the start",
       600,
       [](int i) { return i < 10 ? nan : quiet(i) + (i == 10 ? 20 : 0); },
       {10}},
      // Window 0 .. 31 at sample 1: 32 samples, the median the mean of two.
      {"spike at an even-sized window at the start",
       600,
       [](int i) { return quiet(i) + (i == 1 ? 20 : 0); },
       {1}},
      {"too few samples around: a gap of 40 on each side",
       600,
       [](int i) {
         // Sample 300 sees 270 to 330, where only it is defined: 1 value against the 31 needed, so
         // even 20 nT off it is not judged. Samples 259 and 341 at the outer edges still have
         // exactly 31.
         return (i >= 260 && i < 300) || (i > 300 && i <= 340) ? nan : i == 300 ? 48020 : quiet(i);
       },
       {}},
      {"fewer samples than n + 1", 30, [](int i) { return quiet(i) + (i == 15 ? 20 : 0); }, {}},
      {"a 0.8 nT hop stays under min",
       3600,
       [](int i) { return 48000 + (i == 1000 ? 0.8 : 0); },
       {}},
      {"a 1.2 nT hop on a flat line",
       3600,
       [](int i) { return 48000 + (i == 1000 ? 1.2 : 0); },
       {1000}},
  };
}

// The samples of a day.
std::vector<double> samples(const Day& d) {
  std::vector<double> x(static_cast<std::size_t>(d.count));
  for (int i = 0; i < d.count; ++i) x[i] = d.value(i);
  return x;
}

// Compares the complete index lists, so a missed spike and a false alarm both fail. The default
// rule at one sample per second gives n = 30.
TEST(SpikeFinder, FindsIsolatedOutliersAndKeepsTheField) {
  const SpikeRule rule;
  for (const Day& d : days()) {
    const std::vector<double> x = samples(d);
    EXPECT_EQ(indices(slidingSpikes(x, halfWidth(rule.window, DT::usPerS), rule)), d.spikes)
        << d.what;
  }
}

// ---- Datasets ---------------------------------------------------------------------

// A channel of a made-up dataset: code, calibration and samples from its
// offset on.
struct MadeUpChannel {
  int code;
  double scale, sensitivity, base;
  std::vector<double> values;
  // The members with defaults stand last, so that brace lists may leave them out. The offset is
  // the dataset index of values[0].
  int offset = 0;
  std::string name = "F";
};

// Midnight, so at one sample per second an index reads directly as a time: sample 100 is 00:01:40.
const char* const dayStart = "30.08.2022 00:00:00";

void writeDataset(const std::string& path, const std::vector<MadeUpChannel>& channels,
                  long long samplingUs = DT::usPerS) {
  std::filesystem::create_directories(common_errors::strpath(path));
  wex w;
  w.create(path);
  int length = 0;
  for (const MadeUpChannel& s : channels)
    length = std::max(length, s.offset + int(s.values.size()));
  // The dataset reaches to the end of the channel that ends last, offset included.
  w.Date(DT::date(dayStart))->Sampling(DT::time(samplingUs))->Length(length)->Comment("made up");
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const MadeUpChannel& s = channels[i];
    chan* c = w.add(int(i) + 1, s.code, s.offset);
    c->Name(s.name)->Unit("nT");
    // The calibration is in place before the samples are written, so that stored values and
    // description go by the same one.
    c->scale = s.scale;
    c->sensitivity = s.sensitivity;
    c->base = s.base;
    w.write(int(i) + 1, int(s.values.size()), s.values.data());
  }
  // A write may report success although its samples are lost later, so the close is what gets
  // checked. ASSERT_TRUE leaves only this helper; the calling test goes on after a failure.
  ASSERT_TRUE(w.close(0)) << path;
}

struct Outcome {
  int status;
  std::string out, err;
};

// Runs the command in this process with string streams for its output. The tests below expect
// status 0 for success, 1 when a dataset or its copy failed, and 2 for wrong usage.
Outcome spikes(const Args& args) {
  std::ostringstream out, err;
  const int status = spikesCommand(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(SpikesCommand, ListsTheSpikesOfEveryChannelInTimeOrder) {
  Scratch dir("spikes");
  std::vector<double> f(600), u(600);
  for (int i = 0; i < 600; ++i) {
    // Values that an f4 sample holds, each written with two decimals.
    f[i] = static_cast<float>(std::round(quiet(i) * 100) / 100 + (i == 100   ? 20.5
                                                                  : i == 400 ? -30
                                                                             : 0));
    // At sample 250 the pattern gives 0.01, so the spike is 48000 + 0.01 + 12.34 = 48012.35 over a
    // median of 48000.01.
    u[i] = 48000 + (i % 3) * 0.01 + (i == 250 ? 12.34 : 0);
  }
  // A gap right beside the spike leaves 60 of 61 values in its window, so the expected median is
  // the mean of two.
  f[101] = nan;
  writeDataset(dir("d"), {{chan::f4, 1, 1, 0, f}, {chan::u3, 0.01, 1, 48000, u, 0, "Z"}});
  const Outcome r = spikes({dir("d")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const double m100 = plainSpikes(f, 30, SpikeRule())[0].median;
  char b[200];
  std::snprintf(b, sizeof b, "2022-08-30T00:01:40.000Z F %.2f %.2f %.2f\n", f[100], m100,
                f[100] - m100);
  const std::vector<Spike> fs = plainSpikes(f, 30, SpikeRule());
  // Stops the test unless both spikes are there, since fs[1] is read next.
  ASSERT_EQ(indices(fs), (std::vector<int>{100, 400}));
  std::string expected = b;
  std::snprintf(b, sizeof b, "2022-08-30T00:06:40.000Z F %.2f %.2f %.2f\n", f[400], fs[1].median,
                f[400] - fs[1].median);
  expected += b;
  // Channels are listed one after the other: Z at 00:04:10 follows F at 00:06:40, so the time
  // order holds within a channel only.
  expected += "2022-08-30T00:04:10.000Z Z 48012.35 48000.01 12.34\n";
  EXPECT_EQ(r.out, expected);
}

TEST(SpikesCommand, ShowsTheDecimalsThatTheChannelResolves) {
  struct Case {
    int code;
    double scale, base, level, spike;
    const char* line;  // behind the time
  };
  // Two decimals are the least shown, even for a step of 0.5. The first two rows differ only in
  // the spike: 48020.125 needs three decimals, while 48020.1, held as the nearest float
  // 48020.1015625, is shown with two.
  const Case cases[] = {
      {chan::f4, 1, 0, 48000, 48020.125, "F 48020.125 48000.000 20.125"},
      {chan::f4, 1, 0, 48000, 48020.1, "F 48020.10 48000.00 20.10"},
      {chan::f4, 1, 0, 0.001, 20.5, "F 20.50 0.00 20.50"},
      {chan::u2, 0.001, 0, 0, 20.123, "F 20.123 0.000 20.123"},
      {chan::u2, 0.5, 0, 0, 20.5, "F 20.50 0.00 20.50"},
      {chan::u4, 1e-6, 48000, 48000, 48020.000001, "F 48020.000001 48000.000000 20.000001"},
  };
  for (const Case& c : cases) {
    Scratch dir("decimals");
    // On a flat line the MAD is 0, so min alone makes sample 50 a spike, and the median printed is
    // the level itself.
    std::vector<double> x(100, c.level);
    x[50] = c.spike;
    writeDataset(dir("d"), {{c.code, c.scale, 1, c.base, x}});
    const Outcome r = spikes({dir("d")});
    EXPECT_EQ(r.out, std::string("2022-08-30T00:00:50.000Z ") + c.line + "\n") << c.line;
  }
}

TEST(SpikesCommand, NamesTheDatasetsWhenThereAreSeveralAndGoesOnPastAnUnreadableOne) {
  Scratch dir("several");
  std::vector<double> x(100, 48000);
  x[10] = 48030;
  writeDataset(dir("a"), {{chan::f4, 1, 1, 0, x}});
  writeDataset(dir("b"), {{chan::f4, 1, 1, 0, x}});
  dir.put("b.1", std::string(40, '\0'));  // shorter than its 400 bytes
  // Opening a named pipe for reading waits for a writer, and none comes here, so the command has
  // to recognise the pipe beforehand or the test would hang.
  ASSERT_EQ(mkfifo(dir("p.wex").c_str(), 0644), 0);
  // The same dataset is given as a and as a.wex; each line of output must repeat the name as it
  // was given. The bad ones stand in between, to show that the run goes on past them.
  const Outcome r = spikes({dir("a"), dir("b"), dir("c"), dir("p"), dir("a.wex")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, dir("a") + " 2022-08-30T00:00:10.000Z F 48030.00 48000.00 30.00\n" +
                       dir("a.wex") + " 2022-08-30T00:00:10.000Z F 48030.00 48000.00 30.00\n");
  EXPECT_EQ(r.err, "wextool: " + dir("b") + ": data file " + dir("b.1") +
                       " has 40 bytes, the description says 400 bytes (100 samples of 4 "
                       "bytes)\n" +
                       "wextool: " + dir("c") + ": the description file " + dir("c.wex") +
                       " cannot be opened (No such file or directory)\n" + "wextool: " + dir("p") +
                       ": the description file " + dir("p.wex") +
                       " is a named pipe, not a regular file\n");
}

// The bytes of a file.
std::string bytesOf(const Scratch& dir, const std::string& name) { return dir.get(name); }

// Puts the 4 bytes of the float bits at sample i of the data file name.
void patchF4(const Scratch& dir, const std::string& name, int i, std::uint32_t bits) {
  std::string b = dir.get(name);
  // Copies the bits as they are, without passing through a floating-point value that could alter a
  // NaN. The index counts stored samples, not dataset samples, and must lie within the file.
  std::memcpy(&b[static_cast<std::size_t>(i) * 4], &bits, 4);
  dir.put(name, b);
}

TEST(CleanedCopy, ChangesTheSpikesAloneBitForBitOnEveryCode) {
  Scratch dir("clean");
  const int count = 400;
  std::vector<MadeUpChannel> channels = {
      {chan::u2, 0.1, 1, 48000, {}},
      {chan::u3, 0.01, 3, 12345.6, {}},  // odd calibrations, stored as the writer rounds them
      {chan::u4, 1e-7, 1, -5, {}},
      {chan::f4, 1, 1, 0, {}},
      {chan::f4, 0.3, 7, 48000.1, {}, 20},
      {chan::f4, 1e-3, 1, 1e7, {}},  // a decoded value encodes to another float now and then
  };
  for (std::size_t c = 0; c < channels.size(); ++c) {
    for (int i = 0; i < count; ++i) {
      // Outliers fall on samples 50, 147, 244 and 341, gaps on 7, 68, 129 and so on. They never
      // coincide, so no outlier is lost in a gap.
      const double v = channels[c].base + std::sin(i * 0.3) + (i % 97 == 50 ? 25 : 0);
      channels[c].values.push_back(i % 61 == 7 ? nan : v);
    }
  }
  writeDataset(dir("in/d"), channels);
  // Floats that no value written through the library stores: above the largest
  // valid one, a NaN with a payload, minus zero, infinity.
  patchF4(dir, "in/d.4", 3, 0x7EB424CEu);  // 1.2e38
  // Decoding and encoding again need not give such bits back, so they show whether the copy passes
  // untouched samples through as bytes. The patches must precede the snapshot in before, which is
  // compared with the input after the run.
  patchF4(dir, "in/d.4", 5, 0x7FC00001u);
  patchF4(dir, "in/d.4", 6, 0x80000000u);
  patchF4(dir, "in/d.4", 8, 0xFF800000u);
  std::vector<std::string> files = {"d.wex", "d.1", "d.2", "d.3", "d.4", "d.5", "d.6"};
  std::vector<std::string> before;
  for (const std::string& f : files) before.push_back(bytesOf(dir, "in/" + f));

  const Outcome r = spikes({dir("in/d"), "-d", dir("clean")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (std::size_t f = 0; f < files.size(); ++f)
    EXPECT_EQ(bytesOf(dir, "in/" + files[f]), before[f]) << "the input " << files[f] << " changed";

  iwex in(dir("in/d")), copy(dir("clean/d"));
  ASSERT_EQ(copy.Status(), iwex::ok);
  ASSERT_EQ(copy.Channels(), in.Channels());
  EXPECT_NE(copy.comment.find("made up; spikes removed by wextool spikes"), std::string::npos)
      << copy.comment;
  EXPECT_NE(copy.comment.find("window 30 s, k 5, min 1"), std::string::npos) << copy.comment;
  EXPECT_EQ(copy.date.us, in.date.us);
  EXPECT_EQ(copy.sampling.us, in.sampling.us);
  EXPECT_EQ(copy.site, in.site);
  int removed = 0;
  for (int c = 0; c < in.Channels(); ++c) {
    const chan &a = *in.chans[c], &b = *copy.chans[c];
    EXPECT_EQ(b.code, a.code);
    EXPECT_EQ(b.offset, a.offset);
    EXPECT_EQ(b.length, a.length);
    EXPECT_EQ(b.scale, a.scale);
    EXPECT_EQ(b.sensitivity, a.sensitivity);
    EXPECT_EQ(b.base, a.base);
    EXPECT_EQ(b.name, a.name);
    // 420 places hold the channel with offset 20 as well as those with offset 0. The range read is
    // wider than any one channel, and a result below 0 is accepted.
    std::vector<double> x(count + 20);
    ASSERT_LE(in.chans[c]->read(0, count + 20, x.data()), 0);
    // Keeps the channel's own samples, Length() being its end and not its count: 20 to 419 for the
    // fifth. The rule is applied to values read back, because the stored ones were rounded when
    // written.
    const std::vector<double> stored(x.begin() + a.offset, x.begin() + a.Length());
    std::vector<int> expected = indices(plainSpikes(stored, 30, SpikeRule(), a.offset));
    EXPECT_FALSE(expected.empty()) << "channel " << c + 1;
    // Byte for byte: the sentinel at each spike, every other sample as it was.
    const std::string from = bytesOf(dir, "in/d." + std::to_string(c + 1));
    const std::string to = bytesOf(dir, "clean/d." + std::to_string(c + 1));
    ASSERT_EQ(to.size(), from.size());
    const int size = chan::lSize[a.code];
    // The integer codes mark an undefined sample with all bits set in each of their bytes; f4 has
    // a pattern of its own, set in the next line.
    std::string sentinel(static_cast<std::size_t>(size), '\xFF');
    if (a.code == chan::f4) sentinel = "\x99\x76\x16\x7F";
    for (int i = 0; i < a.length; ++i) {
      // expected holds dataset indices while i counts stored samples: in the channel with offset
      // 20, stored sample 50 is dataset sample 70.
      const bool spike = std::count(expected.begin(), expected.end(), a.offset + i) > 0;
      const std::string got = to.substr(static_cast<std::size_t>(i) * size, size);
      EXPECT_EQ(got, spike ? sentinel : from.substr(static_cast<std::size_t>(i) * size, size))
          << "channel " << c + 1 << " sample " << a.offset + i;
      removed += spike;
    }
  }
  // One line is listed for each sample removed, so listing and copy agree in number.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), removed);
}

TEST(CleanedCopy, IsRefusedWhereItWouldNotBeFaithfulOrWouldReplaceAFile) {
  Scratch dir("refused");
  std::vector<double> x(100, 48000);
  x[10] = 48030;
  writeDataset(dir("in/d"), {{chan::u2, 0.01, 1, 48000, x}});
  // Kept to prove that the refused run leaves the input as it was, and used again below for the
  // description altered by hand.
  const std::string description = bytesOf(dir, "in/d.wex"), samples = bytesOf(dir, "in/d.1");

  // Into the dataset's own directory.
  Outcome r = spikes({dir("in/d"), "-d", dir("in")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("would replace the dataset's own file"), std::string::npos) << r.err;
  EXPECT_EQ(bytesOf(dir, "in/d.wex"), description);
  EXPECT_EQ(bytesOf(dir, "in/d.1"), samples);

  // Two datasets of one name into one directory: the second is refused.
  writeDataset(dir("other/d"), {{chan::u2, 0.01, 1, 48000, x}});
  // Both datasets would become clean/d. The first copy is made and stays; only the second is
  // refused.
  r = spikes({dir("in/d"), dir("other/d"), "-d", dir("clean")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "wextool: " + dir("other/d") + ": its cleaned copy " + dir("clean") +
                       "/d.wex would replace the copy of another dataset\n");
  EXPECT_TRUE(dir.exists("clean/d.wex"));

  // A calibration written by hand with more digits than the description's
  // writer keeps: no copy rather than one that means other values.
  std::string precise = description;
  const std::size_t at = precise.find("base{48000}");
  ASSERT_NE(at, std::string::npos);
  // 11 is the length of base{48000}, the text replaced. The assertion before it makes sure that
  // the text was found.
  precise.replace(at, 11, "base{48000.0123456}");
  std::filesystem::create_directory(dir("hand"));
  dir.put("hand/d.wex", precise);
  dir.put("hand/d.1", samples);
  r = spikes({dir("hand/d"), "-d", dir("clean2")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("would not keep its calibration"), std::string::npos) << r.err;
  // The directory has been made by the time the copy is refused, but neither a description nor a
  // data file may be left in it.
  EXPECT_TRUE(dir.exists("clean2"));
  EXPECT_FALSE(dir.exists("clean2/d.wex"));
  EXPECT_FALSE(dir.exists("clean2/d.1"));
}

TEST(SpikesCommand, RefusesOptionsOutOfRange) {
  Scratch dir("options");
  writeDataset(dir("d"), {{chan::f4, 1, 1, 0, std::vector<double>(10, 1.0)}});
  writeDataset(dir("m"), {{chan::f4, 1, 1, 0, std::vector<double>(10, 1.0)}}, 60 * DT::usPerS);
  struct Case {
    Args args;
    std::string error;  // the first line on stderr
  };
  // Text behind a number, inf and nan are refused like zero and negative numbers. An empty value
  // after --min= is a bad number, whereas --min at the end is a missing value; the messages
  // differ.
  const Case cases[] = {
      {{dir("d"), "--window", "0"}, "--window needs a positive number, not 0"},
      {{dir("d"), "--window", "-30"}, "--window needs a positive number, not -30"},
      {{dir("d"), "--window", "30s"}, "--window needs a positive number, not 30s"},
      {{dir("d"), "--window", "inf"}, "--window needs a positive number, not inf"},
      {{dir("d"), "--window", "0.5"},
       "--window 0.5 is shorter than the sampling step of " + dir("d")},
      {{dir("d"), dir("m")}, "--window 30 is shorter than the sampling step of " + dir("m")},
      {{dir("d"), "--k", "0"}, "--k needs a positive number, not 0"},
      {{dir("d"), "--k", "nan"}, "--k needs a positive number, not nan"},
      {{dir("d"), "--min", "-1"}, "--min needs a positive number, not -1"},
      {{dir("d"), "--min="}, "--min needs a positive number, not "},
      {{dir("d"), "--min"}, "option --min needs a value"},
      {{dir("d"), "--max", "1"}, "unknown option --max"},
      {{dir("d"), "-d", ""}, "-d needs a directory"},
      {{}, "no dataset given"},
  };
  for (const Case& c : cases) {
    const Outcome r = spikes(c.args);
    EXPECT_EQ(r.status, 2) << c.error;
    // Only the first line is compared, as the usage text follows it.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "wextool spikes: " + c.error);
    EXPECT_NE(r.err.find("usage: wextool spikes DATASET..."), std::string::npos) << c.error;
    EXPECT_EQ(r.out, "") << c.error;
  }
  // A longer window admits the minute dataset; a directory whose parent is
  // missing is not made.
  EXPECT_EQ(spikes({dir("m"), "--window", "60"}).status, 0);
  // A directory that cannot be made is a failure of the run, status 1, and not a wrong option,
  // status 2.
  const Outcome r = spikes({dir("d"), "-d", dir("no/such")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot be made"), std::string::npos) << r.err;
}

}  // namespace
