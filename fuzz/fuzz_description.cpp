// Arbitrary bytes as a description file, opened for reading and for update.
// Any status is acceptable as long as both opens agree; crashes, undefined
// behaviour, leaks and runaway memory are not. A description that opens is
// written back on closing and must read back to the same dataset. The file
// is always f.wex, so a seed with file{f} opens.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "../dataset/wex.h"
#include "fuzz.h"

namespace {

// Everything a reader takes from a description; doubles with the six
// significant digits that the writer keeps.
std::string summary(const iwex& w) {
  std::ostringstream s;
  s << w.Status() << '|' << w.length << '|' << w.version << '|' << w.date.us << '|' << w.sampling.us
    << '|' << w.site << '|' << w.latitude << '|' << w.longitude << '|' << w.height << '|'
    << w.comment;
  for (const chan* c : w.chans)
    s << '\n'
      << c->channel << '|' << c->code << '|' << c->offset << '|' << c->length << '|' << c->name
      << '|' << c->unit << '|' << c->scale << '|' << c->sensitivity << '|' << c->base << '|'
      << c->rotation << '|' << c->delay.us << '|' << c->comment << '|' << c->file;
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch dir;
  const std::string path = dir.write("f.wex", data, size);
  iwex r;
  const bool readable = r.open(path);
  const int status = r.Status();
  const std::string read = summary(r);
  r.close();
  {
    wex w;
    const bool updatable = w.open(path);
    FUZZ_CHECK(updatable == readable);
    FUZZ_CHECK(w.Status() == (status == iwex::compressed ? iwex::compressedUpdate : status));
    if (readable) FUZZ_CHECK(summary(w) == read);
  }
  if (readable) {
    const iwex back(path);
    FUZZ_CHECK(summary(back) == read);
  }
  return 0;
}
