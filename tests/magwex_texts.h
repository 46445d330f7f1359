// The converter's golden texts: the lines of its transcript, the files it
// writes and the records it reads, shared by the black-box runs and the tests
// of its parts.
#ifndef MAGWEX_TESTS_MAGWEX_TEXTS_H
#define MAGWEX_TESTS_MAGWEX_TEXTS_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const banner =
    "magwex, V1.0.0 (c) 2026 magwex developers\n"
    "Author: magwex developers\n"
    "Last modification: 2022-08-31\n"
    "\n"
    "Usage: magwex indir outdir \n"
    "  indir - input GSM-90 directory\n"
    "  outdir - output WEX directory\n"
    "  met     - input metadata file\n";

const char* const openError = "\n  Error opening GSM-90 txt file \n";
const char* const dateError = "Bledny rok, miesiac lub dzien!\n";
const char* const writeError = "Data writing error\n";
const char* const samplingLine = "Sampling: 1s\n";

const std::vector<std::string> siteLines = {"EXS", "52.07", "20.80", "108", "test"};

inline std::string metaText() {
  std::string s;
  for (const std::string& l : siteLines) s += l + "\n";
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
                               const std::vector<std::string>& meta = siteLines) {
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

}  // namespace

#endif  // MAGWEX_TESTS_MAGWEX_TEXTS_H
