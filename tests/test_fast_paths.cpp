// The converter's quick ways of reading a record against the plain ways
// they stand for: the timestamp from the record's digits against the
// date-time text of to_dt_wex, the value against strtod, and the three
// fields of a record, usual or not, against spliter. Each must agree on every input, so the
// inputs are tables of odd texts, every one-character change of them, and
// many generated ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../converter/gsm90.h"
#include "../converter/quick.h"
#include "../dataset/wex.h"
#include "../datetime/dts.h"

namespace {

using namespace conv;

// The count that the plain way gives.
long long textStamp(const std::string& date, const std::string& time) {
  return DT::date(to_dt_wex(date, time)).us;
}

// The texts with every character replaced, in turn, by each of the
// characters of with.
std::vector<std::string> withOneChange(const std::vector<std::string>& texts,
                                       const std::string& with) {
  std::vector<std::string> out = texts;
  for (const std::string& t : texts)
    for (std::size_t i = 0; i < t.size(); ++i)
      for (const char c : with) {
        std::string s = t;
        s[i] = c;
        out.push_back(s);
      }
  return out;
}

// Digits, separators, signs, whitespace and a NUL byte.
const std::string changedBytes("0123569/.:+- \tax\0", 17);

TEST(FastPath, TimestampAgreesWithTheDateTimeTextOnOddFields) {
  const std::vector<std::string> dates = {
      "08/31/2022",         "01/01/2000", "02/29/2024",
      "02/30/2023",         "12/31/9999", "01/01/0000",
      "02/29/0000",         "03/01/0000", "00/10/2022",
      "13/10/2022",         "10/00/2022", "10/32/2022",
      "08/31/2022trailing", "08-31-2022", "8/31/2022",
      "08/31/22",           "",           std::string("08/31/2022\0", 11),
      "99/99/9999"};
  const std::vector<std::string> times = {"235959",
                                          "000000",
                                          "235959.5",
                                          "235959.",
                                          "000000.0000000",
                                          "235959.9999999",
                                          "235959.99999995",
                                          "235959.1234565",
                                          "120000.123456789012345",
                                          "240000",
                                          "236000",
                                          "235960",
                                          "2359",
                                          "23595",
                                          "2359591",
                                          "235959,5",
                                          "235959.5x",
                                          "235959.5.5",
                                          "23:59:59",
                                          "+35959",
                                          "235959e1",
                                          "995959",
                                          ""};
  // Each field of the tables with every other field, and every one-character
  // change of it with every field of the other table.
  const auto agree = [](const std::vector<std::string>& ds, const std::vector<std::string>& ts) {
    for (const std::string& d : ds)
      for (const std::string& t : ts)
        ASSERT_EQ(timestamp(d, t).us, textStamp(d, t)) << "date '" << d << "' time '" << t << "'";
  };
  agree(withOneChange(dates, changedBytes), times);
  agree(dates, withOneChange(times, changedBytes));
}

TEST(FastPath, TimestampAgreesWithTheDateTimeTextOnGeneratedReadings) {
  std::mt19937 rng(20220831);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  char date[16], clock[16];
  for (int k = 0; k < 200000; ++k) {
    // Mostly valid parts, with a margin beyond each end of their ranges.
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", pick(0, 13), pick(0, 32), pick(0, 9999));
    std::snprintf(clock, sizeof clock, "%02d%02d%02d", pick(0, 24), pick(0, 60), pick(0, 60));
    std::string time = clock;
    const int decimals = pick(-1, 10);  // -1: no point
    if (decimals >= 0) time += '.';
    for (int i = 0; i < decimals; ++i) time += static_cast<char>('0' + pick(0, 9));
    ASSERT_EQ(timestamp(date, time).us, textStamp(date, time))
        << "date '" << date << "' time '" << time << "'";
  }
}

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// A number text: sign, digits, point, digits, exponent, and what follows.
std::string numberText(std::mt19937& rng) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(0, 9));
    return s;
  };
  static const char* const signs[] = {"", "", "-", "+"};
  static const char* const tails[] = {"", "", "", "x", "_99", "e", "E+", ".", "-"};
  std::string s = signs[pick(0, 3)];
  // Lengths up to 25 digits cross the bounds of the exact quotient: 2^53 and
  // 22 decimals.
  s += digits(pick(0, 1) ? pick(0, 6) : pick(0, 25));
  if (pick(0, 3) > 0) s += "." + digits(pick(0, 1) ? pick(0, 3) : pick(0, 25));
  if (pick(0, 7) == 0) s += (pick(0, 1) ? "e" : "E-") + digits(pick(0, 4));
  return s + tails[pick(0, 8)];
}

