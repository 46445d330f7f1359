#include "times.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace wextool {

Clock clockOf(const DT::date& d) {
  const long long us = d.us > LLONG_MAX - DT::usPerMs ? d.us : d.us + DT::usPerMs / 2;
  const DT::date r(us / DT::usPerMs * DT::usPerMs);
  int c[7];
  r.getnc(c);
  return {c[2], c[1], c[0], c[3], c[4], c[5], static_cast<int>(c[6] / DT::usPerMs)};
}

std::string clockText(const Clock& c, char between) {
  char b[64];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d%c%02d:%02d:%02d.%03d", c.year, c.month, c.day, between,
                c.hour, c.minute, c.second, c.milli);
  return b;
}

std::string isoTime(const DT::date& d) { return clockText(clockOf(d), 'T') + "Z"; }

std::string dayText(const Clock& c) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", c.year, c.month, c.day);
  return b;
}

std::string seconds(long long us) {
  if (us % DT::usPerS == 0) return std::to_string(us / DT::usPerS);
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", static_cast<double>(us) / DT::usPerS);
  std::string s = b;
  s.erase(s.find_last_not_of('0') + 1);
  return s;
}

}  // namespace wextool

namespace wextool {

Stamps::Stamps(const iwex& set, char between) : set(set), between(between) {
  const long long us = set.sampling.us;
  if (us > 0 && us % DT::usPerMs == 0) stepMs = us / DT::usPerMs;
}

void Stamps::start(int i) {
  const Clock c = clockOf(set.Time(i));
  dayBytes = std::snprintf(day, sizeof day, "%04d-%02d-%02d", c.year, c.month, c.day);
  yday = DT::relDay(c.day, c.month, c.year);
  msOfDay = ((c.hour * 60LL + c.minute) * 60 + c.second) * 1000 + c.milli;
}

int Stamps::write(int i, char* out) {
  const long long msPerDay = DT::usPerDay / DT::usPerMs;
  if (i == last + 1 && stepMs > 0 && msOfDay + stepMs < msPerDay)
    msOfDay += stepMs;
  else
    start(i);
  last = i;
  std::memcpy(out, day, static_cast<std::size_t>(dayBytes));
  long long t = msOfDay;
  const int milli = static_cast<int>(t % 1000);
  t /= 1000;
  const int second = static_cast<int>(t % 60), minute = static_cast<int>(t / 60 % 60),
            hour = static_cast<int>(t / 3600);
  char* p = out + dayBytes;
  *p++ = between;
  const auto two = [&p](int v) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
  };
  two(hour);
  *p++ = ':';
  two(minute);
  *p++ = ':';
  two(second);
  *p++ = '.';
  *p++ = static_cast<char>('0' + milli / 100);
  two(milli % 100);
  return static_cast<int>(p - out);
}

}  // namespace wextool
