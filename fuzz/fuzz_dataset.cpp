// Arbitrary bytes as a dataset read back the way wextool's commands read it:
// the input up to the first "\n#data\n" is the description d.wex, the rest
// the data file d.1. The dataset is opened and checked, then info, gaps,
// both exports and the plot run on it into memory. Any refusal is
// acceptable; crashes, undefined behaviour, leaks and runaway memory are
// not, and an export that succeeds has one line per sample.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "../wextool/csv.h"
#include "../wextool/iaga2002.h"
#include "../wextool/report.h"
#include "../wextool/svg.h"
#include "fuzz.h"

namespace {

const std::string separator = "\n#data\n";

// Longer datasets (a description may give any length when no samples are
// stored) are only opened and checked, so that one input stays quick.
constexpr int longestWritten = 100000;

std::size_t lines(const std::string& s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

// Runs one writer into memory; true when it succeeded.
template <class Write>
bool run(Write write, std::string& text) {
  std::ostringstream s;
  wextool::Output o(s);
  std::string error;
  const bool ok = write(o, error) && o.commit();
  text = s.str();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch dir;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = std::min(input.find(separator), input.size());
  const std::size_t rest = std::min(cut + separator.size(), input.size());
  dir.write("d.wex", data, cut);
  dir.write("d.1", data + rest, size - rest);
  wextool::Dataset d;
  std::string error, text;
  if (!wextool::openDataset(dir.dir + "d", d, error) || d.length() > longestWritten) return 0;
  int problems = 0;
  run([&](wextool::Output& o, std::string& e) { return info(d, "d", o, problems, e); }, text);
  run([&](wextool::Output& o, std::string& e) { return gapLines(d, 0, "", o, e); }, text);
  if (run([&](wextool::Output& o, std::string& e) { return csv(d, o, e); }, text))
    FUZZ_CHECK(lines(text) == static_cast<std::size_t>(d.length()) + 1);
  if (run([&](wextool::Output& o, std::string& e) { return iaga2002(d, {}, o, e); }, text)) {
    const std::size_t header = text.find("\nDATE ");
    FUZZ_CHECK(header != std::string::npos);
    FUZZ_CHECK(lines(text.substr(header + 1)) == static_cast<std::size_t>(d.length()) + 1);
  }
  run([&](wextool::Output& o, std::string& e) { return svg(d, 400, 240, o, e); }, text);
  return 0;
}
