// The converter's black-box test fixture: runs of the built program in a
// fresh temporary directory, compared with the golden texts of
// magwex_texts.h.
#ifndef MAGWEX_TESTS_MAGWEX_FIXTURE_H
#define MAGWEX_TESTS_MAGWEX_FIXTURE_H

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "magwex_texts.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

// ---- Running the program ---------------------------------------------------------

struct Result {
  int status = -1;
  std::string out;
  std::string err;
  // Peak resident set of the program. The child that runs it keeps the
  // resident set that the test had at the fork, so a test that bounds the
  // peak keeps its own memory small while the program runs.
  long peakKib = 0;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh temporary directory per test: the program runs in its subdirectory
// "w", and its two streams are captured beside it.
class Magwex : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(work); }

  void put(const std::string& rel, const std::string& text) {
    fs::create_directories(fs::path(work + rel).parent_path());
    std::ofstream(work + rel, std::ios::binary) << text;
  }
  void mkdir(const std::string& rel) { fs::create_directories(work + rel); }
  std::string file(const std::string& rel) { return slurp(work + rel); }
  bool exists(const std::string& rel) { return fs::exists(fs::symlink_status(work + rel)); }

  // Names of the files in a directory of the work tree, sorted.
  std::vector<std::string> files(const std::string& rel) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work + rel)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The listed names of a directory, in the order the listing gives them.
  std::vector<std::string> listing(const std::string& rel) {
    std::vector<std::string> names;
    DIR* d = opendir((work + rel).c_str());
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() == 12 && n.compare(9, 3, "G90") == 0) names.push_back(n);
    }
    closedir(d);
    return names;
  }

  Result run(const std::vector<std::string>& args) { return finish(start(args)); }
  // Runs another program, bin, in the work directory.
  Result runProgram(const char* bin, const std::vector<std::string>& args) {
    return finish(start(args, bin));
  }

  // Starts the program (magwex unless bin names another) in the work
  // directory; finish waits for its end.
  pid_t start(const std::vector<std::string>& args, const char* bin = MAGWEX_BIN) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work.c_str()) != 0) _exit(126);
      const int o = open(outLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> argv{const_cast<char*>(bin)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(bin, argv.data());
      _exit(127);
    }
    return pid;
  }

  // The result of the program started as pid; status -1 when it did not
  // exit (it was killed).
  Result finish(pid_t pid) {
    int st = 0;
    rusage usage{};
    wait4(pid, &st, 0, &usage);
    Result r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.peakKib = usage.ru_maxrss;
    r.out = slurp(outLog);
    r.err = slurp(errLog);
    return r;
  }

  // The transcript of a run over in/: the metadata line, then the lines of
  // each listed day in listing order, up to a day that stops the run.
  struct Day {
    std::string out, err;
    bool stops = false;
  };
  std::pair<std::string, std::string> transcript(const std::map<std::string, Day>& days) {
    std::string out = metaLine("m.met"), err;
    for (const std::string& n : listing("in")) {
      const Day& d = days.at(n);
      out += d.out;
      err += d.err;
      if (d.stops) break;
    }
    return {out, err};
  }

  // The usual run: in/ to out/ with the metadata file m.met.
  Result convert() {
    put("m.met", metaText());
    mkdir("out");
    return run({"in", "out", "m.met"});
  }

  Scratch scratch{"magwex"};
  const std::string root = scratch.root, work = root + "w/";
  // Where the program's two streams are captured.
  const std::string outLog = root + "stdout", errLog = root + "stderr";
};

}  // namespace

#endif  // MAGWEX_TESTS_MAGWEX_FIXTURE_H
