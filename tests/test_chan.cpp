// Channel storage: undefined values, the channel object and its data file.
//
// A channel writes out its data file only when it is destroyed (nothing is
// flushed before), so every test lets its channels go before it reads a file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "../dataset/wex.h"
#include "scratch.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Undefined value in the double form callers pass to a channel. It is not below the threshold of
// UNDEF::isValid, so write stores the sentinel of the channel's code for it, whatever base and
// scale are set.
const double undefValue = UNDEF::undef();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// The sentinel of each code as it lies in a data file.
const Bytes sentinelBytes[4] = {
    {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x99, 0x76, 0x16, 0x7F}};

// Gives two upper-case digits a byte with single blanks between, so {0xFF, 0x7F} becomes "FF 7F"
// and no bytes give an empty string. Comparing these texts instead of the vectors makes a failed
// expectation print both files in readable form.
std::string hexText(const Bytes& b) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : b) {
    if (!s.empty()) s += ' ';
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

// A count of zero or less gives no bytes, because the loop body never runs.
Bytes repeat(const Bytes& b, int n) {
  Bytes r;
  for (int i = 0; i < n; ++i) r.insert(r.end(), b.begin(), b.end());
  return r;
}

// The left operand is taken by value, so it is a copy that may grow and be returned while the
// caller's bytes stay as they were. Bytes is only an alias of a std::vector, so argument lookup
// searches std and not this namespace; the operator is found because its callers stand in the same
// namespace.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A file that cannot be opened gives the same empty result as an empty file. A size of 0 therefore
// does not prove that the file is there, and a test that needs this has to ask exists() as well.
Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes on return, so the bytes are in the file before a
// channel opens it.
void writeBytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Follows links, unlike Scratch::exists, so a dangling link counts as absent here.
bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Comparing bits tells -0.0 from 0.0 and lets a NaN pattern equal itself, neither of which == on
// floats does. The copy through memcpy reads the bits without breaking the aliasing rules.
std::uint32_t bitsOf(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Every test gets a fresh directory; data files are basePath() + "." + channel.
class ChanTest : public ::testing::Test {
 protected:
  std::string basePath() const { return scratch("d"); }
  std::string dataFile(int channel) const { return basePath() + "." + std::to_string(channel); }
  // Returns an owning pointer so that a test can end the channel, by reset() or by leaving a
  // block, before it reads the data file. Nothing is opened here; the first write, rewrite, open
  // or errase does that.
  std::unique_ptr<chan> newChan(int channel, int code, int offset = 0,
                                int mode = chan::creating) const {
    return std::make_unique<chan>(basePath(), channel, code, offset, mode);
  }

  // Belongs to the fixture, which outlives the locals of a test body. A channel still alive at the
  // end of a test is thus destroyed, and writes out its data, while its directory still exists.
  Scratch scratch{"chan"};
};

// ---- Paths -----------------------------------------------------------------------

TEST(PathTest, StrfileAndStrpathSplitBehindTheLastSeparator) {
  struct Case {
    const char* path;
    const char* file;
    const char* dir;
  };
  // Both kinds of slash separate. A colon does so only as the second character of the whole path:
  // "C:x" splits into "C:" and "x", while ":", "ab:c" and the "b:c" of "a/b:c" stay whole. In
  // every row the directory followed by the file gives the path back, so nothing is added, dropped
  // or normalised.
  const Case cases[] = {
      {"out/day/d1", "d1", "out/day/"},
      {"out\\day\\d1", "d1", "out\\day\\"},
      {"out/day\\d1", "d1", "out/day\\"},
      {"d1", "d1", ""},
      {"dir/", "", "dir/"},
      {"C:x", "x", "C:"},
      {"C:", "", "C:"},
      {"C:\\w\\d1", "d1", "C:\\w\\"},
      {"/abs/d1", "d1", "/abs/"},
      {"/", "", "/"},
      {"", "", ""},
      {":", ":", ""},
      {"ab:c", "ab:c", ""},
      {"a/b:c", "b:c", "a/"},
      {"ab:c/d", "d", "ab:c/"},
      {"/a", "a", "/"},
      {"./x.wex", "x.wex", "./"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common_errors::strfile(c.path), c.file) << '"' << c.path << '"';
    EXPECT_EQ(common_errors::strpath(c.path), c.dir) << '"' << c.path << '"';
  }
}

// ---- Undefined values ------------------------------------------------------------

static_assert(!std::is_default_constructible_v<UNDEF>, "UNDEF holds constants only");

// The bit patterns of positive floats sort like their values, so these numbers also fix the order
// maxValid < tUndef < Undef. isValid and getValid depend on it: the sentinel must lie above both
// limits.
TEST(UndefTest, ConstantsHaveTheirSinglePrecisionBits) {
  EXPECT_EQ(bitsOf(UNDEF::maxValid), 0x7E967699u);
  EXPECT_EQ(bitsOf(UNDEF::tUndef), 0x7EE1B1E6u);
  EXPECT_EQ(bitsOf(UNDEF::Undef), 0x7F167699u);
  EXPECT_EQ(bitsOf(UNDEF::undef()), 0x7F167699u);
}

TEST(UndefTest, IsValidBelowWidenedThresholdOnly) {
  struct Case {
    const char* text;
    double x;
    bool valid;
  };
  // The float constant is widened to double exactly and compared strictly in double. Since it
  // widens to slightly more than 1.5e38, the value 1.5e38 is still valid, and the threshold itself
  // is not. There is no lower limit, so -inf passes, while NaN fails because a comparison with it
  // is false.
  const double threshold = UNDEF::tUndef;
  const Case cases[] = {
      {"1.5e38", 1.5e38, true},
      {"widened tUndef", 1.5000000027488779e38, false},
      {"just below widened tUndef", std::nextafter(threshold, 0.0), true},
      {"undef()", undefValue, false},
      {"widened maxValid", 9.999999680285692e37, true},
      {"NaN", notANumber, false},
      {"+inf", infinity, false},
      {"-inf", -infinity, true},
      {"-1e300", -1e300, true},
      {"1e300", 1e300, false},
      {"0", 0.0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(UNDEF::isValid(c.x), c.valid) << c.text;
}

TEST(UndefTest, GetValidFloatNarrowsUpToWidenedMaxValid) {
  struct Case {
    const char* text;
    double y;
    float stored;
  };
  const float ninf = -std::numeric_limits<float>::infinity();
  // This limit is stricter than that of isValid: 1e38 is a valid input there, but exceeds the
  // widened maxValid of 9.99999968e37 and is stored as the sentinel. On the negative side nothing
  // is replaced, so -1e39, which is outside the float range, becomes minus infinity.
  const Case cases[] = {
      {"1e38", 1e38, UNDEF::Undef},
      {"widened maxValid", 9.999999680285692e37, UNDEF::maxValid},
      {"-1e39", -1e39, ninf},
      {"-1e38", -1e38, -1e38f},
      {"NaN", notANumber, UNDEF::Undef},
      {"+inf", infinity, UNDEF::Undef},
      {"-inf", -infinity, ninf},
      {"1.5", 1.5, 1.5f},
      {"0.1 rounds to nearest", 0.1, 0.1f},
  };
  // getValid needs only the channel's code, so the path is never opened and its directory need not
  // exist.
  chan c("d/x", 1, chan::f4, 0, chan::creating);
  for (const Case& k : cases) EXPECT_EQ(bitsOf(c.getValid<float>(k.y)), bitsOf(k.stored)) << k.text;
}

TEST(UndefTest, GetValidUnsignedTruncatesBelowTheCodeSentinel) {
  struct Case {
    const char* text;
    int code;
    double y;
    unsigned int stored;
  };
  // The sign is judged before the fraction is cut off: -0.5 would truncate to 0 but gets the
  // sentinel, while -0.0 gives 0. At the top, 65534.9 becomes 65534, the largest u2 sample, and
  // 65535.0 is already the sentinel. The limit follows the code, so u3 stores 65535 as an ordinary
  // value. The u4 row of 2147483648.9 needs an unsigned conversion, as the result does not fit an
  // int.
  const Case cases[] = {
      {"u2 65534.9", chan::u2, 65534.9, 65534u},
      {"u2 65535.0", chan::u2, 65535.0, 65535u},
      {"u2 -0.5", chan::u2, -0.5, 65535u},
      {"u2 -0.0", chan::u2, -0.0, 0u},
      {"u2 0.7", chan::u2, 0.7, 0u},
      {"u2 -1e-300", chan::u2, -1e-300, 65535u},
      {"u2 NaN", chan::u2, notANumber, 65535u},
      {"u2 -inf", chan::u2, -infinity, 65535u},
      {"u3 16777214.9", chan::u3, 16777214.9, 16777214u},
      {"u3 16777215.0", chan::u3, 16777215.0, 16777215u},
      {"u3 65535.0", chan::u3, 65535.0, 65535u},
      {"u4 4294967294.5", chan::u4, 4294967294.5, 4294967294u},
      {"u4 4294967295.0", chan::u4, 4294967295.0, 4294967295u},
      {"u4 2147483648.9", chan::u4, 2147483648.9, 2147483648u},
      {"u4 1e300", chan::u4, 1e300, 4294967295u},
      {"u4 +inf", chan::u4, infinity, 4294967295u},
      {"u4 NaN", chan::u4, notANumber, 4294967295u},
  };
  for (const Case& k : cases) {
    chan c("d/x", 1, k.code, 0, chan::creating);
    EXPECT_EQ(c.getValid<unsigned int>(k.y), k.stored) << k.text;
  }
}

TEST(UndefTest, ChannelUndefIsTheSentinelOfItsCode) {
  const unsigned int sentinels[] = {0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu};
  // The code is both the loop variable and the index into sentinels, so u2, u3 and u4 must stay 0,
  // 1 and 2.
  for (int code = chan::u2; code <= chan::u4; ++code) {
    chan c("d/x", 1, code, 0, chan::creating);
    EXPECT_EQ(c.undef<unsigned int>(), sentinels[code]) << chan::cod[code];
  }
  chan f("d/x", 1, chan::f4, 0, chan::creating);
  EXPECT_EQ(bitsOf(f.undef<float>()), bitsOf(UNDEF::Undef));
}

// ---- Channel tables --------------------------------------------------------------

TEST(ChanTablesTest, CodesAndTheirParameters) {
  // The text code stands last and has no sample size or base, which is why the numeric tables
  // below are checked for four codes only.
  const std::string texts[] = {"u2", "u3", "u4", "f4", "txt"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(chan::cod[i], texts[i]) << i;
  const int sizes[] = {2, 3, 4, 4};
  const double bases[] = {32767.0, 8388607.0, 2147483647.0, 0.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(chan::lSize[i], sizes[i]) << chan::cod[i];
    EXPECT_EQ(chan::rBase[i], bases[i]) << chan::cod[i];
    // The extra half turns the truncation in getValid into rounding to the nearest step. For u2 a
    // value of 1.4 becomes 1.4 + 32767.5 = 32768.9, is cut to 32768, and less rBase gives 1 again.
    // A float needs no such step, so f4 has 0.
    EXPECT_EQ(chan::wBase[i], i < chan::f4 ? bases[i] + 0.5 : 0.0) << chan::cod[i];
  }
  EXPECT_EQ(chan::tValid[0], 0xFFFFu);
  EXPECT_EQ(chan::tValid[1], 0xFFFFFFu);
  EXPECT_EQ(chan::tValid[2], 0xFFFFFFFFu);
  using std::ios_base;
  EXPECT_EQ(chan::opm[0], ios_base::in | ios_base::binary);
  // Opening with in and out needs an existing file and keeps its bytes, while trunc creates a
  // missing file or empties an old one. The tests of updating and creating below rest on this
  // difference.
  EXPECT_EQ(chan::opm[1], ios_base::in | ios_base::out | ios_base::binary);
  EXPECT_EQ(chan::opm[2], ios_base::in | ios_base::out | ios_base::trunc | ios_base::binary);
}

// ---- Constructors and accessors ----------------------------------------------------

void expectDefaultDescription(const chan& c, const std::string& where) {
  // Shared by the tests of a new channel and of init(), so both must agree on these defaults.
  // Scale and sensitivity are 1 and base is 0 because samples are divided by the first two after
  // the base is taken off; these values leave a sample unchanged.
  EXPECT_EQ(c.length, 0) << where;
  EXPECT_EQ(c.scale, 1.0) << where;
  EXPECT_EQ(c.sensitivity, 1.0) << where;
  EXPECT_EQ(c.base, 0.0) << where;
  EXPECT_EQ(c.delay.us, 0) << where;
  EXPECT_EQ(c.name, "") << where;
  EXPECT_EQ(c.unit, "") << where;
  EXPECT_EQ(c.rotation, 0.0) << where;
  EXPECT_EQ(c.comment, "") << where;
  EXPECT_EQ(c.pos, 0) << where;
}

TEST_F(ChanTest, NewChannelTakesItsArgumentsAndDefaultsTheRest) {
  chan c("d/x", 7, chan::u3, 100, chan::updating);
  EXPECT_EQ(c.file, "d/x.7");
  EXPECT_EQ(c.channel, 7);
  EXPECT_EQ(c.Channel(), 7);
  EXPECT_EQ(c.code, chan::u3);
  EXPECT_EQ(c.offset, 100);
  EXPECT_EQ(c.mode, chan::updating);
  // -8 marks a channel that has not been opened yet. It is what open() expects to find, and what a
  // write of no values returns on a fresh channel.
  EXPECT_EQ(c.status, -8);
  EXPECT_EQ(c.Status(), -8);
  EXPECT_FALSE(c.stream.is_open());
  expectDefaultDescription(c, "new channel");
}

TEST_F(ChanTest, NewChannelFileEndsInTheChannelNumber) {
  struct Case {
    const char* path;
    int channel;
    const char* file;
  };
  const Case cases[] = {
      {"d/x", 12, "d/x.12"}, {"d/x", -1, "d/x.-1"}, {"d/x", 0, "d/x.0"}, {"", 3, ".3"}};
  for (const Case& k : cases)
    EXPECT_EQ(chan(k.path, k.channel, chan::f4, 0, chan::creating).file, k.file)
        << k.path << " " << k.channel;
}

// A code is not judged until samples are to be stored, when an unusable one gives 11.
TEST_F(ChanTest, NewChannelAcceptsAnyCodeAndTouchesNoFile) {
  for (int code : {-1, chan::txt, 5, 1000}) {
    chan c(basePath(), 1, code, 0, chan::creating);
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(c.Status(), -8) << code;
  }
  // Asked after the loop has destroyed its channels, so it covers the destructor too: a channel
  // that was never opened leaves no file behind.
  EXPECT_FALSE(exists(dataFile(1)));
}

TEST_F(ChanTest, TemplateChannelCopiesTheDescriptionButNoSamples) {
  chan t("t/x", 5, chan::u4, 100, chan::updating);
  // Length, pos and status get values that a new channel does not have, so that copying any of
  // them by mistake would show below.
  t.length = 50;
  t.pos = 120;
  t.status = 14;
  t.scale = 2.0;
  t.sensitivity = 3.0;
  t.base = 4.0;
  t.rotation = 5.0;
  t.delay = DT::time(1500000);
  t.name = "F";
  t.unit = "nT";
  t.comment = "c";

  chan c("d/y", t, chan::creating, -1);
  EXPECT_EQ(c.file, "d/y.5");
  EXPECT_EQ(c.channel, 5);
  EXPECT_EQ(c.code, chan::u4);
  EXPECT_EQ(c.mode, chan::creating);
  // The offset is not part of the copied description. It starts at 0 although the template has
  // 100, and the caller has to set the one it wants.
  EXPECT_EQ(c.offset, 0);
  EXPECT_EQ(c.length, 0);
  EXPECT_EQ(c.pos, 0);
  EXPECT_EQ(c.Status(), -8);
  EXPECT_EQ(c.scale, 2.0);
  EXPECT_EQ(c.sensitivity, 3.0);
  EXPECT_EQ(c.base, 4.0);
  EXPECT_EQ(c.rotation, 5.0);
  EXPECT_EQ(c.delay.us, 1500000);
  EXPECT_EQ(c.name, "F");
  EXPECT_EQ(c.unit, "nT");
  EXPECT_EQ(c.comment, "c");
  EXPECT_FALSE(c.stream.is_open());
}

TEST_F(ChanTest, TemplateChannelNumberFromArgumentUnlessNegative) {
  struct Case {
    int channel;
    int expected;
    const char* file;
  };
  // Any negative number means the template's own, here 5. Zero is an ordinary channel number and
  // is taken as given.
  const Case cases[] = {{-1, 5, "d/y.5"}, {-7, 5, "d/y.5"}, {0, 0, "d/y.0"}, {9, 9, "d/y.9"}};
  chan t("t/x", 5, chan::f4, 0, chan::creating);
  for (const Case& k : cases) {
    chan c("d/y", t, chan::reading, k.channel);
    EXPECT_EQ(c.Channel(), k.expected) << k.channel;
    EXPECT_EQ(c.file, k.file) << k.channel;
    EXPECT_EQ(c.mode, chan::reading) << k.channel;
  }
}

TEST_F(ChanTest, InitResetsAllButModeAndStream) {
  auto c = newChan(3, chan::f4, 10, chan::creating);
  const double v = 1.0;
  // The write opens the stream, so the check after init() can tell a stream that is left open from
  // one that was never opened.
  ASSERT_EQ(c->write(1, &v), 0);
  c->scale = 2.0;
  c->sensitivity = 3.0;
  c->base = 4.0;
  c->rotation = 5.0;
  c->delay = DT::time(7);
  c->Name("F")->Unit("nT");
  c->comment = "c";

  c->init();
  EXPECT_EQ(c->file, "");
  EXPECT_EQ(c->code, -1);
  EXPECT_EQ(c->offset, 0);
  EXPECT_EQ(c->channel, -1);
  // The status after init() is 15 and not the -8 of a new channel. For this reason open() refuses
  // a channel that has been reset.
  EXPECT_EQ(c->Status(), 15);
  EXPECT_EQ(c->mode, chan::creating);
  EXPECT_TRUE(c->stream.is_open());
  expectDefaultDescription(*c, "after init()");
}

TEST_F(ChanTest, NameAndUnitChainOnTheSameChannel) {
  chan c("d/x", 1, chan::f4, 0, chan::creating);
  EXPECT_EQ(c.Name("F")->Unit("nT"), &c);
  EXPECT_EQ(c.name, "F");
  EXPECT_EQ(c.unit, "nT");
}

TEST_F(ChanTest, LengthIsOnePastTheLastSampleIndex) {
  chan c("d/x", 1, chan::f4, 100, chan::creating);
  c.length = 50;
  // Offset plus length, 100 + 50, is the index where the next written sample goes. The field
  // length counts stored samples only.
  EXPECT_EQ(c.Length(), 150);
}

// ---- Sample encoding ---------------------------------------------------------------

TEST_F(ChanTest, WriteStoresEveryCodeLittleEndian) {
  struct Case {
    const char* text;
    int code;
    double scale, sensitivity, base;
    double x;
    Bytes bytes;
  };
  // Each sample is stored as (x - base) / (scale * sensitivity) + wBase, cut to an integer for the
  // u codes, lowest byte first. For 48010.2 with base 48000 and scale 0.5: 10.2 / 0.5 = 20.4, plus
  // 32767.5 is 32787.9, cut to 32787 = 0x8013, hence 13 80. For f4 the added 0.0 turns -0.0 into
  // +0.0. In the last row 1e9 is valid itself, but becomes 1e39 after scaling and so the sentinel.
  const Case cases[] = {
      {"u2 0", chan::u2, 1, 1, 0, 0.0, {0xFF, 0x7F}},
      {"u2 1", chan::u2, 1, 1, 0, 1.0, {0x00, 0x80}},
      {"u2 -0.5", chan::u2, 1, 1, 0, -0.5, {0xFF, 0x7F}},
      {"u2 0.5", chan::u2, 1, 1, 0, 0.5, {0x00, 0x80}},
      {"u2 32767.4", chan::u2, 1, 1, 0, 32767.4, {0xFE, 0xFF}},
      {"u2 -32767.5", chan::u2, 1, 1, 0, -32767.5, {0x00, 0x00}},
      {"u2 32767.5", chan::u2, 1, 1, 0, 32767.5, {0xFF, 0xFF}},
      {"u2 -32768", chan::u2, 1, 1, 0, -32768.0, {0xFF, 0xFF}},
      {"u2 undef", chan::u2, 1, 1, 0, undefValue, {0xFF, 0xFF}},
      {"u2 NaN", chan::u2, 1, 1, 0, notANumber, {0xFF, 0xFF}},
      {"u2 -inf", chan::u2, 1, 1, 0, -infinity, {0xFF, 0xFF}},
      {"u2 base 48000 scale 0.5: 48010.2", chan::u2, 0.5, 1, 48000, 48010.2, {0x13, 0x80}},
      {"u2 scale 0.5 sensitivity 2: 3", chan::u2, 0.5, 2, 0, 3.0, {0x02, 0x80}},
      {"u2 scale -1: 1", chan::u2, -1, 1, 0, 1.0, {0xFE, 0x7F}},
      {"u3 0", chan::u3, 1, 1, 0, 0.0, {0xFF, 0xFF, 0x7F}},
      {"u3 1", chan::u3, 1, 1, 0, 1.0, {0x00, 0x00, 0x80}},
      {"u3 -8388607.5", chan::u3, 1, 1, 0, -8388607.5, {0x00, 0x00, 0x00}},
      {"u3 8388607.4", chan::u3, 1, 1, 0, 8388607.4, {0xFE, 0xFF, 0xFF}},
      {"u3 8388607.5", chan::u3, 1, 1, 0, 8388607.5, {0xFF, 0xFF, 0xFF}},
      {"u3 undef", chan::u3, 1, 1, 0, undefValue, {0xFF, 0xFF, 0xFF}},
      {"u2 0x1234 - rBase", chan::u2, 1, 1, 0, 0x1234 - 32767.0, {0x34, 0x12}},
      {"u3 0x123456 - rBase", chan::u3, 1, 1, 0, 0x123456 - 8388607.0, {0x56, 0x34, 0x12}},
      {"u4 0x12345678 - rBase",
       chan::u4,
       1,
       1,
       0,
       0x12345678 - 2147483647.0,
       {0x78, 0x56, 0x34, 0x12}},
      {"u4 0", chan::u4, 1, 1, 0, 0.0, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"u4 -1", chan::u4, 1, 1, 0, -1.0, {0xFE, 0xFF, 0xFF, 0x7F}},
      {"u4 2147483647.4", chan::u4, 1, 1, 0, 2147483647.4, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"u4 2147483647.5", chan::u4, 1, 1, 0, 2147483647.5, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"u4 -2147483647.5", chan::u4, 1, 1, 0, -2147483647.5, {0x00, 0x00, 0x00, 0x00}},
      {"u4 undef", chan::u4, 1, 1, 0, undefValue, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"u4 sensitivity 0.25 base -10: 0", chan::u4, 1, 0.25, -10, 0.0, {0x27, 0x00, 0x00, 0x80}},
      {"f4 1.5", chan::f4, 1, 1, 0, 1.5, {0x00, 0x00, 0xC0, 0x3F}},
      {"f4 undef", chan::f4, 1, 1, 0, undefValue, {0x99, 0x76, 0x16, 0x7F}},
      {"f4 NaN", chan::f4, 1, 1, 0, notANumber, {0x99, 0x76, 0x16, 0x7F}},
      {"f4 +inf", chan::f4, 1, 1, 0, infinity, {0x99, 0x76, 0x16, 0x7F}},
      {"f4 1e38", chan::f4, 1, 1, 0, 1e38, {0x99, 0x76, 0x16, 0x7F}},
      {"f4 widened maxValid", chan::f4, 1, 1, 0, 9.999999680285692e37, {0x99, 0x76, 0x96, 0x7E}},
      {"f4 -1e39", chan::f4, 1, 1, 0, -1e39, {0x00, 0x00, 0x80, 0xFF}},
      {"f4 -0.0", chan::f4, 1, 1, 0, -0.0, {0x00, 0x00, 0x00, 0x00}},
      {"f4 scale 2: 1000", chan::f4, 2, 1, 0, 1000.0, {0x00, 0x00, 0xFA, 0x43}},
      {"f4 sensitivity 0.5 base 100: 101", chan::f4, 1, 0.5, 100, 101.0, {0x00, 0x00, 0x00, 0x40}},
      {"f4 scale 1e-30: 1e9 beyond maxValid", chan::f4, 1e-30, 1, 0, 1e9, {0x99, 0x76, 0x16, 0x7F}},
  };
  int channel = 0;
  for (const Case& k : cases) {
    // Every row gets its own channel number and so its own file, which keeps bytes of one row from
    // being read for another.
    ++channel;
    {
      // The block around the channel ends it before the file is read; until then the bytes may not
      // have reached the file.
      auto c = newChan(channel, k.code);
      c->scale = k.scale;
      c->sensitivity = k.sensitivity;
      c->base = k.base;
      EXPECT_EQ(c->write(1, &k.x), 0) << k.text;
      EXPECT_EQ(c->length, 1) << k.text;
    }
    EXPECT_EQ(hexText(readBytes(dataFile(channel))), hexText(k.bytes)) << k.text;
  }
}

// Runs of an f4 channel are encoded two samples at a time: every sample, in
// either place of a pair and as an odd last one, must get the bytes of
// getValid<float>, or the sentinel where it is not valid, also where a
// scale brings a sample that is not valid into the float range.
TEST_F(ChanTest, F4RunsEncodeEverySampleAsGetValid) {
  const double values[] = {
      1.5,
      49234.12,
      -0.0,
      0.0,
      4.9e-324,
      1e-46,
      undefValue,
      notANumber,
      infinity,
      -infinity,
      1e38,
      9.999999680285692e37,
      1.4999999e38,
      -1e39,
      -0x1.ffffffp127,
      std::nextafter(-0x1.ffffffp127, 0.0),
      static_cast<double>(std::numeric_limits<float>::lowest()),
      std::nextafter(static_cast<double>(std::numeric_limits<float>::lowest()), -infinity),
      3.4028235677973366e38};
  const std::size_t n = std::size(values);
  int channel = 0;
  struct Calibration {
    double base, scale;
  };
  // The scale of 1e10 is the case where x and the scaled value disagree about validity. The base
  // of -1e39 moves every finite sample above maxValid, and the base of -0.0 checks the sign of
  // zero.
  for (const Calibration cal : std::initializer_list<Calibration>{
           {0.0, 1}, {-0.0, 1}, {100.0, 1}, {-1e39, 1}, {0.0, 1e10}}) {
    const double base = cal.base;
    // Every value followed by every other, then one left over.
    std::vector<double> run;
    // The 19 values give 19 * 19 = 361 pairs, so each stands in both places beside every value,
    // itself included. That makes 722 samples, and the one added below makes the count odd, 723,
    // so the last has no partner.
    for (const double a : values)
      for (const double b : values) run.insert(run.end(), {a, b});
    run.push_back(values[n / 2]);
    auto c = newChan(++channel, chan::f4);
    c->base = base;
    c->scale = cal.scale;
    Bytes expected;
    for (const double x : run) {
      // Adding wBase looks needless for f4, where it is 0.0, but it makes +0.0 out of -0.0 as the
      // channel does. Sensitivity stays at its default of 1 and is left out.
      const double y = (x - base) / cal.scale + chan::wBase[chan::f4];
      // Validity is asked of the sample as given, not of the scaled one. With scale 1e10 the input
      // 3.4e38 becomes 3.4e28, which a float holds well, yet the sentinel must be stored because
      // the input was undefined.
      const float f = UNDEF::isValid(x) ? c->getValid<float>(y) : UNDEF::Undef;
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      // Taking the bytes by shifts, lowest first, gives the file's order whatever the byte order
      // of the machine.
      for (int k = 0; k < 4; ++k) expected.push_back(static_cast<unsigned char>(bits >> (8 * k)));
    }
    EXPECT_EQ(c->write(static_cast<int>(run.size()), run.data()), 0);
    c.reset();
    EXPECT_EQ(hexText(readBytes(dataFile(channel))), hexText(expected))
        << "base " << base << " scale " << cal.scale;
  }
}

TEST_F(ChanTest, WriteAppendsRunsInOrderAfterTheLastSample) {
  const double first[] = {0.0, 1.0};
  const double second[] = {-1.0, undefValue, 2.0};
  {
    auto c = newChan(1, chan::u2, 40);
    EXPECT_EQ(c->write(2, first), 0);
    EXPECT_EQ(c->write(3, second), 0);
    EXPECT_EQ(c->length, 5);
    EXPECT_EQ(c->Length(), 45);
    // write leaves pos at the index where its run began, 40 + 2 = 42. rewrite differs and leaves
    // pos just behind its run.
    EXPECT_EQ(c->pos, 42);
  }
  EXPECT_EQ(hexText(readBytes(dataFile(1))),
            hexText({0xFF, 0x7F, 0x00, 0x80, 0xFE, 0x7F, 0xFF, 0xFF, 0x01, 0x80}));
}

// ---- Opening --------------------------------------------------------------------

TEST_F(ChanTest, OpenTwiceFailsWith10AndRefusesFurtherWrites) {
  const double v = 1.0;
  {
    auto c = newChan(1, chan::f4);
    EXPECT_EQ(c->open(), 0);
    EXPECT_TRUE(exists(dataFile(1)));
    // The second open() puts the channel itself into the failed state. From then on write and
    // rewrite return 10 and store nothing, although the first opening succeeded and its file
    // exists.
    EXPECT_EQ(c->open(), 10);
    EXPECT_EQ(c->Status(), 10);
    EXPECT_EQ(c->write(1, &v), 10);
    EXPECT_EQ(c->rewrite(1, &v, 0), 10);
    EXPECT_EQ(c->length, 0);
  }
  EXPECT_EQ(readBytes(dataFile(1)).size(), 0u);
}

TEST_F(ChanTest, OpenAfterInitFailsWith10) {
  auto c = newChan(1, chan::f4);
  c->init();
  EXPECT_EQ(c->open(), 10);
  EXPECT_FALSE(c->stream.is_open());
}

TEST_F(ChanTest, OpenStartsPosAtZero) {
  auto c = newChan(1, chan::f4, 30);
  c->pos = 17;
  EXPECT_EQ(c->open(), 0);
  // Opening sets pos to 0, not to the offset of 30. pos is a sample index, so code that uses the
  // writing steps directly has to set it first.
  EXPECT_EQ(c->pos, 0);
}

TEST_F(ChanTest, Mode1WithoutFileCreatesItAndBecomesMode2) {
  {
    auto c = newChan(1, chan::f4, 0, chan::updating);
    EXPECT_EQ(c->open(), 0);
    EXPECT_EQ(c->mode, chan::creating);
  }
  EXPECT_TRUE(exists(dataFile(1)));
  EXPECT_EQ(readBytes(dataFile(1)).size(), 0u);
}

TEST_F(ChanTest, Mode1KeepsTheContentsBehindWhatIsWritten) {
  writeBytes(dataFile(1), {1, 2, 3, 4, 5, 6, 7, 8});
  const double v = 1.5;
  {
    auto c = newChan(1, chan::f4, 0, chan::updating);
    // A new channel has length 0 whatever the file holds, so the write starts at byte 0. It
    // replaces the first four bytes and leaves the other four; old contents are not counted as
    // samples.
    EXPECT_EQ(c->write(1, &v), 0);
    EXPECT_EQ(c->mode, chan::updating);
  }
  EXPECT_EQ(hexText(readBytes(dataFile(1))), hexText({0x00, 0x00, 0xC0, 0x3F, 5, 6, 7, 8}));
}

TEST_F(ChanTest, Mode2EmptiesAnExistingFile) {
  writeBytes(dataFile(1), {1, 2, 3, 4, 5, 6, 7, 8});
  const double v = 1.5;
  {
    auto c = newChan(1, chan::f4, 0, chan::creating);
    EXPECT_EQ(c->write(1, &v), 0);
  }
  EXPECT_EQ(hexText(readBytes(dataFile(1))), hexText({0x00, 0x00, 0xC0, 0x3F}));
}

TEST_F(ChanTest, FileThatCannotBeOpenedFailsWith9) {
  const std::string missing = scratch("no/such/dir/d");
  const double v = 1.0;
  struct Case {
    int mode;
    int modeAfter;
  };
  // Updating turns into creating before the attempt to create the file fails, so the mode has
  // changed even though nothing was opened. The status of 9 stays, and the rewrite that follows
  // returns it again.
  for (const Case& k : {Case{chan::reading, chan::reading}, Case{chan::updating, chan::creating},
                        Case{chan::creating, chan::creating}}) {
    chan c(missing, 1, chan::f4, 0, k.mode);
    EXPECT_EQ(c.write(1, &v), 9) << "mode " << k.mode;
    EXPECT_EQ(c.length, 0) << "mode " << k.mode;
    EXPECT_EQ(c.mode, k.modeAfter) << "mode " << k.mode;
    EXPECT_EQ(c.rewrite(1, &v, 0), 9) << "mode " << k.mode;
  }
  chan r(missing, 2, chan::f4, 0, chan::creating);
  EXPECT_EQ(r.rewrite(1, &v, 3), 9);
  // These modes lie outside the three known ones. The directory exists here, so the 9 can only
  // come from the mode.
  for (const int mode : {-1, 3}) {
    auto c = newChan(3, chan::f4, 0, mode);
    EXPECT_EQ(c->write(1, &v), 9) << "mode " << mode;
  }
}

// ---- Failing writes -------------------------------------------------------------

TEST_F(ChanTest, WriteOfNoValuesOpensNothing) {
  const double v = 1.0;
  auto c = newChan(1, chan::f4);
  // A count of zero or less returns the present status and does nothing else: -8 before the first
  // opening, and 0 after the good write further down.
  EXPECT_EQ(c->write(0, &v), -8);
  EXPECT_EQ(c->write(-3, &v), -8);
  EXPECT_EQ(c->rewrite(0, &v, 5), -8);
  EXPECT_EQ(c->rewrite(-1, &v, 5), -8);
  EXPECT_FALSE(c->stream.is_open());
  EXPECT_FALSE(exists(dataFile(1)));
  EXPECT_EQ(c->length, 0);

  ASSERT_EQ(c->write(1, &v), 0);
  EXPECT_EQ(c->write(0, &v), 0);
  EXPECT_EQ(c->length, 1);
}

TEST_F(ChanTest, ChannelWithoutSampleCodeFailsWith11AfterCreatingAnEmptyFile) {
  const double v = 1.0;
  int channel = 0;
  for (int code : {chan::txt, -1, 5}) {
    ++channel;
    {
      auto c = newChan(channel, code);
      // The file is opened before the code is judged, which is why an empty file is left behind
      // although no sample was ever stored.
      EXPECT_EQ(c->write(1, &v), 11) << "code " << code;
      EXPECT_EQ(c->length, 0) << "code " << code;
      EXPECT_EQ(c->write(1, &v), 11) << "code " << code;
      EXPECT_EQ(c->rewrite(1, &v, 4), 11) << "code " << code;
    }
    EXPECT_TRUE(exists(dataFile(channel))) << "code " << code;
    EXPECT_EQ(readBytes(dataFile(channel)).size(), 0u) << "code " << code;
  }
  auto r = newChan(10, chan::txt);
  EXPECT_EQ(r->rewrite(1, &v, 4), 11);
}

TEST_F(ChanTest, ReadOnlyChannelFailsWith14AndKeepsItsFile) {
  const Bytes kept = {1, 2, 3, 4, 5, 6, 7, 8};
  // The files must exist beforehand; otherwise opening for reading would fail with 9 and the
  // refused write with its 14 would not be reached.
  writeBytes(dataFile(1), kept);
  writeBytes(dataFile(2), kept);
  const double v = 1.5;
  {
    auto w = newChan(1, chan::f4, 0, chan::reading);
    EXPECT_EQ(w->write(1, &v), 14);
    EXPECT_EQ(w->length, 0);
    EXPECT_EQ(w->write(1, &v), 14);
    auto r = newChan(2, chan::f4, 0, chan::reading);
    EXPECT_EQ(r->rewrite(1, &v, 0), 14);
    EXPECT_EQ(r->rewrite(1, &v, 0), 14);
  }
  EXPECT_EQ(hexText(readBytes(dataFile(1))), hexText(kept));
  EXPECT_EQ(hexText(readBytes(dataFile(2))), hexText(kept));
}

TEST_F(ChanTest, WriteAtOrPastTwoGigabytesFailsWith14) {
  struct Case {
    int code;
    int length;  // samples before the write: byte position 2^31 or more
  };
  // A run starts at length times sample size: 2^30 * 2 and 2^29 * 4 are exactly 2^31, and
  // 715827883 * 3 = 2147483649 is the first multiple of 3 beyond it.
  const Case cases[] = {{chan::u2, 1 << 30}, {chan::u3, 715827883}, {chan::f4, 1 << 29}};
  const double v = 1.0;
  int channel = 0;
  for (const Case& k : cases) {
    auto w = newChan(++channel, k.code);
    ASSERT_EQ(w->open(), 0);
    // Setting the length by hand moves the next write to the limit without storing gigabytes of
    // samples. The channel is opened first, so the refusal comes from the position alone.
    w->length = k.length;
    EXPECT_EQ(w->write(1, &v), 14) << chan::cod[k.code];
    EXPECT_EQ(w->length, k.length) << chan::cod[k.code];

    auto r = newChan(++channel, k.code);
    ASSERT_EQ(r->open(), 0);
    r->length = k.length;
    EXPECT_EQ(r->rewrite(1, &v, k.length), 14) << chan::cod[k.code];
  }
}

TEST_F(ChanTest, SampleIndexAboveIntMaxFailsWith14AfterOpeningAndTheCode) {
  // The last sample index an int holds is taken; the next one is not. A
  // file that cannot be opened and a code without samples still come first.
  const double v[2] = {1.0, 2.0};
  struct Case {
    std::string path;
    int code;
    int status;
  };
  const Case cases[] = {{basePath(), chan::f4, 14},
                        {basePath(), chan::txt, 11},
                        {scratch("no/such/dir/d"), chan::f4, 9}};
  int channel = 0;
  for (const Case& k : cases) {
    // Two samples from index INT_MAX - 1 on would make Length() one more than INT_MAX, which an
    // int cannot hold. The whole run is refused and length stays 0, rather than the first sample
    // being stored.
    chan c(k.path, ++channel, k.code, INT_MAX - 1, chan::creating);
    EXPECT_EQ(c.write(2, v), k.status) << k.code << " " << k.path;
    EXPECT_EQ(c.length, 0) << k.code << " " << k.path;
  }
  auto last = newChan(++channel, chan::f4, INT_MAX - 1);
  EXPECT_EQ(last->write(1, v), 0);
  EXPECT_EQ(last->Length(), INT_MAX);
  EXPECT_EQ(last->write(1, v), 14);
  EXPECT_EQ(last->length, 1);
  auto refused = newChan(++channel, chan::f4);
  // A rewrite beyond the index range is refused before anything is opened, so unlike the refused
  // write above it leaves no file.
  EXPECT_EQ(refused->rewrite(2, v, INT_MAX), 14);
  EXPECT_FALSE(std::filesystem::exists(dataFile(channel)));
}

TEST_F(ChanTest, FailedRewriteMovesPosButNotTheEnd) {
  const Bytes kept = {1, 2, 3, 4};
  writeBytes(dataFile(1), kept);
  const double v[2] = {1.0, 2.0};
  auto c = newChan(1, chan::f4, 0, chan::reading);
  EXPECT_EQ(c->rewrite(2, v, 3), 14);
  // pos becomes 3 + 2 = 5 as if the run had been stored, while length stays as it was. After a
  // failure only length and Length() tell what the channel holds.
  EXPECT_EQ(c->pos, 5);
  EXPECT_EQ(c->length, 0);
  EXPECT_EQ(c->Length(), 0);
}

// ---- Rewriting ------------------------------------------------------------------

TEST_F(ChanTest, RewriteFillsGapWithUndefinedSamples) {
  const double ten = 2.0;
  const double five = 1.5;
  {
    auto c = newChan(1, chan::f4);
    // The file is still empty, so indexes 0 to 9 are filled with the sentinel before the value
    // goes to index 10, giving 11 samples. The later rewrite at 5 replaces one of the fillers and
    // adds nothing.
    EXPECT_EQ(c->rewrite(1, &ten, 10), 0);
    EXPECT_EQ(c->length, 11);
    EXPECT_EQ(c->rewrite(1, &five, 5), 0);
    EXPECT_EQ(c->length, 11);
    EXPECT_EQ(c->pos, 6);
  }
  const Bytes undef4 = repeat(sentinelBytes[chan::f4], 5);
  EXPECT_EQ(hexText(readBytes(dataFile(1))),
            hexText(undef4 + Bytes{0x00, 0x00, 0xC0, 0x3F} + repeat(sentinelBytes[chan::f4], 4) +
                    Bytes{0x00, 0x00, 0x00, 0x40}));
}

TEST_F(ChanTest, RewriteFillsGapWithTheSentinelOfEveryCode) {
  struct Case {
    int code;
    Bytes zero, one;
  };
  const Case cases[] = {
      {chan::u2, {0xFF, 0x7F}, {0x00, 0x80}},
      {chan::u3, {0xFF, 0xFF, 0x7F}, {0x00, 0x00, 0x80}},
      {chan::u4, {0xFF, 0xFF, 0xFF, 0x7F}, {0x00, 0x00, 0x00, 0x80}},
      {chan::f4, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x80, 0x3F}},
  };
  const double values[] = {0.0, 1.0};
  for (const Case& k : cases) {
    const int channel = k.code + 1;
    {
      auto c = newChan(channel, k.code, 100);
      EXPECT_EQ(c->write(1, values), 0) << chan::cod[k.code];
      // One sample lies at index 100 and the run covers 103 and 104, so exactly two fillers go to
      // 101 and 102. The file then holds five samples.
      EXPECT_EQ(c->rewrite(2, values, 103), 0) << chan::cod[k.code];
      EXPECT_EQ(c->Length(), 105) << chan::cod[k.code];
    }
    EXPECT_EQ(hexText(readBytes(dataFile(channel))),
              hexText(k.zero + repeat(sentinelBytes[k.code], 2) + k.zero + k.one))
        << chan::cod[k.code];
  }
}

TEST_F(ChanTest, RewriteDropsValuesBeforeOffsetWith13) {
  const double values[] = {1.0, 2.0, 3.0};
  {
    auto c = newChan(1, chan::f4);
    // Values for the indexes -2 and -1 fall before the offset of 0 and are dropped, so only 3.0 is
    // stored, at index 0. The negative status is a warning that part of the run is missing; a
    // positive one would stop further writes.
    EXPECT_EQ(c->rewrite(3, values, -2), -13);
    EXPECT_EQ(c->Status(), -13);
    EXPECT_EQ(c->length, 1);
    EXPECT_EQ(c->write(1, values), 0);  // a warning does not stop writing
    EXPECT_EQ(c->length, 2);
  }
  EXPECT_EQ(hexText(readBytes(dataFile(1))),
            hexText({0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x3F}));
}

TEST_F(ChanTest, RewriteWhollyBeforeOffsetStoresNothing) {
  const double values[] = {1.0, 2.0};
  auto fresh = newChan(1, chan::f4, 10);
  EXPECT_EQ(fresh->rewrite(2, values, 3), -8);  // nothing to store: not even opened
  EXPECT_FALSE(exists(dataFile(1)));

  auto open = newChan(2, chan::f4, 10);
  ASSERT_EQ(open->write(1, values), 0);
  // Both values, for the indexes 8 and 9, lie before the offset of 10. On an open channel this
  // gives the warning, where the fresh channel above kept its -8. The next rewrite that loses
  // nothing sets the status back to 0.
  EXPECT_EQ(open->rewrite(2, values, 8), -13);
  EXPECT_EQ(open->length, 1);
  EXPECT_EQ(open->rewrite(2, values, 8), -13);
  EXPECT_EQ(open->rewrite(1, values, 10), 0);
}

TEST_F(ChanTest, RewriteOverlappingTheEndExtendsLengthOnlyPastIt) {
  const double a[] = {1.0, 2.0, 3.0};
  const double b[] = {4.0, 5.0, 6.0};
  {
    auto c = newChan(1, chan::u2, 20);
    ASSERT_EQ(c->write(3, a), 0);
    EXPECT_EQ(c->rewrite(1, b, 20), 0);
    EXPECT_EQ(c->length, 3);
    // The run covers the last sample, at index 22, and the new indexes 23 and 24. Length therefore
    // grows by two, from 3 to 5, and not by the three values given.
    EXPECT_EQ(c->rewrite(3, b, 22), 0);
    EXPECT_EQ(c->length, 5);
    EXPECT_EQ(c->pos, 25);
    EXPECT_EQ(c->write(1, a), 0);  // appends behind the last sample, not at pos
    EXPECT_EQ(c->Length(), 26);
  }
  EXPECT_EQ(hexText(readBytes(dataFile(1))),
            hexText({0x03, 0x80, 0x01, 0x80, 0x03, 0x80, 0x04, 0x80, 0x05, 0x80, 0x00, 0x80}));
}

// ---- Emptying -------------------------------------------------------------------

TEST_F(ChanTest, ErraseRestartsTheFileAtTheNewOffset) {
  writeBytes(dataFile(1), repeat({1, 2, 3, 4}, 10));
  const double values[] = {1.5, 1.5, 1.5, 1.5, 1.5};
  {
    auto c = newChan(1, chan::f4, 0, chan::updating);
    ASSERT_EQ(c->rewrite(1, values, 3), 0);
    // The file is opened anew in creating mode, which empties it. Otherwise the old bytes would
    // remain behind the five samples written next, since those cover only 20 of the 40 bytes.
    EXPECT_EQ(c->errase(100), 0);
    EXPECT_EQ(c->offset, 100);
    EXPECT_EQ(c->length, 0);
    EXPECT_EQ(c->pos, 0);
    EXPECT_EQ(c->mode, chan::creating);
    EXPECT_EQ(c->write(5, values), 0);
    EXPECT_EQ(c->Length(), 105);
  }
  EXPECT_EQ(hexText(readBytes(dataFile(1))), hexText(repeat({0x00, 0x00, 0xC0, 0x3F}, 5)));
}

TEST_F(ChanTest, ErraseOnAnUnopenedChannelCreatesAnEmptyFile) {
  writeBytes(dataFile(1), {1, 2, 3, 4});
  {
    auto c = newChan(1, chan::txt, 0, chan::updating);
    // Emptying stores no samples, so it works for a code that has none, and a negative offset is
    // accepted.
    EXPECT_EQ(c->errase(-5), 0);
    EXPECT_EQ(c->offset, -5);
  }
  EXPECT_EQ(readBytes(dataFile(1)).size(), 0u);
}

TEST_F(ChanTest, ErraseOnReadOnlyChannelIs25AndChangesNothingElse) {
  const Bytes kept = {0x00, 0x00, 0xC0, 0x3F};
  writeBytes(dataFile(1), kept);
  {
    auto c = newChan(1, chan::f4, 7, chan::reading);
    c->length = 1;
    c->pos = 3;
    // The read-only mode is refused before any field is touched or the file is opened. Only the
    // status changes, so offset, length and pos still describe the old contents.
    EXPECT_EQ(c->errase(100), 25);
    EXPECT_EQ(c->Status(), 25);
    EXPECT_EQ(c->offset, 7);
    EXPECT_EQ(c->length, 1);
    EXPECT_EQ(c->pos, 3);
    EXPECT_EQ(c->mode, chan::reading);
    EXPECT_FALSE(c->stream.is_open());
  }
  EXPECT_EQ(hexText(readBytes(dataFile(1))), hexText(kept));
}

TEST_F(ChanTest, ErraseBringsAFailedChannelBack) {
  const double v = 1.5;
  {
    auto c = newChan(1, chan::f4);
    ASSERT_EQ(c->write(1, &v), 0);
    ASSERT_EQ(c->open(), 10);
    EXPECT_EQ(c->write(1, &v), 10);
    // Emptying is the way out of a failed state: it clears the 10 that the second open() left, and
    // writing goes on from an empty file. When the file cannot be opened again, as with the
    // missing directory below, the channel stays failed with 9.
    EXPECT_EQ(c->errase(0), 0);
    EXPECT_EQ(c->write(1, &v), 0);
    EXPECT_EQ(c->Length(), 1);
  }
  EXPECT_EQ(hexText(readBytes(dataFile(1))), hexText({0x00, 0x00, 0xC0, 0x3F}));

  chan missing(scratch("no/such/dir/d"), 1, chan::f4, 0, chan::creating);
  EXPECT_EQ(missing.errase(0), 9);
  EXPECT_EQ(missing.write(1, &v), 9);
}

// ---- The writing steps -----------------------------------------------------------

TEST_F(ChanTest, WriStepsWriteAtPosWithoutMovingIt) {
  const double values[] = {1.0, 2.0};
  {
    auto c = newChan(1, chan::u2, 10);
    ASSERT_EQ(c->open(), 0);
    c->pos = 11;
    // With a count alone the step writes that many sentinels; with values it encodes them. Here it
    // fills the indexes 11 and 12, and the calls below put 1.0 at 10 and 1.0, 2.0 at 13 and 14.
    // The step takes its place from pos, so the order of the calls does not matter.
    EXPECT_EQ(c->wri(2), 0);
    EXPECT_EQ(c->pos, 11);
    c->pos = 10;
    EXPECT_EQ(c->wri(1, values), 0);
    c->pos = 13;
    EXPECT_EQ(c->wri(2, values), 0);
    EXPECT_EQ(c->pos, 13);
    EXPECT_EQ(c->length, 0);  // only write and rewrite keep the length
  }
  EXPECT_EQ(hexText(readBytes(dataFile(1))),
            hexText({0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80, 0x01, 0x80}));

  auto t = newChan(2, chan::txt);
  ASSERT_EQ(t->open(), 0);
  // The step checks the code itself, so calling it directly on a channel without samples gives the
  // same 11 as write.
  EXPECT_EQ(t->wri(1), 11);
}

// ---- Runs of rewrites ---------------------------------------------------------------
//
// However a run of rewrites is ordered, the file must hold exactly the bytes
// that one write of the resulting samples gives.

// The samples a channel should hold, kept beside it.
struct Model {
  // Index of samples[0]; an index i of the channel lies at samples[i - offset].
  int offset;
  std::vector<double> samples;

  // Does in memory what chan::rewrite does to the file, and returns the status expected from it.
  // With offset 50, three values at index 48 lose the first two, store the third in samples[0] and
  // return dropped.
  int rewrite(int n, const double* values, int index) {
    bool dropped = false;
    for (int j = 0; j < n; ++j) {
      const int k = index + j - offset;
      if (k < 0) {
        dropped = true;
        // Goes on rather than stopping, because later values of the same run may lie at or behind
        // the offset.
        continue;
      }
      // Growing with undefined values stands for the sentinels the channel puts into a gap; an
      // index inside the present size leaves the size alone.
      if (k >= static_cast<int>(samples.size())) samples.resize(k + 1, undefValue);
      samples[k] = values[j];
    }
    return dropped ? chan::dropped : chan::ok;
  }
  void write(int n, const double* values) { samples.insert(samples.end(), values, values + n); }
};

// Values every code stores without clipping, a few undefined.
std::vector<double> randomValues(int n, std::mt19937& rng) {
  // The narrowest code, u2, sets the range: 30000 + 32767.5 = 62767.5 stays below its sentinel of
  // 65535, and -30000 stays above 0.
  std::uniform_real_distribution<double> value(-30000.0, 30000.0);
  std::vector<double> v(n);
  // About one value in fifty is undefined, so sentinels also occur among written values and not
  // only in gaps. Generators with a fixed seed make every run repeat the same values.
  for (double& x : v) x = rng() % 50 == 0 ? undefValue : value(rng);
  return v;
}

// n must be above zero, as it is the divisor; the result lies in 0 to n - 1.
int randomBelow(std::mt19937& rng, int n) {
  return static_cast<int>(rng() % static_cast<unsigned>(n));
}

class RewriteRunTest : public ChanTest {
 protected:
  static constexpr int runSamples = 20000;

  // Compares channel 1 with what one write of the model's samples gives in
  // channel 2.
  void expectSameAsOneWrite(int code, const Model& m) {
    {
      // The reference channel ends with its block, so its file is complete when read. The caller
      // must likewise have let channel 1 go before this call.
      auto ref = newChan(2, code, m.offset);
      ASSERT_EQ(ref->write(static_cast<int>(m.samples.size()), m.samples.data()), 0);
    }
    const Bytes got = readBytes(dataFile(1));
    const Bytes want = readBytes(dataFile(2));
    // Has to stop the comparison on different sizes, because std::mismatch below runs to the end
    // of got and would read past the end of a shorter want.
    ASSERT_EQ(got.size(), want.size()) << chan::cod[code];
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_TRUE(diff.first == got.end())
        << chan::cod[code] << ": first difference at byte " << (diff.first - got.begin());
  }

  // One write of undefined samples, then one-sample rewrites in the given order.
  void runOverUndefinedGrid(const std::vector<int>& order) {
    std::mt19937 rng(7);
    const std::vector<double> v = randomValues(runSamples, rng);
    // Writing the full grid first means that every rewrite replaces a sample inside the file.
    // Length must then stay at runSamples, and no gap is ever filled.
    const std::vector<double> grid(runSamples, undefValue);
    for (int code = chan::u2; code <= chan::f4; ++code) {
      // Both sides start afresh for each code: the model is empty, and the channel's default mode
      // empties the file the previous code left.
      Model m{0, {}};
      {
        auto c = newChan(1, code);
        ASSERT_EQ(c->write(runSamples, grid.data()), 0) << chan::cod[code];
        m.write(runSamples, grid.data());
        for (int i : order) {
          ASSERT_EQ(c->rewrite(1, &v[i], i), 0) << chan::cod[code] << " index " << i;
          m.rewrite(1, &v[i], i);
        }
        EXPECT_EQ(c->length, runSamples) << chan::cod[code];
      }
      expectSameAsOneWrite(code, m);
    }
  }
};

TEST_F(RewriteRunTest, OneSampleRewritesInIndexOrderMatchOneWrite) {
  std::vector<int> order(runSamples);
  std::iota(order.begin(), order.end(), 0);
  runOverUndefinedGrid(order);
}

TEST_F(RewriteRunTest, OneSampleRewritesInRandomOrderMatchOneWrite) {
  std::vector<int> order(runSamples);
  std::iota(order.begin(), order.end(), 0);
  // The fixed seed keeps the shuffled order the same from run to run, so a reported index can be
  // reproduced.
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  runOverUndefinedGrid(order);
}

TEST_F(RewriteRunTest, RewritesInIndexOrderWithGapsMatchOneWrite) {
  std::mt19937 rng(3);
  const std::vector<double> v = randomValues(runSamples, rng);
  for (int code = chan::u2; code <= chan::f4; ++code) {
    Model m{25, {}};
    {
      auto c = newChan(1, code, m.offset);
      // Steps of one to three indexes leave gaps of none, one or two samples, which the next
      // rewrite has to fill with sentinels. The first index is the offset itself, so nothing is
      // dropped and each call returns 0.
      for (int i = m.offset; i < m.offset + runSamples; i += 1 + static_cast<int>(rng() % 3)) {
        const double* x = &v[i - m.offset];
        ASSERT_EQ(c->rewrite(1, x, i), 0) << chan::cod[code] << " index " << i;
        m.rewrite(1, x, i);
      }
      EXPECT_EQ(c->Length(), m.offset + static_cast<int>(m.samples.size())) << chan::cod[code];
    }
    expectSameAsOneWrite(code, m);
  }
}

TEST_F(RewriteRunTest, MixedWritesAndRewritesMatchOneWrite) {
  std::mt19937 rng(5);
  const std::vector<double> v = randomValues(runSamples, rng);
  for (int code = chan::u2; code <= chan::f4; ++code) {
    Model m{50, {}};
    {
      auto c = newChan(1, code, m.offset);
      // These ten samples keep the length above zero, which randomBelow needs when a later step
      // picks an index to go back to.
      ASSERT_EQ(c->write(10, v.data()), 0);
      m.write(10, v.data());
      int next = c->Length();
      for (int step = 0; step < runSamples / 4; ++step) {
        const int n = 1 + static_cast<int>(rng() % 3);
        // Stopping three short of the end keeps runs of up to three values inside v.
        const double* x = &v[randomBelow(rng, runSamples - 3)];
        // Of ten kinds, 0 appends and 1 to 3 choose a special index; the other six carry on at
        // next, so runs in sequence are the common case.
        const int kind = static_cast<int>(rng() % 10);
        if (kind == 0) {  // append
          ASSERT_EQ(c->write(n, x), 0) << chan::cod[code] << " step " << step;
          m.write(n, x);
          next = c->Length();
          continue;
        }
        const int r = static_cast<int>(rng() % 1000);
        int index = next;                             // the next index
        if (kind == 1) index = next + 1 + r % 5;      // a gap behind it
        // Gives the indexes 48 to 53 for the offset of 50. A run from 48 loses its first two
        // values, and with one or two values it is lost whole, so the dropped status has to match
        // as well as the bytes.
        if (kind == 2) index = m.offset - 2 + r % 6;  // around the offset
        if (kind == 3) index = m.offset + randomBelow(rng, c->Length() - m.offset);  // back
        const int want = m.rewrite(n, x, index);
        ASSERT_EQ(c->rewrite(n, x, index), want)
            << chan::cod[code] << " step " << step << " index " << index;
        ASSERT_EQ(c->Length(), m.offset + static_cast<int>(m.samples.size()))
            << chan::cod[code] << " step " << step;
        // Follows the last run wherever it went, not the end of the data. After a step back, the
        // following steps in sequence overwrite older samples until another kind moves the place.
        next = index + n;
      }
    }
    expectSameAsOneWrite(code, m);
  }
}

}  // namespace
