// Arbitrary text as a date-time text and as a span text. What the writers
// give for an accepted value must read back to the same value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../datetime/dts.h"
#include "fuzz.h"

namespace {

void checkDate(const std::string& text) {
  int c[7];
  const bool parsed = DT::setDate(c, text.c_str());
  DT::date d;
  const bool ok = d.set(text);
  FUZZ_CHECK(parsed || d.us == DT::undefined_date);
  FUZZ_CHECK(ok == d.good());
  if (!ok) return;
  FUZZ_CHECK(DT::date(d.getstr(6)).us == d.us);
  FUZZ_CHECK(d.get(c));
  DT::date back;
  FUZZ_CHECK(back.set(DT::getDate(c, 6)) && back.us == d.us);
  for (int n = -1; n <= 7; ++n) {
    std::string s;
    FUZZ_CHECK(d.rget(s, n) && s == d.rgetstr(n));
  }
}

void checkSpan(const std::string& text) {
  DT::time t;
  const bool ok = t.set(text);
  FUZZ_CHECK(ok || t.us == 0);
  if (!ok || t.us < 0) return;
  DT::time back;
  FUZZ_CHECK(back.set(t.get()) && back.us == t.us);
  for (int n = -1; n <= 7; ++n) t.rgetstr(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkDate(text);
  checkSpan(text);
  return 0;
}
