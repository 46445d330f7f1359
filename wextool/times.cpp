/*
 * Turns dates into clock fields and text. Rounding to the millisecond happens in clockOf, which
 * isoTime and Stamps::start both go through, so their times agree.
 */
#include "times.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace wextool {

Clock clockOf(const DT::date& d) {
  // Adds half a millisecond so that the division below rounds to nearest; skipped near LLONG_MAX,
  // where the sum could overflow. Rounding before the split lets 23:59:59.9996 carry into the next
  // day.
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
  // Whole seconds returned above, so 1500000 becomes "1.500000", then "1.5".
  s.erase(s.find_last_not_of('0') + 1);
  return s;
}

}  // namespace wextool

namespace wextool {

Stamps::Stamps(const iwex& set, char between) : set(set), between(between) {
  const long long us = set.sampling.us;
  // Only a positive step of whole milliseconds below a day is split: 90500 ms gives 0 h, 1 min, 30
  // s, 500 ms.
  if (us > 0 && us < DT::usPerDay && us % DT::usPerMs == 0) {
    whole = true;
    const long long ms = us / DT::usPerMs;
    step = {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
            static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
  }
}

void Stamps::start(int i) {
  const Clock c = clockOf(set.Time(i));
  // A ten-character date puts between at day[10], over the terminating zero, and clockAt at 11.
  clockAt = std::snprintf(day, sizeof day, "%04d-%02d-%02d", c.year, c.month, c.day) + 1;
  day[clockAt - 1] = between;
  yday = DT::relDay(c.day, c.month, c.year);
  now = {c.hour, c.minute, c.second, c.milli};
}

}  // namespace wextool
