// Reading samples back: every code decoded by the inverse of its encoder,
// undefined samples as NaN, and data files that do not match their
// description.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../dataset/wex.h"
#include "scratch.h"

namespace {

// Writes values to channel 1 of a new dataset with the given code and
// calibration and closes it.
void store(const std::string& path, int code, double scale, double base,
           const std::vector<double>& values, int offset = 0) {
  wex w;
  w.create(path);
  // The dataset length covers the unused indices before the offset as well as the values, so the
  // channel's run ends exactly at the end of the dataset.
  w.Date(DT::date("30.08.2022 21:00:00.25"))->Length(offset + static_cast<int>(values.size()));
  chan* c = w.add(1, code, offset);
  // Calibration is set before the write, since the values are converted to stored numbers as
  // (value - base) / scale.
  c->scale = scale;
  c->base = base;
  // A failed assertion here leaves only this helper; the calling test goes on and fails again when
  // it loads the dataset.
  ASSERT_EQ(w.write(1, static_cast<int>(values.size()), values.data()), 0);
}

std::vector<double> load(const std::string& path, int from, int n, int expected = 0) {
  iwex r(path);
  EXPECT_EQ(r.Status(), 0) << path;
  // The -1 fill makes a value that read() did not touch stand out from a NaN that it stored.
  std::vector<double> v(n, -1);
  EXPECT_EQ(r.read(1, from, n, v.data()), expected) << path;
  return v;
}

// Stored numbers are value minus base, divided by scale, and reading reverses that. A value whose
// stored number does not fit its code comes back as NaN, just like one that was undefined from the
// start.
TEST(ReadSamples, EveryCodeRoundTripsWithinItsStepAndSentinelsGiveNaN) {
  struct Case {
    const char* name;
    int code;
    double scale, base;
    std::vector<double> values;
    std::vector<std::size_t> undefined;  // values stored as the sentinel
    double tolerance;                    // half the quantisation step; 0 for f4
  };
  const double U = UNDEF::undef();
  // With scale 0.5 and base 48000, the value 47990.26 becomes -19.48, is stored as -19 and reads
  // back as 47990.5, which is 0.24 off and within the half step of 0.25. For u2, 32767.4 still
  // fits but 32767.5 does not. In f4, 1e38 would fit a float, yet it is treated as undefined.
  const Case cases[] = {
      {"u2", 0, 1, 0, {0, 1, -0.4, 32767.4, -32767.5, U, 32767.5}, {5, 6}, 0.5},
      {"u2 calibrated", 0, 0.5, 48000, {48010.2, 48000, 47990.26, U}, {3}, 0.25},
      {"u3", 1, 0.01, 48000, {48983.48, 40000.01, U, 56000}, {2}, 0.005},
      {"u4", 2, 0.001, 0, {-1, 48983.481, 2e6, U}, {3}, 0.0005},
      {"f4", 3, 1, 0, {1.5, 48983.48, -1e30, U, 1e38}, {3, 4}, 0},
      {"f4 calibrated", 3, 2, 100, {1000, 48983.48, U}, {2}, 0},
  };
  for (const Case& c : cases) {
    Scratch s;
    store(s("d"), c.code, c.scale, c.base, c.values);
    const std::vector<double> got = load(s("d"), 0, static_cast<int>(c.values.size()));
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      const double x = c.values[i];
      const bool undefined =
          std::find(c.undefined.begin(), c.undefined.end(), i) != c.undefined.end();
      if (undefined) {
        EXPECT_TRUE(std::isnan(got[i])) << c.name << " value " << i;
      } else if (c.code == 3) {
        // The cast repeats the loss of precision from storing a float, so the result can be
        // compared exactly.
        const double stored = static_cast<float>((x - c.base) / c.scale);
        EXPECT_EQ(got[i], stored * c.scale + c.base) << c.name << " value " << i;
      } else {
        // The small extra covers rounding in the double arithmetic where a value lies right on the
        // half step, as -32767.5 does.
        EXPECT_NEAR(got[i], x, c.tolerance + 1e-9) << c.name << " value " << i;
      }
    }
  }
}

TEST(ReadSamples, IndicesOutsideTheStoredRunGiveNaN) {
  Scratch s;
  // With offset 2 the three values have indices 2 to 4. The load below starts at -1, so v[i] holds
  // index i - 1: v[3] is index 2 and v[6] is index 5, the first one past the end.
  store(s("d"), 3, 1, 0, {10, 11, 12}, 2);
  const std::vector<double> v = load(s("d"), -1, 7);
  EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[1]) && std::isnan(v[2])) << "before offset";
  EXPECT_EQ(v[3], 10);
  EXPECT_EQ(v[5], 12);
  EXPECT_TRUE(std::isnan(v[6])) << "past the end";
}

// Each value equals its own index, so a wrong start or a slip inside a long read shows directly.
// The last index read is 17000 + 20000 - 1 = 36999.
TEST(ReadSamples, ARunInsideTheFileStartsAtItsIndex) {
  Scratch s;
  std::vector<double> values(40000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  store(s("d"), 1, 1, 0, values);
  const std::vector<double> v = load(s("d"), 17000, 20000);
  EXPECT_EQ(v.front(), 17000);
  EXPECT_EQ(v.back(), 36999);
}

TEST(ReadSamples, NoValuesReadsNothingAndOpensNothing) {
  Scratch s;
  store(s("d"), 3, 1, 0, {1});
  iwex r(s("d"));
  // A null buffer is fine for a count of zero. The -8 is the untouched status of the channel, and
  // the size of -1 says that the data file was never opened.
  EXPECT_EQ(r.read(1, 0, 0, nullptr), -8) << "the channel status, as after a write of nothing";
  EXPECT_EQ(r.chans[0]->Status(), -8);
  EXPECT_EQ(r.chans[0]->Bytes(), -1);
}

TEST(ReadSamples, ShortDataFileFailsWith26AndTellsItsSize) {
  Scratch s;
  store(s("d"), 3, 1, 0, {1, 2, 3});
  // Three f4 samples take 12 bytes, so cutting the file to 10 damages only the last one.
  std::filesystem::resize_file(s("d.1"), 10);
  iwex r(s("d"));
  std::vector<double> v(3, 0);
  EXPECT_EQ(r.read(1, 0, 3, v.data()), 26);
  EXPECT_EQ(r.Status(), 26);
  EXPECT_EQ(r.chans[0]->Bytes(), 10);
  // The whole run is NaN, including the first value, whose bytes are still intact. A caller never
  // gets part of a damaged run.
  EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[2]));
  EXPECT_EQ(r.read(1, 0, 3, v.data()), 26) << "a failed dataset reads nothing more";
}