TEST(FastPath, Str2doubleAgreesWithStrtod) {
  const std::string table[] = {"49234.12",
                               "-0",
                               "-0.0",
                               "-.0",
                               "0.",
                               ".",
                               "",
                               "9007199254740993",
                               "900719925474099.3",
                               "1.0000000000000000000000",
                               "0.0000000000000000000001",
                               "0.00000000000000000000001",
                               "0.000000000000000000000001",
                               "4.9e-324",
                               "1e999",
                               "123456789012345678901234"};
  for (const std::string& t : table)
    ASSERT_EQ(bits(str2double(t)), bits(std::strtod(t.c_str(), nullptr))) << "'" << t << "'";
  std::mt19937 rng(49234);
  for (int k = 0; k < 300000; ++k) {
    const std::string t = numberText(rng);
    ASSERT_EQ(bits(str2double(t)), bits(std::strtod(t.c_str(), nullptr))) << "'" << t << "'";
  }
}

// A 46-character line of fields of record-like and odd texts between runs of
// whitespace; the longest text leaves room for only two fields.
std::string recordLine(std::mt19937& rng) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char* const words[] = {"08/31/2022",
                                      "08/31/2022x",
                                      "8/31/2022",
                                      "235959.00",
                                      "2359",
                                      "235",
                                      "49234.12",
                                      "-1.5e3",
                                      "99",
                                      "0000000000",
                                      "nT",
                                      "x",
                                      "235959.000000000000000000000000000"};
  static const char* const spaces[] = {" ", "  ", "\t", " \v", "\f"};
  std::string s = pick(0, 4) == 0 ? spaces[pick(0, 4)] : "";
  while (s.size() < recordSize) s += std::string(words[pick(0, 12)]) + spaces[pick(0, 4)];
  s.resize(recordSize);
  return s;
}

// The readings of the lines, each a 46-character record ended by `end`,
// read as one day must be those of the plain rules, from the first three
// fields of spliter: the value of str2double and the timestamp of the
// date-time text.
void expectPlainReadings(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  DayReadings day;
  const std::optional<std::string> none;
  DayReader reader(day, none, none, text.size());
  reader.feed(text.data(), text.size());
  reader.finish();
  std::size_t next = 0;  // the reading that the next record with a reading gives
  std::vector<std::string_view> f;
  for (const std::string& line : lines) {
    ASSERT_EQ(line.size(), recordSize) << line;
    spliter(line, f);
    if (f.size() < 3 || f[0].size() < 10 || f[1].size() < 4) continue;
    ASSERT_LT(next, day.readings.size()) << line;
    const Reading& r = day.readings[next++];
    EXPECT_EQ(bits(r.value), bits(str2double(f[2]))) << line;
    EXPECT_EQ(r.stamp.us, textStamp(std::string(f[0]), std::string(f[1]))) << line;
  }
  EXPECT_EQ(next, day.readings.size());
}

TEST(FastPath, RecordsGiveTheFirstThreeFieldsOfSpliter) {
  std::mt19937 rng(46);
  std::vector<std::string> lines;
  for (int k = 0; k < 20000; ++k) lines.push_back(recordLine(rng));
  expectPlainReadings(lines);
}

