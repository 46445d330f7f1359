// quick: the reading of one line of a day file in place, which the day
// reader of gsm90 tries on every line before the plain way. It takes every
// record of the usual forms that the day-file rules admit, whatever its
// spacing, separators, widths and line end, and gives exactly the reading of
// the plain way; a line it does not take whole is left to the plain way.
// quick.cpp holds the scan of a line and the table of its steps against the
// plain rules; the part that runs for every line is here, to be inlined.
// Digits are read eight at a time in 64-bit words; on x86-64 a clock with
// its fraction, and the values of two lines, two words at a time in SSE2
// vectors, which also check a line against its shape.
#ifndef MAGWEX_CONVERTER_QUICK_H
#define MAGWEX_CONVERTER_QUICK_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "grid.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define MAGWEX_QUICK_SSE2 1
#endif

namespace conv {

// Bytes from a line's start on that quickLines may read; a line with fewer
// behind its start in the buffer is for the plain way.
constexpr std::size_t quickReach = 64;

// The shape of the last line that quickLines took: the bounds that every
// byte of a line of the same shape lies in, and where its fields are. The
// lines of a day file mostly share one, so a line is scanned only when it
// does not fit the shape of the line before. The bounds fix the date field,
// whose midnight is kept too.
struct LineShape {
  // A byte b fits place k when (b - low[k]) modulo 256 is at most span[k]:
  // the byte itself (span 0), a digit ('0', 9), or, after the value, any byte
  // but a line end, vertical tab or form feed (14, 251: 10 to 13 wrap above).
  static constexpr std::size_t places = 48;  // three vectors of 16
  unsigned char low[places] = {}, span[places] = {};
  char date[10] = {};       // the date field
  long long midnight = -1;  // of the date field, in microseconds from day 0
  unsigned size = 0;        // of the line, its line end included; 0: none yet
  unsigned time = 0;        // where the clock's six digits begin
  unsigned fraction = 0;    // digits of its fraction, 0 to 7
  unsigned valueEnd = 0;    // one past the value's last character
  // The value's decimals at the top of the word that ends at valueEnd, its
  // whole part (which ends at the point, or the value's end) just below
  // their places in the word that ends at wholeEnd, so that the two words
  // join; of a value of more than eight digits, which is wide, at the top of
  // the word that ends at the point.
  std::uint64_t wholeBytes = 0, decimalBytes = 0;
  unsigned wholeEnd = 0, whole = 0, decimals = 0;
  bool wide = false;
  bool negative = false;
};

namespace quick {

using Word = std::uint64_t;
constexpr Word ones = 0x0101010101010101;  // 1 in every byte
constexpr Word high = 0x80 * ones;         // the high bit of every byte
constexpr unsigned mostDigits = 7;         // of a fraction, and of either part of a value
constexpr unsigned usDigits = 6;           // of a fraction, that count whole microseconds
// Bytes of a word before the fraction's six digits that leave them at its
// top.
constexpr unsigned beforeFraction = 2;
constexpr std::uint64_t tens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
// The powers of ten that are exact doubles: a quotient by one of them rounds
// once.
constexpr double exactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A digit times 256 plus the next digit, times pairWeight, holds ten times
// the first plus the second in its high byte.
constexpr unsigned pairWeight = 10 * 256 + 1;

// The value v, which the compiler is made to take as unknown. A
// multiplication by a constant that it knows it turns into shifts and adds,
// three instructions for one, and the loops of the quick way are bound by
// the number of their instructions.
template <class T>
inline T opaque(T v) {
  __asm__("" : "+r"(v));
  return v;
}

// The eight bytes at p as a word, the first one lowest.
inline Word load(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  return w;
}

// The digits of a word, one in each byte, first digit lowest, paired into
// two-digit numbers in the low byte of each 16-bit lane: each byte times 10
// plus the byte after it (pairWeight). A zero byte counts as 0.
inline Word digitPairs(Word w) { return ((w & 0x0F * ones) * opaque(Word{pairWeight})) >> 8; }

// The eight digits of w as a number, the first digit the highest (zero
// bytes lead, so digits moved to the top of a word read as they are): pairs
// joined into fours (6553601 is 100 * 2^16 + 1), fours into eight
// (42949672960001 is 10000 * 2^32 + 1).
inline std::uint64_t eightDigits(Word w) {
  w = ((digitPairs(w) & 0x00FF00FF00FF00FF) * 6553601) >> 16;
  return ((w & 0x0000FFFF0000FFFF) * 42949672960001) >> 32;
}

// The byte v placed in byte k of a word.
constexpr Word byteAt(unsigned v, int k) { return Word{v} << (8 * k); }

// Seconds from midnight of the six clock digits at t, hhmmss; -1 when
// DT::setDate refuses the hour, the minute or the second. The pairs sit in
// bytes 0, 2 and 4; each above its highest value carries into the high bit
// of its byte. Then hours times 3600, minutes times 60 and the seconds land
// on bit 40 in one multiplication, every other product below bit 35 or above
// bit 57.
inline long long clockSeconds(const char* t) {
  constexpr Word lanes = byteAt(0xFF, 0) | byteAt(0xFF, 2) | byteAt(0xFF, 4);
  constexpr Word over = byteAt(0x7F - 23, 0) | byteAt(0x7F - 59, 2) | byteAt(0x7F - 59, 4);
  const Word hms = digitPairs(load(t)) & lanes;
  if (((hms + over) & high & lanes) != 0) return -1;
  constexpr int at = 40;
  constexpr Word join = Word{3600} << at | Word{60} << (at - 16) | Word{1} << (at - 32);
  constexpr Word seconds = (Word{1} << 17) - 1;  // 86399 fits
  return static_cast<long long>((hms * join) >> at & seconds);
}

// Sixteen bytes compared at once: a vector of the compiler (GCC and Clang),
// which uses the machine's vector instructions where it has them.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

inline Bytes16 vectorAt(const void* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The bounds of a shape as vectors, taken once for a run of lines.
struct Bounds {
  Bytes16 low[3], span[3];
  explicit Bounds(const LineShape& s) {
    for (int k = 0; k < 3; ++k) {
      low[k] = vectorAt(s.low + 16 * k);
      span[k] = vectorAt(s.span + 16 * k);
    }
  }
};

// Scans the line at p and makes s its shape when it is one that quickLines
// takes (quick.cpp); false otherwise, s unchanged.
bool learn(const char* p, LineShape& s);

}  // namespace quick

// The lines that quickLines read: their values, and the microseconds of
// their clocks.
struct QuickBatch {
  static constexpr std::size_t most = 64;
  long long digits[most];  // of the values: the integer of their digits
  long long us[most];      // of the clock from midnight
  // The power of ten of the values' decimals, negative for a negative value:
  // a quotient by it is exactly the negation of the quotient by its size.
  double divisor = 1;
  std::size_t count = 0;
};

// The reading of line k of a batch read with the shape s: its value, as
// str2double reads it (the integer of its digits, exact below 2^53, over an
// exact power of ten: one rounding), and the timestamp from the midnight of
// the date. The digits are converted and divided here, where the reading is
// kept: off the longest chain of the reading loop, and with no pass of its
// own over the batch. Taken with sign, they convert the quickest.
inline Reading quickReading(const QuickBatch& b, std::size_t k, const LineShape& s) {
  return Reading{static_cast<double>(b.digits[k]) / b.divisor, DT::date(s.midnight + b.us[k])};
}

namespace quick {

// What a run of lines of one shape takes of it, once for the run: where the
// clock begins and where the value ends, how the fraction's digits and the
// value's go to the top of their words, and the scale of each.
struct RunOf {
  explicit RunOf(const LineShape& s)
      : size(s.size),
        time(s.time),
        wholeEnd(s.wholeEnd),
        valueEnd(s.valueEnd),
        fractionBytes(((Word{1} << (8 * s.fraction)) - 1) << (8 * beforeFraction)),
        wholeScale(tens[s.decimals]),
        wholeBytes(s.wholeBytes),
        decimalBytes(s.decimalBytes) {}
  unsigned size, time, wholeEnd, valueEnd;
  // The digits of the fraction in the word that begins beforeFraction bytes
  // before the fraction: a seventh falls off its top, leaving the six that
  // count whole microseconds; none when there is no fraction.
  Word fractionBytes;
  std::uint64_t wholeScale;
  Word wholeBytes, decimalBytes;
};

// What a clock has after its six digits: nothing, a fraction of one to six
// digits, or one of seven, whose seventh rounds the microseconds.
enum class Fraction { none, toSix, seven };

// Where the fraction of the clock at t begins, and the microsecond that its
// seventh digit adds: one from 5 on, tenths of a microsecond rounded half up.
constexpr unsigned fractionAt = 7;
template <Fraction kind>
inline long long roundingUs(const char* t) {
  return kind == Fraction::seven && t[fractionAt + usDigits] >= '5';
}

// The digits of the value of a line as one integer: the whole part's word
// and the decimals' joined into one, or, wide, the two read apart.
template <bool wide>
inline long long valueDigits(const char* p, const RunOf& r) {
  const Word whole = load(p + r.wholeEnd - 8) & r.wholeBytes;
  const Word decimals = load(p + r.valueEnd - 8) & r.decimalBytes;
  if (wide)
    return static_cast<long long>(eightDigits(whole) * r.wholeScale + eightDigits(decimals));
  return static_cast<long long>(eightDigits(whole | decimals));
}

// The steps that x86-64 takes in SSE2 vectors below, the portable way:
// what other machines take, and the references that the tests hold the
// vector way to.
namespace portable {

// Whether every byte of the line at p lies within the bounds b.
inline bool fits(const char* p, const Bounds& b) {
  // A byte minus low, taken without sign, is at most span when the larger of
  // the two is span.
  const auto off = [&](int k) {
    const Bytes16 d = vectorAt(p + 16 * k) - b.low[k];
    return (d > b.span[k] ? d : b.span[k]) ^ b.span[k];
  };
  const Bytes16 out = off(0) | off(1) | off(2);
  Word halves[2];
  std::memcpy(halves, &out, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

// Microseconds from midnight of the clock at t and its fraction of the kind
// given, as DT::frd counts the fraction: padded to seven digits, tenths of a
// microsecond rounded half up. The first six digits at the top of a word
// whose other bytes are made zeros are the microseconds, padded. Into us;
// false when clockSeconds refuses the clock.
template <Fraction kind>
inline bool timeUs(const char* t, const RunOf& r, long long& us) {
  const long long seconds = clockSeconds(t);
  if (seconds < 0) return false;
  const std::uint64_t fraction =
      eightDigits(load(t + fractionAt - beforeFraction) & r.fractionBytes);
  us = seconds * DT::usPerS + static_cast<long long>(fraction) + roundingUs<kind>(t);
  return true;
}

// valueDigits of the line at p and of the line after it, into two.
template <bool wide>
inline void twoValueDigits(const char* p, const RunOf& r, long long* two) {
  two[0] = valueDigits<wide>(p, r);
  two[1] = valueDigits<wide>(p + r.size, r);
}

}  // namespace portable

#ifdef MAGWEX_QUICK_SSE2
// Two words of digits side by side, in the two 64-bit lanes of an SSE2
// vector, read as eightDigits reads one: half the instructions a number.

// The words at a and b, of each byte in masks a and b its low four bits
// (of a digit, its value), every other byte zero.
inline __m128i twoWords(const char* a, Word maskA, const char* b, Word maskB) {
  const auto word = [](const char* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  };
  return _mm_and_si128(_mm_unpacklo_epi64(word(a), word(b)),
                       _mm_set_epi64x(static_cast<long long>(maskB & 0x0F * ones),
                                      static_cast<long long>(maskA & 0x0F * ones)));
}

// opaque for a vector, which lives in a vector register.
inline __m128i opaque(__m128i v) {
  __asm__("" : "+x"(v));
  return v;
}

// The digit pairs of digits (of 0 to 9 each), as digitPairs: each 16-bit
// lane times pairWeight holds ten times its first digit plus its second in
// its high byte.
inline __m128i pairsOf(__m128i digits) {
  return _mm_srli_epi16(_mm_mullo_epi16(digits, opaque(_mm_set1_epi16(pairWeight))), 8);
}

// Each 64-bit lane of pairs p0 p1 p2 p3 (the lowest first) as
// (p0 * w0 + p1 * w1) * m + p2 * w2 + p3 * w3, with the weights of its lane.
inline __m128i joined(__m128i pairs, __m128i pairWeights, __m128i fourWeights) {
  const __m128i fours = _mm_madd_epi16(pairs, pairWeights);
  return _mm_add_epi64(_mm_mul_epu32(fours, fourWeights), _mm_srli_epi64(fours, 32));
}

// The eight digits of each lane of digits as a number, as eightDigits reads
// a word.
inline __m128i eightDigitsEach(__m128i digits) {
  return joined(pairsOf(digits), _mm_set1_epi32(1 << 16 | 100), _mm_set1_epi64x(10000));
}

// The low lane of v and the high one.
inline long long lowLane(__m128i v) { return _mm_cvtsi128_si64(v); }
inline long long highLane(__m128i v) { return _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)); }

inline __m128i vectorOf(Bytes16 v) {
  __m128i m;
  std::memcpy(&m, &v, sizeof m);
  return m;
}

// portable::fits with SSE2: a byte minus low, taken without sign, is at
// most span when span taken from it with saturation leaves 0.
inline bool fits(const char* p, const Bounds& b) {
  const auto over = [&](int k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    return _mm_subs_epu8(_mm_sub_epi8(v, vectorOf(b.low[k])), vectorOf(b.span[k]));
  };
  const __m128i out = _mm_or_si128(_mm_or_si128(over(0), over(1)), over(2));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(out, _mm_setzero_si128())) == 0xFFFF;
}

// portable::timeUs with the clock's pairs and the fraction's side by side:
// the clock's lane weighs its pairs hh, mm, ss by 3600, 60 and 1, and the
// pair of the two bytes after them by 0; the fraction's joins its pairs as
// eightDigits does.
template <Fraction kind>
inline bool timeUs(const char* t, const RunOf& r, long long& us) {
  constexpr short any = 0x7FFF;
  const __m128i pairs =
      pairsOf(twoWords(t, ~Word{0}, t + fractionAt - beforeFraction, r.fractionBytes));
  if (_mm_movemask_epi8(
          _mm_cmpgt_epi16(pairs, _mm_setr_epi16(23, 59, 59, any, any, any, any, any))))
    return false;
  const __m128i sums =
      joined(pairs, _mm_setr_epi16(3600, 60, 1, 0, 100, 1, 100, 1), _mm_setr_epi32(1, 0, 10000, 0));
  us = lowLane(sums) * DT::usPerS + highLane(sums) + roundingUs<kind>(t);
  return true;
}

// portable::twoValueDigits with the words of the two lines side by side,
// and wide, the whole parts' and the decimals' apart, the whole parts then
// scaled.
template <bool wide>
inline void twoValueDigits(const char* p, const RunOf& r, long long* two) {
  const char* const q = p + r.size;
  const __m128i whole =
      twoWords(p + r.wholeEnd - 8, r.wholeBytes, q + r.wholeEnd - 8, r.wholeBytes);
  const __m128i decimals =
      twoWords(p + r.valueEnd - 8, r.decimalBytes, q + r.valueEnd - 8, r.decimalBytes);
  const __m128i values =
      wide ? _mm_add_epi64(_mm_mul_epu32(eightDigitsEach(whole),
                                         _mm_set1_epi64x(static_cast<long long>(r.wholeScale))),
                           eightDigitsEach(decimals))
           : eightDigitsEach(_mm_or_si128(whole, decimals));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(two), values);
}
#else
using portable::fits;
using portable::timeUs;
using portable::twoValueDigits;
#endif

// Microseconds from midnight of the clock at t, into us; false when it is
// refused. Of a clock without a fraction, its seconds alone.
template <Fraction kind>
inline bool clockUs(const char* t, const RunOf& r, long long& us) {
  if (kind != Fraction::none) return timeUs<kind>(t, r, us);
  const long long seconds = clockSeconds(t);
  us = seconds * DT::usPerS;
  return seconds >= 0;
}

// The digits of the values of the n lines from p on, each as one integer,
// into digits: two lines at a time.
template <bool wide>
inline void valuesOf(const char* p, std::size_t n, const RunOf& r, long long* digits) {
  std::size_t k = 0;
  for (; k + 2 <= n; k += 2) twoValueDigits<wide>(p + k * r.size, r, digits + k);
  if (k < n) digits[k] = valueDigits<wide>(p + k * r.size, r);
}

// quickLines for lines of the shape s, which the first line fits, made for
// the kind of its clock's fraction and for the width of its value.
template <Fraction kind, bool wide>
std::size_t linesOf(const char* p, std::size_t n, const LineShape& s, QuickBatch& b) {
  const Bounds in(s);
  const RunOf r(s);
  const std::size_t most = std::min(QuickBatch::most, (n - quickReach) / r.size + 1);
  // The clocks first, as far as the lines fit and their clocks are taken;
  // then the values of those lines.
  const char* line = p;
  long long* us = b.us;
  for (long long* const end = b.us + most;;) {
    if (!clockUs<kind>(line + r.time, r, *us)) break;
    ++us;
    line += r.size;
    if (us == end || !fits(line, in)) break;
  }
  b.count = static_cast<std::size_t>(us - b.us);
  valuesOf<wide>(p, b.count, r, b.digits);
  b.divisor = s.negative ? -exactTens[s.decimals] : exactTens[s.decimals];
  return static_cast<std::size_t>(line - p);
}

// The same, made for the width of the value of s.
template <Fraction kind>
std::size_t linesOf(const char* p, std::size_t n, const LineShape& s, QuickBatch& b) {
  return s.wide ? linesOf<kind, true>(p, n, s, b) : linesOf<kind, false>(p, n, s, b);
}

}  // namespace quick

