// magwex: converts a directory of GSM-90 day files into one WEX dataset per
// day.
//
//   magwex indir outdir met
//
// Exit status: 0 when every listed day was converted (days without any
// reading are passed over), 1 after a fatal error (an input directory that
// cannot be listed included) or when a day was skipped, 2 for a wrong number
// of arguments.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "grid.h"
#include "gsm90.h"
#include "textfile.h"

namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr std::size_t metaLines = 5;

const char* const version = "1.0.0";
const char* const maker = "(c) 2026 magwex developers";
const char* const author = "magwex developers";
const char* const modified = "2022-08-31";
const char* const usage =
    "Usage: magwex indir outdir \n"
    "  indir - input GSM-90 directory\n"
    "  outdir - output WEX directory\n"
    "  met     - input metadata file\n";

void banner() {
  std::fprintf(stderr, "magwex, V%s %s\n", version, maker);
  std::fprintf(stderr, "Author: %s\n", author);
  std::fprintf(stderr, "Last modification: %s\n\n", modified);
  std::fputs(usage, stderr);
}

enum class InfoStatus { ok, cannotOpen, notFiveLines };

// The non-empty lines of the metadata file, exactly as read (a carriage
// return before the line feed stays), into lines; they must be five.
InfoStatus rd_info(const std::string& path, std::vector<std::string>& lines) {
  std::string text;
  if (!conv::load(path, text)) return InfoStatus::cannotOpen;
  lines.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t e = text.find('\n', i);
    if (e == std::string::npos) e = text.size();
    if (e > i) lines.emplace_back(text, i, e - i);
    i = e + 1;
  }
  return lines.size() == metaLines ? InfoStatus::ok : InfoStatus::notFiveLines;
}

// The text with one '/' appended unless it already ends in one.
std::string slash(const std::string& text) {
  return !text.empty() && text.back() == '/' ? text : text + '/';
}

// How one day of the loop ended for the run.
enum class DayEnd { converted, passedOver, skipped, fatal };

// Prints a fatal error; everything printed before it reaches its stream.
DayEnd stop(const std::string& message) {
  std::cout.flush();
  std::cerr << message << std::flush;
  return DayEnd::fatal;
}

DayEnd skip(const std::string& dayPath, const char* reason) {
  std::cerr << "Skipping day file " << dayPath << ": " << reason << "\n";
  return DayEnd::skipped;
}

// Reads, converts and reports the day of one listed name; day holds its
// readings.
DayEnd runDay(const std::string& name, const std::string& indir, const std::string& outdir,
              const std::vector<std::string>& meta, conv::DayReadings& day) {
  const std::string dayPath = indir + name;
  std::cout << "0% ..........\nReading: " << dayPath << "\n";
  const char* const cannotOpen = "\n  Error opening GSM-90 txt file \n";
  switch (conv::readDay(name, indir, std::cout, day, true)) {
    case conv::DayStatus::ok:
      break;
    case conv::DayStatus::cannotOpen:
      return stop(cannotOpen);
    case conv::DayStatus::badDate:
      return stop("Bledny rok, miesiac lub dzien!\n");
    case conv::DayStatus::badName:
      return skip(dayPath, "the year, month or day in its name is not a number");
  }
  std::cout << "20% ..........\nReading done!\n"
            << "Number of samples: " << day.grid.count << "\n";
  // A day that its grid does not hold whole is read again as a list,
  // printing nothing, and converted from that.
  const bool whole = day.grid.whole;
  std::ostream quiet(nullptr);
  if (!whole && conv::readDay(name, indir, quiet, day) != conv::DayStatus::ok)
    return stop(cannotOpen);
  const std::string dataset = outdir + name.substr(0, 8);
  const conv::GridStatus s = whole
                                 ? conv::convert(day.grid, dataset, meta, std::cout, std::cerr)
                                 : conv::convert(day.readings, dataset, meta, std::cout, std::cerr);
  switch (s) {
    case conv::GridStatus::ok:
      return DayEnd::converted;
    case conv::GridStatus::noReadings:
      skip(dayPath, conv::skipReason(s));
      return DayEnd::passedOver;
    case conv::GridStatus::createError:
      return stop("Blad utworzenia zbioru wex : " + dataset + "\n");
    case conv::GridStatus::writeError:
      return stop("Data writing error\n");
    default:
      return skip(dayPath, conv::skipReason(s));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    banner();
    return exitUsage;
  }
  const std::string met = argv[3];
  std::vector<std::string> meta;
  switch (rd_info(met, meta)) {
    case InfoStatus::ok:
      break;
    case InfoStatus::cannotOpen:
      stop("Blad otwarcia pliku: " + met + "\n");
      return exitFailure;
    case InfoStatus::notFiveLines:
      stop("Niepoprawny plik: " + met + "\n");
      return exitFailure;
  }
  std::cout << "Reading metadata file: " << met << "\n";
  const std::string indir = slash(argv[1]);
  const std::string outdir = slash(argv[2]);
  std::vector<std::string> names;
  if (!conv::read_dir(indir, names)) {
    stop("Blad otwarcia pliku: " + std::string(argv[1]) + "\n");
    return exitFailure;
  }
  int status = 0;
  conv::DayReadings day;
  for (const std::string& name : names) {
    const DayEnd e = runDay(name, indir, outdir, meta, day);
    if (e == DayEnd::fatal) return exitFailure;
    if (e == DayEnd::skipped) status = exitFailure;
  }
  std::cout.flush();
  return status;
}