TEST(ReadSamples, LongerDataFileReadsAndTellsItsSize) {
  Scratch s;
  store(s("d"), 0, 1, 0, {1, 2});
  // Two u2 values take 4 bytes, and the two added ones would make a third sample if the file size
  // decided the length. The description decides, so index 2 reads as NaN without an error.
  s.put("d.1", s.get("d.1") + "xy");
  iwex r(s("d"));
  std::vector<double> v(3);
  EXPECT_EQ(r.read(1, 0, 3, v.data()), 0);
  EXPECT_EQ(r.chans[0]->Bytes(), 6);
  EXPECT_EQ(v[1], 2);
  EXPECT_TRUE(std::isnan(v[2])) << "bytes behind the described length are not samples";
}

TEST(ReadSamples, MissingDataFileFailsWith9) {
  Scratch s;
  store(s("d"), 3, 1, 0, {1});
  std::filesystem::remove(s("d.1"));
  iwex r(s("d"));
  double v = 0;
  // Opening the dataset needs only the description; the missing data file is noticed at the first
  // read.
  EXPECT_EQ(r.read(1, 0, 1, &v), 9);
  EXPECT_EQ(r.chans[0]->Bytes(), -1);
}

TEST(ReadSamples, UnknownChannelAndTextCodeAreRefused) {
  Scratch s;
  {
    // The inner block ends the writer's life before the reader opens the same path, so the
    // description is complete by then.
    wex w;
    w.create(s("d"));
    w.add(1, 4, 0);
  }
  // An empty data file is supplied so that the refusal comes from the text code and not from a
  // missing file.
  s.put("d.1", "");
  iwex r(s("d"));
  double v = 0;
  EXPECT_EQ(r.read(1, 0, 1, &v), 11);
  // The failed read leaves an error status that would block the next one. Opening the dataset
  // again clears it, so the 2 below stands for the unknown channel alone.
  ASSERT_TRUE(r.open(s("d")));
  EXPECT_EQ(r.read(7, 0, 1, &v), 2);
}

// Offset, length, position and mode describe the channel or steer writing, so a read must not
// leave its own values in them.
TEST(ReadSamples, ReadingLeavesTheChannelDescriptionAlone) {
  Scratch s;
  store(s("d"), 3, 1, 0, {1, 2, 3}, 5);
  iwex r(s("d"));
  std::vector<double> v(3);
  r.read(1, 5, 3, v.data());
  const chan& c = *r.chans[0];
  EXPECT_EQ(c.offset, 5);
  EXPECT_EQ(c.length, 3);
  EXPECT_EQ(c.pos, 0);
  EXPECT_EQ(c.mode, 0);
}

// A channel can be read while its dataset is still open for writing, and the read sees all samples
// written so far.
TEST(ReadSamples, ChannelOfADatasetBeingWrittenReadsWhatItHolds) {
  Scratch s;
  wex w;
  w.create(s("d"));
  chan* c = w.add(1, 3, 0);
  const double in[3] = {1, 2, 3};
  w.write(1, 3, in);
  double out[3] = {};
  EXPECT_EQ(c->read(0, 3, out), 0);
  EXPECT_EQ(out[2], 3);
  const double more = 4;
  // The fourth value must land at index 3. If the read moved the write position, it would
  // overwrite an earlier sample or leave a gap.
  EXPECT_EQ(w.write(1, 1, &more), 0) << "writing goes on behind the read";
  // Closing comes before load(), which opens the dataset anew and depends on the finished
  // description and data.
  w.close(0);
  EXPECT_EQ(load(s("d"), 3, 1)[0], 4);
}

TEST(ReadSamples, TimeOfSampleKeepsTheFractionOfTheStart) {
  Scratch s;
  store(s("d"), 3, 1, 0, {1});
  iwex r(s("d"));
  EXPECT_EQ(r.Time(0).getstr(6), "30.08.2022 21:00:00.250000");
  // At one sample a second, 10800 samples are three hours, which takes 21:00 to midnight and
  // changes the date while the quarter second stays.
  EXPECT_EQ(r.Time(10800).getstr(6), "31.08.2022 00:00:00.250000");
  // The sampling interval is in microseconds, so this is 1.5 s. Sample 3 lies 4.5 s after the
  // start at 0.25 s, which gives 4.75.
  r.sampling = DT::time(1500000);
  EXPECT_EQ(r.Time(3).getstr(3), "30.08.2022 21:00:04.750");
  // Three times half the largest 64-bit number does not fit, and the result must be an invalid
  // time instead of one that has wrapped round.
  r.sampling = DT::time(LLONG_MAX / 2);
  EXPECT_FALSE(r.Time(3).good()) << "past the 64-bit range";
  // A start without a valid date gives no valid time for a sample either.
  r.date = DT::date();
  EXPECT_FALSE(r.Time(1).good());
}

}  // namespace
