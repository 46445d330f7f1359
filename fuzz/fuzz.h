// Helpers shared by the fuzz targets.
#ifndef MAGWEX_FUZZ_FUZZ_H
#define MAGWEX_FUZZ_FUZZ_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

// Stops the run on a broken property, naming it; libFuzzer keeps the input.
#define FUZZ_CHECK(cond) ((cond) ? (void)0 : fuzzFail(#cond, __FILE__, __LINE__))

[[noreturn]] inline void fuzzFail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}

// A private directory for the files of one fuzz target; files written into it
// are removed with it when the process ends.
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/magwex-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0])) fuzzFail("mkdtemp", __FILE__, __LINE__);
    dir = pattern + "/";
  }
  ~Scratch() {
    for (const std::string& f : files) std::remove(f.c_str());
    rmdir(dir.c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Writes the bytes to the file `name` in the directory; returns its path.
  std::string write(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = dir + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
      fuzzFail("writing a scratch file", __FILE__, __LINE__);
    files.insert(path);
    return path;
  }

  std::string dir;  // with its trailing '/'

 private:
  std::set<std::string> files;
};

#endif  // MAGWEX_FUZZ_FUZZ_H
