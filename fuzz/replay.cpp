// A main for a fuzz target built with the ordinary compiler: every file
// named on the command line, and every file in each directory named, goes
// to the target once, in name order. A broken property aborts the run, so
// an input once in a target's corpus is a test of the suite.
//   replay_fuzz_day fuzz/corpus/fuzz_day
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// The files of the arguments: a file itself, a directory's regular files.
std::vector<fs::path> inputs(int argc, char** argv) {
  std::vector<fs::path> files;
  for (int k = 1; k < argc; ++k) {
    const fs::path p(argv[k]);
    std::error_code e;
    if (!fs::is_directory(p, e)) {
      files.push_back(p);
      continue;
    }
    std::vector<fs::path> in;
    for (const fs::directory_entry& d : fs::directory_iterator(p, e))
      if (d.is_regular_file(e)) in.push_back(d.path());
    std::sort(in.begin(), in.end());
    files.insert(files.end(), in.begin(), in.end());
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  for (const fs::path& file : inputs(argc, argv)) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  std::printf("%d inputs replayed\n", replayed);
  return 0;
}
