// The converter's black-box test fixture: the golden texts of its transcript
// and files, and runs of the built program in a fresh temporary directory.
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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scratch.h"

namespace {

namespace fs = std::filesystem;

// ---- Golden texts --------------------------------------------------------------

const char* const kBanner =
    "magwex, V1.0.0 (c) 2026 magwex developers\n"
    "Author: magwex developers\n"
    "Last modification: 2022-08-31\n"
    "\n"
    "Usage: magwex indir outdir \n"
    "  indir - input GSM-90 directory\n"
    "  outdir - output WEX directory\n"
    "  met     - input metadata file\n";

const char* const kOpenError = "\n  Error opening GSM-90 txt file \n";
const char* const kDateError = "Bledny rok, miesiac lub dzien!\n";
const char* const kWriteError = "Data writing error\n";
const char* const kSampling = "Sampling: 1s\n";

const std::vector<std::string> kMeta = {"EXS", "52.07", "20.80", "108", "test"};

inline std::string metaText() {
  std::string s;
  for (const std::string& l : kMeta) s += l + "\n";
  return s;
}

inline std::string metaLine(const std::string& met) {
  return "Reading metadata file: " + met + "\n";
}
inline std::string dayHead(const std::string& path) {
  return "0% ..........\nReading: " + path + "\n";
}
inline std::string neighbourLine(const std::string& path) {
  return "10% ..........\nReading: " + path + "\n";
}
inline std::string done(std::size_t n) {
  return "20% ..........\nReading done!\nNumber of samples: " + std::to_string(n) + "\n";
}
inline std::string times(const std::string& start, const std::string& end) {
  return "--- Start time : " + start + "\n--- End time: " + end + "\n";
}

// The description the converter writes for the dataset of one day.
inline std::string description(const std::string& date, int length, const std::string& name,
                               const std::vector<std::string>& meta = kMeta) {
  return "#wexTXT0\n[info]\n version{100}\n date{" + date + "}\n sampling{1s}\n length{" +
         std::to_string(length) + "}\n channels{1}\n site{" + meta[0] + "}\n latitude{" + meta[1] +
         "}\n longitude{" + meta[2] + "}\n height{" + meta[3] + "}\n comment*{" + meta[4] +
         "}\n file{" + name + "}\n[channel]\n offset{0}\n length{" + std::to_string(length) +
         "}\n channel{1}\n name{F}\n unit{nT}\n sensitivity{1}\n scale{1}\n base{0}\n"
         " rotation{0}\n delay{0s}\n code{f4}\n comment*{}\n file{" +
         name + ".1}\n[]\n";
}

// An undefined sample in expected grids; stored as the f4 sentinel.
constexpr double U = 2e38;

// The f4 data file of a grid of values.
inline std::string f4(const std::vector<double>& grid) {
  std::string s;
  for (const double v : grid) {
    const float f = static_cast<float>(v);
    char b[4];
    std::memcpy(b, &f, 4);
    s.append(b, 4);
  }
  return s;
}

// A 46-character record: date, time and value fields, then filler fields.
inline std::string rec(const std::string& date, const std::string& time, const std::string& value) {
  std::string s = date + " " + time + "  " + value + "  99  ";
  s.resize(46, '0');
  return s;
}

// Time field of the second s of a day.
inline std::string hms(int s) {
  char b[40];
  std::snprintf(b, sizeof b, "%02d%02d%02d.00", s / 3600, s / 60 % 60, s % 60);
  return b;
}

// Clock text of the second s of 31.08.2022 as the transcript prints it.
inline std::string clock(int s) {
  char b[64];
  std::snprintf(b, sizeof b, "31.08.2022 %02d:%02d:%02d.000", s / 3600, s / 60 % 60, s % 60);
  return b;
}

inline std::string lines(const std::vector<std::string>& ls, const char* end = "\n") {
  std::string s;
  for (const std::string& l : ls) s += l + end;
  return s;
}

// ---- Running the program ---------------------------------------------------------

struct Result {
  int status = -1;
  std::string out;
  std::string err;
  // Peak resident set of the program. The child that runs it keeps the
  // resident set that the test had at the fork, so a test that bounds the
  // peak keeps its own memory small while the program runs.
  long peak_kib = 0;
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

  Result run(const std::vector<std::string>& args) {
    const std::string out = root + "stdout", err = root + "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work.c_str()) != 0) _exit(126);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> argv{const_cast<char*>(MAGWEX_BIN)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(MAGWEX_BIN, argv.data());
      _exit(127);
    }
    int st = 0;
    rusage usage{};
    wait4(pid, &st, 0, &usage);
    Result r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.peak_kib = usage.ru_maxrss;
    r.out = slurp(out);
    r.err = slurp(err);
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
};

}  // namespace

#endif  // MAGWEX_TESTS_MAGWEX_FIXTURE_H
