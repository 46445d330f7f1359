#include "wex.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>
#include <type_traits>
#include <utility>

namespace {

// Whitespace and letters of the C locale, without locale lookups.
bool isWhitespace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isAlnum(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// ---- Paths ---------------------------------------------------------------------

namespace {

// Index just behind the last separator, after an optional drive prefix.
std::size_t nameStart(const std::string& p) {
  const std::size_t s = p.size() > 1 && p[1] == ':' ? 2 : 0;
  std::size_t at = s;
  for (std::size_t i = s; i < p.size(); ++i)
    if (isSeparator(p[i])) at = i + 1;
  return at;
}

}  // namespace

std::string common_errors::strfile(const std::string& p) { return p.substr(nameStart(p)); }
std::string common_errors::strpath(const std::string& p) { return p.substr(0, nameStart(p)); }

// ---- Undefined values ------------------------------------------------------------

float UNDEF::undef() { return Undef; }
bool UNDEF::isValid(double const& x) { return x < static_cast<double>(tUndef); }

// ---- Key-value text ---------------------------------------------------------------

namespace {

// Consumes whitespace and then one more character, which it returns (EOF at
// the end of input).
int nextNonspace(std::istream& in) {
  int c;
  do c = in.get();
  while (c != EOF && isWhitespace(c));
  return c;
}

// Reads raw value characters up to a terminator that is not doubled; "}}"
// stands for one '}'. False when the input ends first.
bool readEscaped(std::istream& in, char terminator, std::string& out) {
  out.clear();
  for (;;) {
    const int c = in.get();
    if (c == EOF) return false;
    if (c == terminator) {
      if (in.peek() != terminator) return true;
      in.get();
    }
    out += static_cast<char>(c);
  }
}

// Folds runs of whitespace to one blank and drops leading and trailing ones.
void fold(std::string& s) {
  std::size_t n = 0;
  bool blank = true;
  for (const char c : s) {
    const bool ws = isWhitespace(static_cast<unsigned char>(c));
    if (!ws || !blank) s[n++] = ws ? ' ' : c;
    blank = ws;
  }
  if (n > 0 && blank) --n;
  s.resize(n);
}

// Collects the text up to the next '}' and hands it to a DT parser.
template <class T>
std::istream& parseUntilBrace(std::istream& in, T& v) {
  std::string text;
  while (in.good()) {
    const int c = in.peek();
    if (c == EOF || c == '}') break;
    text += static_cast<char>(in.get());
  }
  if (!v.set(text)) in.setstate(std::ios::badbit);
  return in;
}

}  // namespace

basic_val::basic_val(const char* key) : name(key) {}
basic_val::~basic_val() = default;
const std::string& basic_val::key() const { return name; }
bool basic_val::isast() const { return !name.empty() && name.back() == '*'; }

template <class T>
val<T>::val(T& t, const char* key, int st) : basic_val(key), state(st), target(&t) {}

template <class T>
bool val<T>::set(std::ifstream& in, char terminator) {
  in >> *target;
  const int c = nextNonspace(in);
  const bool ok = !in.fail() && c == terminator;
  state = ok ? 1 : -2;
  return ok;
}

template <>
bool val<std::string>::set(std::ifstream& in, char terminator) {
  const bool ok = readEscaped(in, terminator, *target);
  if (!isast()) fold(*target);
  state = ok ? 1 : -2;
  return ok;
}

template <class T>
const std::string& val<T>::get() {
  if (state < 0) {
    text.clear();
  } else {
    std::ostringstream out;
    out << *target;
    text = out.str();
  }
  return text;
}

template class val<int>;
template class val<double>;
template class val<std::string>;
template class val<DT::date>;
template class val<DT::time>;

wrstr::wrstr(const std::string& s) : str(&s) {}

std::ifstream& operator>>(std::ifstream& in, basic_val& v) {
  v.set(in, '}');
  return in;
}

std::ostream& operator<<(std::ostream& out, const wrstr& w) {
  for (const char c : *w.str) {
    out.put(c);
    if (c == '}') out.put(c);
  }
  return out;
}

std::istream& operator>>(std::istream& in, DT::date& d) { return parseUntilBrace(in, d); }
std::istream& operator>>(std::istream& in, DT::time& t) { return parseUntilBrace(in, t); }
std::ostream& operator<<(std::ostream& out, const DT::date& d) { return out << d.getstr(6); }
std::ostream& operator<<(std::ostream& out, const DT::time& t) { return out << t.get(); }

char iwex::rds(std::ifstream& in) {
  if (nextNonspace(in) != '[') return 0;
  const int c = nextNonspace(in);
  if (c == EOF) return 0;
  if (c != ']') {
    int e;
    do e = in.get();
    while (e != EOF && e != ']');
    if (e == EOF) return 0;
  }
  return c == ']' ? ' ' : toLower(static_cast<char>(c));
}

int iwex::rdkey(int n, basic_val** table, std::ifstream& in) {
  int result = 0;
  while (result == 0) {
    // Only a stream that failed before this entry ends the section; one
    // that meets the end of input here fails in the key scan below (-1),
    // even where the last value looked past its '}' and so met it first.
    const bool failed = in.fail();
    while (isWhitespace(in.peek())) in.get();
    if (failed || in.peek() == '[') break;
    std::string key;
    int c = in.get();
    for (; c != EOF && isAlnum(c); c = in.get()) key += static_cast<char>(c);
    if (c == '*') {
      key += '*';
      c = in.get();
    }
    while (c != EOF && isWhitespace(c)) c = in.get();
    if (in.fail()) {
      result = -1;
    } else if (c != '{') {
      result = -2;
    } else {
      basic_val** end = table + n;
      basic_val** v = std::find_if(table, end, [&](basic_val* b) { return b->key() == key; });
      if (v == end) {
        result = -3;
      } else {
        in >> **v;
        if (in.fail()) result = -4;
      }
    }
  }
  return result;
}

// ---- Channel ---------------------------------------------------------------------

namespace {

// Samples are encoded into a block of this many bytes and written a block at
// a time: a stream write per sample would cost more than its encoding.
constexpr int blockBytes = 1 << 16;

// Writes n samples of size bytes each, a block at a time while the stream
// is good: encode(from, to, b) puts samples from to to - 1 at b.
template <class Encode>
void putBlocks(std::ostream& out, int n, int size, Encode encode) {
  char block[blockBytes];
  const int perBlock = blockBytes / 4;  // all 4 bytes are stored, size kept
  for (int i = 0; i < n && out.good();) {
    const int end = i + std::min(n - i, perBlock);
    encode(i, end, block);
    out.write(block, static_cast<std::streamsize>(end - i) * size);
    i = end;
  }
}

// Stores the 4 bytes of v at b, lowest first.
void storeLe(char* b, std::uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  std::memcpy(b, &v, sizeof v);
}

// Writes n samples of size bytes each, the low-order bytes of bits(i) for
// sample i, lowest first, while the stream is good.
template <class Bits>
void putLe(std::ostream& out, int n, int size, Bits bits) {
  putBlocks(out, n, size, [size, &bits](int from, int to, char* b) {
    for (int i = from; i < to; ++i, b += size) storeLe(b, bits(i));
  });
}

// Two samples at a time, in the machine's vector registers where it has
// them (a vector of GCC and Clang).
using Doubles2 = double __attribute__((vector_size(16)));
using Floats2 = float __attribute__((vector_size(8)));

// Below this a double rounds to -infinity as a float; converting it
// directly would leave the float range.
constexpr double negOverflow = -0x1.ffffffp127;

constexpr double f4Lowest = std::numeric_limits<float>::lowest();
constexpr double f4Highest = static_cast<double>(UNDEF::maxValid);
constexpr double f4Undef = static_cast<double>(UNDEF::Undef);

// The doubles that the pair y of samples v narrows to as getValid<float>
// gives them, and Undef where v is not valid, chosen without branches: each
// is made a double that narrows exactly or within the float range.
Doubles2 keptF4(Doubles2 v, Doubles2 y) {
  constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
  Doubles2 kept = y < f4Lowest ? f4Lowest : y;
  kept = kept > f4Highest ? f4Highest : kept;
  kept = y <= negOverflow ? minusInfinity : kept;
  const auto stored = (v < static_cast<double>(UNDEF::tUndef)) & (y <= f4Highest);
  return stored ? kept : f4Undef;
}

// The f4 bits of the samples (x[i] - base) / k + w (unit: k is 1 and not
// divided by), i from `from` to `to` - 1, at b, two at a time: those of
// getValid<float>, and Undef where x[i] is not valid. A pair of valid
// samples within the float range, nearly every pair, narrows as it is.
void putF4(const double* x, int from, int to, double base, double k, bool unit, double w, char* b) {
  int i = from;
  for (; i + 2 <= to; i += 2, b += 8) {
    Doubles2 v;
    std::memcpy(&v, x + i, sizeof v);
    const Doubles2 d = v - base;
    const Doubles2 y = (unit ? d : d / k) + w;
    const auto plain =
        (y >= f4Lowest) & (y <= f4Highest) & (v < static_cast<double>(UNDEF::tUndef));
    const Floats2 f = __builtin_convertvector(plain[0] & plain[1] ? y : keptF4(v, y), Floats2);
    std::uint32_t bits[2];
    std::memcpy(bits, &f, sizeof bits);
    storeLe(b, bits[0]);
    storeLe(b + 4, bits[1]);
  }
  if (i < to) {
    // The odd last one the same way, as a pair with an undefined sample.
    const double pair[2] = {x[i], UNDEF::undef()};
    char bytes[8];
    putF4(pair, 0, 2, base, k, unit, w, bytes);
    std::memcpy(b, bytes, 4);
  }
}

std::uint32_t bitsOf(unsigned int s) { return s; }
std::uint32_t bitsOf(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// A data file stays below 2^31 bytes.
constexpr long long maxBytes = INT_MAX;

// Samples decoded per read from the stream.
constexpr long long readChunk = blockBytes / 4;

// The little-endian sample of size bytes at p.
std::uint32_t getLe(const unsigned char* p, int size) {
  std::uint32_t bits = 0;
  for (int i = size - 1; i >= 0; --i) bits = bits << 8 | p[i];
  return bits;
}

// Decoders of one stored sample, with k = scale * sensitivity.
double decodeInt(std::uint32_t s, unsigned int sentinel, double zero, double k, double base) {
  if (s == sentinel) return std::numeric_limits<double>::quiet_NaN();
  return (s - zero) * k + base;
}
double decodeF4(std::uint32_t bits, double k, double base) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  if (!UNDEF::isValid(f)) return std::numeric_limits<double>::quiet_NaN();
  return f * k + base;
}

}  // namespace

const std::string chan::cod[5] = {"u2", "u3", "u4", "f4", "txt"};
const std::ios_base::openmode chan::opm[3] = {
    std::ios::in | std::ios::binary, std::ios::in | std::ios::out | std::ios::binary,
    std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary};
const int chan::lSize[4] = {2, 3, 4, 4};
const double chan::rBase[4] = {32767.0, 8388607.0, 2147483647.0, 0.0};
const double chan::wBase[4] = {32767.5, 8388607.5, 2147483647.5, 0.0};
const unsigned int chan::tValid[3] = {0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu};

chan::chan(const std::string& path, int number, int cd, int off, int md)
    : file(path + "." + std::to_string(number)),
      code(cd),
      offset(off),
      channel(number),
      status(described),
      mode(md) {}

chan::chan(const std::string& path, const chan& t, int md, int number)
    : code(t.code),
      scale(t.scale),
      sensitivity(t.sensitivity),
      base(t.base),
      delay(t.delay),
      channel(number >= 0 ? number : t.channel),
      name(t.name),
      unit(t.unit),
      rotation(t.rotation),
      comment(t.comment),
      status(described),
      mode(md) {
  file = path + "." + std::to_string(channel);
}

chan::chan(std::ifstream& in, const std::string& dir, int md) : mode(md) { init(in, dir); }

chan::~chan() = default;

void chan::init() {
  // A blank channel holds the defaults of the member initialisers; it takes
  // over what init keeps (mode and the data file) and then replaces this one.
  chan blank;
  blank.mode = mode;
  blank.stream.swap(stream);
  blank.at = at;
  *this = std::move(blank);
}

chan* chan::Name(const std::string& n) {
  name = n;
  return this;
}

chan* chan::Unit(const std::string& u) {
  unit = u;
  return this;
}

int chan::Status() const { return status; }
int chan::Channel() const { return channel; }
int chan::Length() const {
  // A read description may hold any offset and length; the sum saturates.
  return static_cast<int>(
      std::clamp<long long>(static_cast<long long>(offset) + length, INT_MIN, INT_MAX));
}

template <>
float chan::undef<float>() const {
  return UNDEF::Undef;
}
template <>
unsigned int chan::undef<unsigned int>() const {
  return tValid[code];
}

template <>
float chan::getValid<float>(double const& y) const {
  if (!(y <= static_cast<double>(UNDEF::maxValid))) return UNDEF::Undef;
  if (y <= negOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(y);
}
template <>
unsigned int chan::getValid<unsigned int>(double const& y) const {
  if (y >= 0 && y < static_cast<double>(tValid[code])) return static_cast<unsigned int>(y);
  return tValid[code];
}

int chan::open() {
  if (status != described) return status = openRefused;
  if (mode < 0 || mode >= static_cast<int>(std::size(opm))) return status = openFailed;
  stream.open(file, opm[mode]);
  if (stream.fail() && mode == updating) {
    stream.close();
    stream.clear();
    mode = creating;
    stream.open(file, opm[mode]);
  }
  status = stream.fail() ? openFailed : ok;
  if (status == ok) {
    pos = 0;
    at = 0;
  }
  return status;
}

template <class T>
int chan::write(int n, T const* values) {
  if (status > 0 || n <= 0) return status;
  if (status == described) open();
  pos = static_cast<int>(static_cast<long long>(offset) + length);
  if (status <= 0) wri(n, values);
  if (status == ok) length += n;
  return status;
}

int chan::rewrite(int n, double const* values, int index) {
  if (status > 0) return status;
  pos = index;
  if (n <= 0) return status;
  // The position after the run must stay a sample index.
  if (static_cast<long long>(index) + n > INT_MAX) return status = writeFailed;
  // The first `lost` values (none when lost <= 0) lie before offset and are
  // dropped; the `kept` rest are written.
  const long long lost = std::min<long long>(static_cast<long long>(offset) - index, n);
  int kept = n;
  if (lost > 0) {
    pos += static_cast<int>(lost);
    kept -= static_cast<int>(lost);
    values += lost;
  }
  if (kept > 0) {
    if (status == described) {
      const int resume = pos;
      open();
      pos = resume;
    }
    const long long end = static_cast<long long>(offset) + length;
    const long long gap = pos - end;
    if (gap > 0 && status <= 0) {
      const int resume = pos;
      pos = static_cast<int>(end);
      wri(static_cast<int>(std::min<long long>(gap, INT_MAX)));
      pos = resume;
    }
    if (status <= 0) wri(kept, values);
    pos += kept;
    const long long reach = static_cast<long long>(pos) - offset;
    if (status == ok && reach > length) length = static_cast<int>(reach);
  }
  if (lost > 0 && status == ok) status = dropped;
  return status;
}

int chan::errase(int off) {
  if (mode == reading) return status = erraseRefused;
  offset = off;
  length = 0;
  pos = 0;
  stream.close();
  stream.clear();
  mode = creating;
  stream.open(file, opm[mode]);
  at = 0;
  return status = stream.fail() ? openFailed : ok;
}

int chan::read(int from, int n, double* values) {
  if (status > 0 || n <= 0) return status;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::fill(values, values + n, nan);
  if (status == described) open();
  if (status > 0) return status;
  if (!chan::holdsSamples(code)) return status = noSamples;
  const int size = lSize[code];
  stream.clear();
  at = -1;  // the put position moves with the get position
  stream.seekg(0, std::ios::end);
  bytes = stream.fail() ? -1 : static_cast<long long>(stream.tellg());
  if (bytes < 0) return status = readFailed;
  if (bytes < static_cast<long long>(length) * size) return status = shortFile;
  // The stored part of the run, as indices into values.
  const long long lo = std::max<long long>(0, static_cast<long long>(offset) - from);
  const long long hi = std::min<long long>(n, static_cast<long long>(offset) + length - from);
  if (lo >= hi) return status;
  stream.seekg((from + lo - offset) * size);
  const double k = scale * sensitivity;
  unsigned char block[blockBytes];
  for (long long i = lo; i < hi;) {
    const long long m = std::min(hi - i, readChunk);
    if (!stream.read(reinterpret_cast<char*>(block), m * size)) break;
    for (long long j = 0; j < m; ++j, ++i) {
      const std::uint32_t s = getLe(block + j * size, size);
      values[i] =
          code == f4 ? decodeF4(s, k, base) : decodeInt(s, tValid[code], rBase[code], k, base);
    }
  }
  if (stream.fail()) {
    std::fill(values, values + n, nan);
    return status = readFailed;
  }
  return status;
}

long long chan::Bytes() const { return bytes; }

bool chan::seek(long long n) {
  const long long size = lSize[code];
  const long long from = (static_cast<long long>(pos) - offset) * size;
  if (from < 0 || from + n * size > maxBytes || pos + n > INT_MAX) {
    stream.setstate(std::ios::failbit);
    return false;
  }
  // Repositioning a file stream flushes its buffer; a run that continues
  // where the last one ended keeps writing into the buffer instead.
  if (from != at) stream.seekp(from);
  at = from + n * size;
  return stream.good();
}

int chan::settle() {
  if (stream.fail()) at = -1;
  return status = stream.fail() ? writeFailed : ok;
}

int chan::wri(int n) {
  if (!chan::holdsSamples(code)) return status = noSamples;
  if (seek(n)) {
    const int size = lSize[code];
    const std::uint32_t sentinel =
        code == f4 ? bitsOf(undef<float>()) : bitsOf(undef<unsigned int>());
    putLe(stream, n, size, [sentinel](int) { return sentinel; });
  }
  return settle();
}

template <class T>
int chan::wri(int n, T const* values) {
  if (!chan::holdsSamples(code)) return status = noSamples;
  if (seek(n)) {
    if (code == f4)
      Wri<T, float>(n, values);
    else
      Wri<T, unsigned int>(n, values);
  }
  return settle();
}

template <class T, class S>
void chan::Wri(int n, T const* values) {
  const double k = scale * sensitivity;
  const double w = wBase[code];
  const S sentinel = undef<S>();
  // Division by 1 is exact, so a channel without calibration skips it.
  const bool unit = k == 1;
  // The lambda holds copies: the bytes that the encoder stores could be
  // any of the fields, which would then be read again for every sample.
  const double b = base;
  if constexpr (std::is_same_v<S, float>) {
    putBlocks(stream, n, lSize[code], [values, b, k, unit, w](int from, int to, char* at) {
      putF4(values, from, to, b, k, unit, w, at);
    });
    return;
  }
  putLe(stream, n, lSize[code], [this, values, b, k, w, unit, sentinel](int i) {
    const double x = values[i];
    if (!UNDEF::isValid(x)) return bitsOf(sentinel);
    const double d = x - b;
    return bitsOf(getValid<S>((unit ? d : d / k) + w));
  });
}

template int chan::write<double>(int, double const*);
template int chan::wri<double>(int, double const*);
template void chan::Wri<double, unsigned int>(int, double const*);
template void chan::Wri<double, float>(int, double const*);

// ---- Description file --------------------------------------------------------

namespace {

// Reads the description file of w.path for open; `ifCompressed` is the
// status for a compressed description (iwex::compressed or compressedUpdate).
void readDescription(iwex& w, int ifCompressed) {
  std::ifstream in(w.path + iwex::ext, std::ios::binary);
  if (!in) {
    w.status = iwex::noDescription;
    return;
  }
  char id[8];
  if (!in.read(id, sizeof id)) {
    w.status = iwex::noTypeId;
    return;
  }
  const std::string kind(id, sizeof id);
  if (kind == iwex::wex_type_id[1])
    w.status = ifCompressed;
  else if (kind != iwex::wex_type_id[0])
    w.status = iwex::unknownKind;
  else
    w.init(in);
}

// The description of w as wrs writes it, rendered in memory.
std::string descriptionText(const wex& w) {
  std::stringbuf text;
  std::ofstream out;  // never opened: its output goes to text
  static_cast<std::ostream&>(out).rdbuf(&text);
  w.wrs(out, 0);
  return text.str();
}

// Makes text the whole contents of the file at path. The stream is
// unbuffered, so that the text goes out in one write: a process killed
// around it leaves the file empty or complete (a write that a kill cuts
// short lacks the end marker, without which no description opens). On any
// failure (cannot create, short write, close) the file is emptied again, so
// that no truncated text is left behind; the result is then false.
bool putWhole(const std::string& path, const std::string& text) {
  std::ofstream out;
  out.rdbuf()->pubsetbuf(nullptr, 0);  // takes effect only before the open
  out.open(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out.fail()) return true;
  std::ofstream(path, std::ios::binary | std::ios::trunc);  // empties it
  return false;
}

}  // namespace

const std::string iwex::ext = ".wex";
const std::string iwex::wex_type_id[2] = {"#wexTXT0", "#wexBZ20"};

int chan::init(std::ifstream& in, const std::string& dir) {
  init();
  std::string fname, cname;
  val<int> voffset(offset, "offset", -1), vlength(length, "length", -1),
      vchannel(channel, "channel", -1);
  val<std::string> vfile(fname, "file", -1), vname(name, "name", -1), vunit(unit, "unit", -1),
      vcomment(comment, "comment*", -1), vcode(cname, "code", -1);
  val<double> vscale(scale, "scale", -1), vsensitivity(sensitivity, "sensitivity", -1),
      vbase(base, "base", -1), vrotation(rotation, "rotation", -1);
  val<DT::time> vdelay(delay, "delay", -1);
  basic_val* table[] = {&voffset, &vlength, &vchannel,     &vfile, &vname,     &vunit, &vcomment,
                        &vcode,   &vscale,  &vsensitivity, &vbase, &vrotation, &vdelay};
  const int r = iwex::rdkey(13, table, in);
  status = badSection;
  if (r != 0) return r;
  if (std::any_of(fname.begin(), fname.end(), isSeparator)) return -4;
  const std::string* found = std::find(std::begin(cod), std::end(cod), cname);
  if (found == std::end(cod)) {
    status = unknownCode;
    return -5;
  }
  file = dir + fname;
  code = static_cast<int>(found - std::begin(cod));
  status = described;
  return 0;
}

void chan::wrs(std::ofstream& out) const {
  out << "[channel]\n"
      << " offset{" << offset << "}\n"
      << " length{" << length << "}\n"
      << " channel{" << channel << "}\n"
      << " name{" << wrstr(name) << "}\n"
      << " unit{" << wrstr(unit) << "}\n"
      << " sensitivity{" << sensitivity << "}\n"
      << " scale{" << scale << "}\n"
      << " base{" << base << "}\n"
      << " rotation{" << rotation << "}\n"
      << " delay{" << delay << "}\n"
      << " code{" << (code >= u2 && code <= txt ? cod[code] : std::string("***")) << "}\n"
      << " comment*{" << wrstr(comment) << "}\n"
      << " file{" << wrstr(strfile(file)) << "}\n";
}

void iwex::init(std::ifstream& in) {
  init();
  int channels = 0;
  std::string fname;
  val<int> vlength(length, "length", -1), vchannels(channels, "channels", -1),
      vversion(version, "version", -1);
  val<std::string> vfile(fname, "file", -1), vcomment(comment, "comment*", -1),
      vsite(site, "site", -1), vlatitude(latitude, "latitude", -1),
      vlongitude(longitude, "longitude", -1), vheight(height, "height", -1);
  val<DT::date> vdate(date, "date", -1);
  val<DT::time> vsampling(sampling, "sampling", -1);
  basic_val* table[] = {&vlength,   &vchannels,  &vversion, &vfile, &vcomment, &vsite,
                        &vlatitude, &vlongitude, &vheight,  &vdate, &vsampling};
  const std::string dir = strpath(path);
  int outcome = 0;
  while (outcome == 0) {
    switch (rds(in)) {
      case 0:
        outcome = -1;
        break;
      case ' ':
        outcome = 1;
        break;
      case 'c': {
        chan* c = new chan(in, dir, mode);
        if (c->Status() > 0) {
          delete c;
          outcome = -1;
        } else {
          chans.push_back(c);
        }
        break;
      }
      case 'i':
        outcome = rdkey(11, table, in);
        break;
      default:
        break;
    }
  }
  if (outcome != 1) {
    status = malformed;
  } else if (strfile(path) != fname) {
    status = misnamed;
  } else if (static_cast<long long>(sampling) == 0) {
    status = zeroSampling;
  } else {
    length = 0;
    for (const chan* c : chans) length = std::max(length, c->Length());
    status = ok;
  }
}

void wex::wrs(std::ofstream& out, int kind) const {
  out << wex_type_id[kind == 1 ? 1 : 0] << "\n[info]\n"
      << " version{" << version << "}\n"
      << " date{" << date << "}\n"
      << " sampling{" << sampling << "}\n"
      << " length{" << length << "}\n"
      << " channels{" << chans.size() << "}\n"
      << " site{" << wrstr(site) << "}\n"
      << " latitude{" << wrstr(latitude) << "}\n"
      << " longitude{" << wrstr(longitude) << "}\n"
      << " height{" << wrstr(height) << "}\n"
      << " comment*{" << wrstr(comment) << "}\n"
      << " file{" << wrstr(strfile(path)) << "}\n";
  for (const chan* c : chans) c->wrs(out);
  out << "[]\n";
}

// ---- Dataset ----------------------------------------------------------------------

namespace {

// Writes out what the open data files hold in their buffers, in channel
// order; false at the first one that fails.
bool flushed(const std::vector<chan*>& chans) {
  for (chan* c : chans)
    if (c->stream.is_open() && !c->stream.flush()) return false;
  return true;
}

// Routes a sample operation to the channel with that number.
template <class Op>
int route(iwex& w, int channel, Op op) {
  if (w.status > 0) return w.status;
  const int i = w.lchan(channel);
  w.status = i < 0 ? iwex::unknownChannel : op(*w.chans[i]);
  return w.status;
}

}  // namespace

iwex::iwex() = default;
iwex::iwex(const std::string& p) { open(p); }
iwex::~iwex() { close(); }

bool iwex::open(const std::string& p) {
  if (status != closed) close();
  wexfile(p);
  mode = chan::reading;
  readDescription(*this, compressed);
  return status == ok;
}

void iwex::close() { clear_chans(); }
int iwex::Status() const { return status; }
int iwex::Channels() const { return static_cast<int>(chans.size()); }

int iwex::lchan(int channel) const {
  for (int i = Channels() - 1; i >= 0; --i)
    if (chans[i]->Channel() == channel) return i;
  return -1;
}

DT::date iwex::Time(int i) const {
  long long shift = 0;
  if (!date.good() || __builtin_mul_overflow(static_cast<long long>(i), sampling.us, &shift))
    return DT::date();
  return date + shift;
}

void iwex::clear_chans() {
  while (!chans.empty()) {
    delete chans.back();
    chans.pop_back();
  }
  status = closed;
}

void iwex::init() {
  status = reset;
  length = 0;
  version = 100;
  comment.clear();
  date.set("1 jan 2000 0:0:0");
  sampling = DT::time(DT::usPerS);
  site.clear();
  latitude.clear();
  longitude.clear();
  height.clear();
}

void iwex::init(const std::string& p, const iwex& t, bool copy) {
  length = t.length;
  version = t.version;
  comment = t.comment;
  date = t.date;
  sampling = t.sampling;
  site = t.site;
  latitude = t.latitude;
  longitude = t.longitude;
  height = t.height;
  path = p;
  if (copy)
    for (const chan* c : t.chans) chans.push_back(new chan(path, *c, mode, -1));
  status = ok;
}

void iwex::wexfile(const std::string& p) {
  const std::size_t n = ext.size();
  std::string tail = p.size() > n ? p.substr(p.size() - n) : std::string();
  std::transform(tail.begin(), tail.end(), tail.begin(), toLower);
  path = tail == ext ? p.substr(0, p.size() - n) : p;
}

wex::wex() = default;

wex::~wex() {
  close(0);
  clear_chans();
}

void wex::discard() {
  if (status == closed) return;
  close(0);
  clear_chans();
}

bool wex::open(const std::string& p) {
  discard();
  wexfile(p);
  mode = chan::updating;
  readDescription(*this, compressedUpdate);
  return status == ok;
}

bool wex::create(const std::string& p) {
  discard();
  mode = chan::creating;
  init();
  path = p;
  status = ok;
  return true;
}

bool wex::create(const std::string& p, const iwex& t, bool copy) {
  if (status != closed) close(0);
  mode = chan::creating;
  if (t.status <= 0 && status == closed)
    init(p, t, copy);
  else
    status = templateRefused;
  return status == ok;
}

bool wex::create(const std::string& p, const std::string& tp, bool copy) {
  const iwex t(tp);
  if (t.Status() == ok) create(p, t, copy);
  return status == ok;
}

bool wex::close(int kind) {
  if (status > 0) return status == closed;
  if (kind == 1) {
    status = compressed;
  } else if (kind != 0) {
    status = unknownKind;
  } else if (!flushed(chans)) {
    status = flushFailed;
  } else if (!putWhole(path + ext, descriptionText(*this))) {
    status = descriptionFailed;
  } else {
    clear_chans();
  }
  return status == closed;
}

chan* wex::add(int channel, int code, int offset) {
  if (status > 0) return nullptr;
  if (lchan(channel) >= 0) {
    status = channelTaken;
    return nullptr;
  }
  chans.push_back(new chan(path, channel, code, offset, mode));
  return chans.back();
}

chan* wex::add(chan* src, int channel) {
  if (status > 0 || !src) return nullptr;
  if (lchan(channel >= 0 ? channel : src->Channel()) >= 0) {
    status = channelTaken;
    return nullptr;
  }
  chans.push_back(new chan(path, *src, mode, channel));
  return chans.back();
}

bool wex::remove(int channel) {
  if (status > 0) return false;
  const int i = lchan(channel);
  if (i < 0) {
    status = nothingRemoved;
  } else {
    delete chans[i];
    chans.erase(chans.begin() + i);
  }
  return status == ok;
}

int wex::write(int channel, int n, const double* values) {
  return route(*this, channel, [&](chan& c) { return c.write(n, values); });
}

int wex::rewrite(int channel, int n, const double* values, int index) {
  return route(*this, channel, [&](chan& c) { return c.rewrite(n, values, index); });
}

int iwex::read(int channel, int from, int n, double* values) {
  return route(*this, channel, [&](chan& c) { return c.read(from, n, values); });
}

wex* wex::Comment(const std::string& s) { return set(comment, s); }
wex* wex::Site(const std::string& s) { return set(site, s); }
wex* wex::Latitude(const std::string& s) { return set(latitude, s); }
wex* wex::Longitude(const std::string& s) { return set(longitude, s); }
wex* wex::Height(const std::string& s) { return set(height, s); }
wex* wex::Date(const DT::date& d) { return set(date, d); }
wex* wex::Sampling(const DT::time& t) { return set(sampling, t); }
wex* wex::Length(int n) { return set(length, n); }