// Records of the usual shape, read in place: their odd dates, times and
// values, every one-character change of them, in an order where records of
// one date follow each other (its conversion is reused) and alternate with
// others.
TEST(FastPath, UsualRecordsGiveThePlainReading) {
  const std::vector<std::string> usual = {
      "08/31/2022 235959.00  49234.12  99  0000000000",
      "08/31/2022 000000.99  00000.00  99  0000000001",
      "08/31/2022 000001.00  99999.99\t 99  0000000002",
      "09/01/2022 000000.00  49234.12\v 99  0000000003",
      "02/29/2024 120000.50  12345.67  99  0000000004",
      "02/30/2023 120000.50  12345.67  99  0000000005",
      "13/01/2022 120000.00  12345.67  99  0000000006",
      "00/01/2022 120000.00  12345.67  99  0000000007",
      "01/00/2022 120000.00  12345.67  99  0000000008",
      "01/32/2022 120000.00  12345.67  99  0000000009",
      "01/01/0000 000000.00  12345.67  99  0000000010",
      "02/29/0000 235959.99  12345.67  99  0000000011",
      "03/01/0000 000000.00  12345.67  99  0000000012",
      "12/31/9999 235959.99  12345.67  99  0000000013",
      "08/31/2022 240000.00  49234.12  99  0000000014",
      "08/31/2022 236000.00  49234.12  99  0000000015",
      "08/31/2022 235960.00  49234.12  99  0000000016",
      "08/31/2022 995959.00  49234.12  99  0000000017",
      "08/31/2022 235959.00  49234.12x 99  0000000018",
      "08/31/2022 235959.00  4923412.  99  0000000019",
  };
  // A usual record after each record: the one of the date before it is then
  // reused or replaced.
  std::vector<std::string> lines;
  for (const std::string& r : withOneChange(usual, changedBytes + "\v\f\xff\xfa\x80")) {
    lines.push_back(r);
    lines.push_back(usual[lines.size() % usual.size()]);
  }
  expectPlainReadings(lines);
  expectPlainReadings(lines, "\r\n");
}

TEST(FastPath, GeneratedUsualRecordsGiveThePlainReading) {
  std::mt19937 rng(20220901);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<std::string> lines;
  char line[64];
  for (int k = 0; k < 100000; ++k) {
    // Runs of one date, as in a day file, and now and then any other.
    const int month = k % 50 == 0 ? pick(0, 13) : 8, day = k % 50 == 0 ? pick(0, 32) : 31;
    std::snprintf(line, sizeof line, "%02d/%02d/%04d %02d%02d%02d.%02d  %05d.%02d  99  %010d",
                  month, day, k % 50 == 0 ? pick(0, 9999) : 2022, pick(0, 24), pick(0, 60),
                  pick(0, 60), pick(0, 99), pick(0, 99999), pick(0, 99), k);
    lines.push_back(line);
  }
  expectPlainReadings(lines);
}

// The readings of text read as one day, as a list, or placed on a grid when
// onGrid; the text is given in pieces of `piece` bytes.
void readDay(std::string text, std::size_t piece, bool onGrid, DayReadings& day) {
  const std::optional<std::string> none;
  DayReader reader(day, none, none, text.size(), onGrid);
  for (std::size_t i = 0; i < text.size(); i += piece)
    reader.feed(&text[i], std::min(piece, text.size() - i));
  reader.finish();
}

// Every value of the usual shape, "00000.00" to "99999.99", in the records
// of a day: the whole parts each with a few decimals, and the small ones
// with every decimal, must read as str2double reads their text.
TEST(FastPath, EveryUsualValueIsTheQuotientOfStr2double) {
  std::vector<std::string> values;
  char v[16];
  for (int whole = 0; whole < 100000; ++whole)
    for (const int decimals : {whole % 100, 99 - whole % 100, (whole * 37) % 100}) {
      std::snprintf(v, sizeof v, "%05d.%02d", whole, decimals);
      values.push_back(v);
    }
  for (int whole = 0; whole < 100; ++whole)
    for (int decimals = 0; decimals < 100; ++decimals) {
      std::snprintf(v, sizeof v, "%05d.%02d", whole, decimals);
      values.push_back(v);
    }
  std::string text;
  for (std::size_t k = 0; k < values.size(); ++k)
    text += "08/31/2022 " + std::string(k % 2 ? "120000.00" : "120000.50") + "  " + values[k] +
            "  99  0000000000\n";
  DayReadings day;
  readDay(text, text.size(), false, day);
  ASSERT_EQ(day.readings.size(), values.size());
  for (std::size_t k = 0; k < values.size(); ++k)
    ASSERT_EQ(bits(day.readings[k].value), bits(str2double(values[k]))) << values[k];
}