// The lines from p on (n bytes) that the quick way takes, as far as they
// share a shape, at most QuickBatch::most of them, into b; returns their
// bytes, line ends included. A line is a record that the quick way takes
// when it has 46 bytes without a line feed or carriage return, then a line
// feed or a carriage return and a line feed; blanks, tabs, vertical tabs or
// form feeds before and between the fields; a date field of 10 characters
// with digits where to_dt_wex takes them; a clock of six digits, hour <= 23
// and minute and second <= 59, with no fraction or '.' and 1 to 7 digits; a
// value of an optional sign, at most seven digits, an optional point and at
// most seven digits (one digit at least) that whitespace follows; anything
// after the value. quickReading gives the reading that spliter, str2double
// and timestamp give for it. 0 when the first line is none such. shape is
// that of the line before and becomes that of these lines; a line is read
// only where quickReach bytes are there from its start.
inline std::size_t quickLines(const char* p, std::size_t n, LineShape& shape, QuickBatch& b) {
  b.count = 0;
  if (n < quickReach) return 0;
  if ((shape.size == 0 || !quick::fits(p, quick::Bounds(shape))) && !quick::learn(p, shape))
    return 0;
  using quick::Fraction;
  if (shape.fraction == 0) return quick::linesOf<Fraction::none>(p, n, shape, b);
  if (shape.fraction < quick::mostDigits) return quick::linesOf<Fraction::toSix>(p, n, shape, b);
  return quick::linesOf<Fraction::seven>(p, n, shape, b);
}

}  // namespace conv

#endif  // MAGWEX_CONVERTER_QUICK_H
