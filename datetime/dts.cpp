#include "dts.h"

#include <climits>
#include <string>

namespace DT {

const int rnd[6] = {500000, 50000, 5000, 500, 50, 5};
const int pwd[6] = {100000, 10000, 1000, 100, 10, 1};
const char* const mon[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

constexpr int fractionDigits = 7;  // tenths of a microsecond
constexpr int maxDecimals = 6;
constexpr int roundedDecimals = 6;  // rnd covers n = 0..5
// Positions in a text are ints, so a longer text is refused.
constexpr std::size_t maxText = INT_MAX;

// Keeps the low 32 bits as a two's complement int, without relying on the
// implementation-defined narrowing of out-of-range values.
int wrap32(long long v) {
  long long const low = static_cast<long long>(static_cast<unsigned long long>(v) & 0xffffffffULL);
  return static_cast<int>(low > INT_MAX ? low - 0x100000000LL : low);
}

// r = a + b; false when the sum leaves the 64-bit range.
bool checkedAdd(long long a, long long b, long long& r) {
  if (b > 0 ? a > LLONG_MAX - b : a < LLONG_MIN - b) return false;
  r = a + b;
  return true;
}

// r = a - b; false when the difference leaves the 64-bit range.
bool checkedSub(long long a, long long b, long long& r) {
  if (b < 0 ? a > LLONG_MAX + b : a < LLONG_MIN + b) return false;
  r = a - b;
  return true;
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool isWhitespace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// The array form of absDay in 64 bits, for the counts of setnc.
long long dayNumber(int const* c) {
  long long const a = (c[1] + 9LL) / 12;
  long long const b = c[2] + a;
  return c[0] - a - (3 * b) / 4 - (3 * ((b + 99) / 100)) / 4 + (275LL * c[1]) / 9 - 91 +
         366LL * c[2];
}

// Day and month of e days after 1 March, shared by dmyDate and dmDate.
void dayMonthFromMarch(long long e, int& day, int& month) {
  long long const x = 2 * e + 60 * (e / 153);
  long long const g = x / 61;
  day = static_cast<int>((x % 61) / 2 + 1);
  month = static_cast<int>((g - g / 6 + 2) % 12 + 1);
}

bool isLeap(long long year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// A span magnitude split into clock parts.
struct Parts {
  unsigned long long days;
  int hours, minutes, seconds, micros;
};

Parts split(unsigned long long us) {
  unsigned long long const minutes = us / usPerMin;
  unsigned long long const hours = minutes / 60;
  int const inMinute = static_cast<int>(us % usPerMin);
  return {hours / 24, static_cast<int>(hours % 24), static_cast<int>(minutes % 60),
          inMinute / static_cast<int>(usPerS), inMinute % static_cast<int>(usPerS)};
}

unsigned long long magnitude(long long v) {
  unsigned long long const u = static_cast<unsigned long long>(v);
  return v < 0 ? 0 - u : u;
}

// Appends v in decimal, filled up on the left with zeros to width digits.
void appendPadded(std::string& s, long long v, int width) {
  std::string const digits = std::to_string(magnitude(v));
  if (v < 0) s += '-';
  if (static_cast<int>(digits.size()) < width) s.append(width - digits.size(), '0');
  s += digits;
}

// Appends the first k decimals of a count of microseconds.
void appendDecimals(std::string& s, int micros, int n) {
  if (n <= 0) return;
  int const k = n < maxDecimals ? n : maxDecimals;
  s += '.';
  appendPadded(s, micros / pwd[k - 1], k);
}

// Microseconds per unit letter of a span text; 0 for anything else.
long long unitLength(char unit) {
  switch (unit) {
    case 's':
      return usPerS;
    case 'm':
      return usPerMin;
    case 'h':
      return usPerHour;
    case 'd':
      return usPerDay;
    default:
      return 0;
  }
}

void skipBlanks(std::string const& text, int& p) {
  while (p < static_cast<int>(text.size()) && text[p] == ' ') ++p;
}

// Reads one term "<number>[unit]" of a span text at p and adds it to total.
bool readTerm(std::string const& text, int& p, long long& total) {
  char const* const s = text.c_str();  // ends in '\0', which is no digit
  int const start = p;
  int whole = ird(p, s, false);
  int digits = p - start;
  if (whole < 0) {
    if (digits > 0) return false;  // above 2147483647
    whole = 0;
  }
  bool const hasFraction = s[p] == '.';
  int fraction = 0;
  if (hasFraction) {
    int const dot = p;
    fraction = frd(p, s);
    digits += p - dot - 1;
  }
  if (digits == 0) return false;
  skipBlanks(text, p);
  long long unit = usPerS;
  if (p < static_cast<int>(text.size()) && !isDigit(s[p])) unit = unitLength(s[p++]);
  if (unit == 0 || (hasFraction && unit != usPerS)) return false;
  if (whole > LLONG_MAX / unit) return false;
  return checkedAdd(total, whole * unit, total) && checkedAdd(total, fraction, total);
}

// Adds up the terms of a span text into total; true when the last term read
// was valid and nothing else followed.
bool readSpan(std::string const& text, long long& total) {
  bool ok = false;
  int p = 0;
  int const end = static_cast<int>(text.size());
  for (;;) {
    skipBlanks(text, p);
    if (p == end) return ok;
    ok = readTerm(text, p, total);
    if (!ok || p == end) return ok;
  }
}

// Reads c[i] with ird and tells whether it lies in lo..hi.
bool readField(int* c, int i, int& p, char const* text, bool skip, int lo, int hi) {
  c[i] = ird(p, text, skip);
  return c[i] >= lo && c[i] <= hi;
}

// Steps over ch at p; false when another character stands there.
bool expect(char const* text, int& p, char ch) {
  if (text[p] != ch) return false;
  ++p;
  return true;
}

bool readNumericMonthYear(int* c, int& p, char const* text) {
  return readField(c, 1, p, text, false, 1, 12) && expect(text, p, '.') &&
         readField(c, 2, p, text, false, 0, INT_MAX);
}

bool readNamedMonthYear(int* c, int& p, char const* text) {
  while (text[p] == ' ') ++p;
  int month = 0;
  while (month < 12) {
    int j = 0;
    while (j < 3 && upper(text[p + j]) == upper(mon[month][j])) ++j;
    if (j == 3) break;
    ++month;
  }
  if (month == 12) return false;
  c[1] = month + 1;
  p += 3;
  return readField(c, 2, p, text, true, 0, INT_MAX);
}

bool readClock(int* c, int& p, char const* text) {
  if (!(readField(c, 3, p, text, true, 0, 23) && expect(text, p, ':') &&
        readField(c, 4, p, text, false, 0, 59) && expect(text, p, ':') &&
        readField(c, 5, p, text, false, 0, 59)))
    return false;
  c[6] = text[p] == '.' ? frd(p, text) : 0;
  while (isWhitespace(text[p])) ++p;
  return text[p] == '\0';
}

// Components of minute count minutes plus u microseconds; u may reach
// beyond one minute when a rounding carry was added.
void fill(int* c, long long minutes, long long u) {
  minutes += u / usPerMin;
  u %= usPerMin;
  c[6] = static_cast<int>(u % usPerS);
  c[5] = static_cast<int>(u / usPerS);
  c[4] = static_cast<int>(minutes % 60);
  long long const h = minutes / 60;
  c[3] = static_cast<int>(h % 24);
  dmyDate(c, static_cast<int>(h / 24));
}

}  // namespace

// ---- Calendar day numbers ---------------------------------------------------

int absDay(int day, int month, int year) {
  long long const a = (month + 13LL) / 16;
  long long const b = year + a;
  return wrap32(day + 365LL * year - 2 * a + (b + 3) / 4 - (3 * ((b + 99) / 100)) / 4 +
                (489LL * month) / 16 - 91);
}

int absDay(int const* c) { return wrap32(dayNumber(c)); }

void dmyDate(int* c, int n) {
  long long const q = n / 146097;
  long long const k = (n % 146097) / 36524;
  long long const p = n + 3 * q + k - k / 4;
  long long const r4 = p % 1461;
  long long const j = r4 / 365 - (r4 / 365) / 4;
  long long const e = r4 - 365 * j;
  c[2] = wrap32(4 * (p / 1461) + j + e / 306);
  dayMonthFromMarch(e, c[0], c[1]);
}

int relDay(int day, int month, int year) {
  long long const a = (month + 13LL) / 16;
  long long const y = year;
  return wrap32(day - a * ((y % 4 + 3) / 4 + 1) - (3 * ((y + a + 99) / 100)) / 4 +
                (3 * ((y + 99) / 100)) / 4 + (489LL * month) / 16 - 30);
}

void dmDate(int yday, int year, int& day, int& month) {
  long long const y = year;
  long long const leap = (4 - y % 4) / 4 - (100 - y % 100) / 100 + (400 - y % 400) / 400;
  dayMonthFromMarch((yday + 305LL) % (365 + leap), day, month);
}

int lMonth(int month, int year) {
  long long const m0 = month - 1LL;
  long long const shift = m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;  // toward earlier years
  long long const m = m0 - 12 * shift + 1;                     // 1 = January
  // 31 and 30 days alternate, starting again with 31 in August.
  return m == 2 ? 28 + isLeap(year + shift) : 30 + static_cast<int>((m + m / 8) % 2);
}

// ---- Time span ---------------------------------------------------------------

time::time() : us(0) {}
time::time(long long const& us) : us(us) {}
time::time(std::string const& text) : us(0) { set(text); }

time::operator long long() const { return us; }

bool time::set(std::string const& text) {
  long long total = 0;
  bool const ok = text.size() <= maxText && readSpan(text, total);
  us = ok ? total : 0;
  return ok;
}

std::string time::get() const {
  if (us == 0) return "0s";
  std::string s;
  std::string pending;
  if (us < 0) {
    s = "-";
    pending = " ";
  }
  Parts const parts = split(magnitude(us));
  unsigned long long const values[4] = {parts.days, static_cast<unsigned long long>(parts.hours),
                                        static_cast<unsigned long long>(parts.minutes),
                                        static_cast<unsigned long long>(parts.seconds)};
  static const char* const letters[4] = {"d", "h", "m", "s"};
  for (int i = 0; i < 4; ++i) {
    if (values[i] == 0) continue;
    if (!pending.empty()) s += pending + " ";
    s += std::to_string(values[i]);
    pending = letters[i];
  }
  if (parts.micros > 0) {
    if (!pending.empty() && pending != "s") s += pending + " ";
    std::string frac;
    appendPadded(frac, parts.micros, maxDecimals);
    s += "." + frac.substr(0, frac.find_last_not_of('0') + 1);
    pending = "s";
  }
  return s + pending;
}

std::string time::rgetstr(int n) {
  unsigned long long mag = magnitude(us);
  if (n >= 0 && n < roundedDecimals) mag += rnd[n];
  Parts const parts = split(mag);
  std::string s = us < 0 ? "-" : "";
  s += std::to_string(parts.days) + " " + std::to_string(parts.hours) + ":" +
       std::to_string(parts.minutes) + ":" + std::to_string(parts.seconds);
  appendDecimals(s, parts.micros, n);
  return s;
}

// ---- Point in time -------------------------------------------------------------

date::date() : us(undefined_date) {}
date::date(std::string const& text) : us(undefined_date) { set(text); }

bool date::set(std::string const& text) {
  int c[7];
  // setDate reads up to a NUL; the text must end there too.
  if (text.size() <= maxText && text.find('\0') == std::string::npos && setDate(c, text.c_str())) {
    setnc(c);
  } else {
    us = undefined_date;
  }
  return good();
}

void date::setnc(int const* c) {
  long long const minutes = (dayNumber(c) * 24 + c[3]) * 60 + c[4];
  long long const inMinute = c[5] * usPerS + c[6];
  us = undefined_date;
  if (minutes > LLONG_MAX / usPerMin || minutes < LLONG_MIN / usPerMin) return;
  long long count;
  if (checkedAdd(minutes * usPerMin, inMinute, count)) us = count;
}

void date::getnc(int* c) const { fill(c, us / usPerMin, us % usPerMin); }

bool date::get(int* c) const {
  if (good()) getnc(c);
  return good();
}

bool date::get(std::string& s, int n) {
  if (good()) s = getstr(n);
  return good();
}

std::string date::getstr(int n) const {
  if (!good()) return "";
  int c[7];
  getnc(c);
  return getDate(c, n);
}

bool date::rget(std::string& s, int n) {
  if (good()) s = rgetstr(n);
  return good();
}

std::string date::rgetstr(int n) {
  if (!good()) return "";
  // The carry goes into the minute count, so rounding the last microseconds
  // of the 64-bit range cannot overflow.
  int const half = n >= 0 && n < roundedDecimals ? rnd[n] : 0;
  int c[7];
  fill(c, us / usPerMin, us % usPerMin + half);
  return getDate(c, n);
}

bool date::good() const { return us >= 0; }
bool date::operator!() const { return us < 0; }

date date::operator+(time const& t) const { return *this + t.us; }

date date::operator+(long long const& us) const {
  long long sum;
  return checkedAdd(this->us, us, sum) ? date(sum) : date();
}

date date::operator+(int us) const { return *this + static_cast<long long>(us); }

date& date::operator+=(time const& t) { return *this = *this + t.us; }
date& date::operator+=(long long const& us) { return *this = *this + us; }
date& date::operator+=(int us) { return *this = *this + static_cast<long long>(us); }

time date::operator-(date const& d) const {
  long long diff;
  if (checkedSub(us, d.us, diff)) return time(diff);
  return time(d.us > us ? LLONG_MIN : LLONG_MAX);
}

bool date::operator<=(date const& d) const { return us <= d.us; }
bool date::operator>=(date const& d) const { return us >= d.us; }

// ---- Date-time text ---------------------------------------------------------------

bool setDate(int* c, char const* text) {
  int p = 0;
  bool const dayOk = readField(c, 0, p, text, true, 1, 31);
  char const sep = text[p];
  if (!dayOk || (sep != '.' && sep != ' ')) return false;
  ++p;
  bool const ok = sep == '.' ? readNumericMonthYear(c, p, text) : readNamedMonthYear(c, p, text);
  return ok && readClock(c, p, text);
}

int ird(int& p, char const* text, bool skip) {
  if (skip) {
    while (isWhitespace(text[p])) ++p;
  }
  if (!isDigit(text[p])) return -1;
  long long v = 0;
  for (; isDigit(text[p]); ++p) {
    if (v <= INT_MAX) v = v * 10 + (text[p] - '0');
  }
  return v <= INT_MAX ? static_cast<int>(v) : -1;
}

int frd(int& p, char const* text) {
  ++p;
  int v = 0;
  int counted = 0;
  for (; isDigit(text[p]); ++p) {
    if (counted < fractionDigits) {
      v = v * 10 + (text[p] - '0');
      ++counted;
    }
  }
  for (; counted < fractionDigits; ++counted) v *= 10;
  return (v + 5) / 10;
}

std::string getDate(int const* c, int n) {
  std::string s;
  appendPadded(s, c[0], 2);
  s += '.';
  appendPadded(s, c[1], 2);
  s += '.';
  appendPadded(s, c[2], 4);
  s += ' ';
  appendPadded(s, c[3], 2);
  s += ':';
  appendPadded(s, c[4], 2);
  s += ':';
  appendPadded(s, c[5], 2);
  appendDecimals(s, c[6], n);
  return s;
}

}  // namespace DT