// A generated day of usual records, mostly one a second in order from a
// start with a fraction, with gaps, repeats, steps back, readings before the
// start, dates of the day before and after, now and then an odd record or a
// carriage return; with crlf, every line ended by a carriage return and a
// line feed.
std::string generatedDay(std::mt19937& rng, bool crlf) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string text;
  char line[64];
  int day = 15, second = pick(0, 86399 - 4000);
  for (int k = 0, n = pick(1, 4000); k < n; ++k) {
    const int what = pick(0, 99);
    if (what < 3)
      second += pick(2, 100);  // a gap
    else if (what < 5)
      second -= pick(0, 30);  // a repeat or a step back
    else if (what < 6)
      day += pick(-1, 1);  // the day before or after
    else
      ++second;
    const int s = ((second % 86400) + 86400) % 86400;
    std::snprintf(line, sizeof line, "08/%02d/2022 %02d%02d%02d.%02d  %05d.%02d  99  %010d", day,
                  s / 3600, s / 60 % 60, s % 60, pick(0, 99),
                  pick(0, 2) ? pick(8, 99999) : pick(0, 9), pick(0, 99), k);
    text += line;
    if (what == 7) text[text.size() - 20] = 'x';  // a value of another shape
    text += crlf || what == 8 ? "\r\n" : "\n";
  }
  return text;
}

// Placed on a grid as read, a day gives what placing its list of readings
// gives: same count, start and end, and on every grid point the last
// reading that falls on it.
TEST(FastPath, GridHoldsWhatTheListPlaces) {
  std::mt19937 rng(86400);
  for (int round = 0; round < 300; ++round) {
    const std::string text = generatedDay(rng, round % 3 == 0);
    const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 3 * 4096)(rng);
    DayReadings list, placed;
    readDay(text, text.size(), false, list);
    readDay(text, piece, true, placed);
    const DayGrid& g = placed.grid;
    ASSERT_EQ(g.count, list.readings.size());
    ASSERT_FALSE(list.readings.empty());
    ASSERT_EQ(g.start.us, list.readings.front().stamp.us);
    ASSERT_EQ(g.end.us, list.readings.back().stamp.us);
    if (!g.whole) continue;
    std::vector<double> expected;
    for (const Reading& r : list.readings) {
      if (r.stamp.us < g.start.us) continue;
      const auto k = static_cast<std::size_t>((r.stamp.us - g.start.us) / 1000000);
      if (k >= expected.size()) expected.resize(k + 1, UNDEF::undef());
      expected[k] = r.value;
    }
    std::vector<double> got = g.samples;
    got.resize(expected.size(), UNDEF::undef());
    for (std::size_t k = 0; k < expected.size(); ++k)
      ASSERT_EQ(bits(got[k]), bits(expected[k])) << "round " << round << " sample " << k;
  }
}

}  // namespace

// Record lines of 46 characters from the texts, each ended by a line feed,
// in a buffer that the quick way may read ahead in; the first one's shape
// learnt.
struct QuickLines {
  char bytes[4 * quickReach];
  LineShape shape;
  explicit QuickLines(const std::vector<std::string>& texts) {
    std::memset(bytes, '\n', sizeof bytes);
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const std::string record = (texts[k] + std::string(recordSize, '0')).substr(0, recordSize);
      std::memcpy(bytes + k * (recordSize + 1), record.data(), recordSize);
    }
  }
  bool learnt() { return quick::learn(bytes, shape); }
};

// 0 to most, drawn from rng.
int drawn(std::mt19937& rng, int most) {
  return static_cast<int>(rng() % static_cast<unsigned>(most + 1));
}

// The values of two lines, of one sign and with whole and decimal digits
// drawn from rng, read two at a time by the vector way and one at a time by
// the portable way: the integers of their digits, wide or not.
template <bool wide>
void expectValuePair(std::mt19937& rng, const std::string& sign, int whole, int decimals) {
  std::vector<std::string> lines, digits;
  for (int k = 0; k < 2; ++k) {
    std::string w, d;
    for (int i = 0; i < whole; ++i) w += static_cast<char>('0' + drawn(rng, 9));
    for (int i = 0; i < decimals; ++i) d += static_cast<char>('0' + drawn(rng, 9));
    lines.push_back("08/31/2022 000000.00 " + sign + w + (d.empty() ? "" : "." + d) + " 9 ");
    digits.push_back(w + d);
  }
  QuickLines q(lines);
  ASSERT_TRUE(q.learnt()) << lines[0];
  ASSERT_EQ(q.shape.wide, wide) << lines[0];
  const quick::RunOf run(q.shape);
  long long two[2];
  quick::twoValueDigits<wide>(q.bytes, run, two);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(two[k], std::stoll(digits[k])) << lines[k];
    EXPECT_EQ(quick::valueDigits<wide>(q.bytes + k * (recordSize + 1), run), two[k]) << lines[k];
  }
}

// Every clock of hours 00 to 29 and minutes and seconds 00 to 99, with the
// fraction given, read by the vector way and by the portable way.
template <quick::Fraction kind>
void expectClocks(const std::string& fraction) {
  QuickLines q({"08/31/2022 000000" + fraction + " 49234.12 99 "});
  ASSERT_TRUE(q.learnt()) << fraction;
  const quick::RunOf run(q.shape);
  char* const clock = q.bytes + q.shape.time;
  for (int hhmmss = 0; hhmmss < 300000; ++hhmmss) {
    for (int k = 5, c = hhmmss; k >= 0; --k, c /= 10) clock[k] = static_cast<char>('0' + c % 10);
    long long vector = -1, portable = -1;
    ASSERT_EQ(quick::timeUs<kind>(clock, run, vector),
              quick::portable::timeUs<kind>(clock, run, portable))
        << std::string(clock, 6) << fraction;
    ASSERT_EQ(vector, portable) << std::string(clock, 6) << fraction;
  }
}

// The vector way of reading a clock and the values of two lines against the
// portable way of words, which other machines take: every clock of hours 00
// to 29 and minutes and seconds 00 to 99 with fractions of every length,
// and generated values of every width, with a sign and without.
TEST(FastPath, VectorWayEqualsThePortableWay) {
  for (const std::string fraction : {"", ".0", ".9", ".45", ".999", ".1234", ".99999", ".999999"})
    expectClocks<quick::Fraction::toSix>(fraction);
  for (const std::string fraction : {".9999995", ".9999994", ".0000005", ".1234567"})
    expectClocks<quick::Fraction::seven>(fraction);
  std::mt19937 rng(20221231);
  for (int k = 0; k < 20000; ++k) {
    const std::string sign = k % 3 == 0 ? "-" : k % 3 == 1 ? "+" : "";
    // More than eight digits: the wide values.
    const int wholeWide = 2 + static_cast<int>(rng() % 6);
    expectValuePair<true>(rng, sign, wholeWide, 9 - wholeWide + drawn(rng, wholeWide - 2));
    // At most eight digits, at most seven on either side of the point, with
    // a point or without.
    const int whole = drawn(rng, 7), least = whole == 0 ? 1 : 0;
    expectValuePair<false>(rng, sign, whole, least + drawn(rng, std::min(7, 8 - whole) - least));
  }
}

// The bounds check of the vector way against the portable one: lines of
// several layouts against their shapes, with every byte of the 48 checked
// changed to every other value.
TEST(FastPath, VectorBoundsCheckEqualsThePortableOne) {
  for (const std::string line :
       {"08/31/2022 235959.00  49234.12  99  0000000000", "08-31-2022 235959 -4923 Q",
        "  08/31/2022\t235959.1234567\t+49234.123456 ", "08.31.2022 235959.123 49234.1 99 x y z"}) {
    QuickLines q({line, line});
    ASSERT_TRUE(q.learnt()) << line;
    const quick::Bounds bounds(q.shape);
    ASSERT_TRUE(quick::fits(q.bytes, bounds)) << line;
    for (std::size_t k = 0; k < LineShape::places; ++k) {
      const char kept = q.bytes[k];
      for (int c = 0; c < 256; ++c) {
        q.bytes[k] = static_cast<char>(c);
        ASSERT_EQ(quick::fits(q.bytes, bounds), quick::portable::fits(q.bytes, bounds))
            << line << " byte " << k << " = " << c;
      }
      q.bytes[k] = kept;
    }
  }
}
