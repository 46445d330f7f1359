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

constexpr int exit_failure = 1;
constexpr int exit_usage = 2;
constexpr std::size_t meta_lines = 5;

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

enum class info_status { ok, cannot_open, not_five_lines };

// The non-empty lines of the metadata file, exactly as read (a carriage
// return before the line feed stays), into lines; they must be five.
info_status rd_info(const std::string& path, std::vector<std::string>& lines) {
  std::string text;
  if (!conv::load(path, text)) return info_status::cannot_open;
  lines.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t e = text.find('\n', i);
    if (e == std::string::npos) e = text.size();
    if (e > i) lines.emplace_back(text, i, e - i);
    i = e + 1;
  }
  return lines.size() == meta_lines ? info_status::ok : info_status::not_five_lines;
}

// The text with one '/' appended unless it already ends in one.
std::string slash(const std::string& text) {
  return !text.empty() && text.back() == '/' ? text : text + '/';
}

// How one day of the loop ended for the run.
enum class day_end { converted, passed_over, skipped, fatal };

// Prints a fatal error; everything printed before it reaches its stream.
day_end stop(const std::string& message) {
  std::cout.flush();
  std::cerr << message << std::flush;
  return day_end::fatal;
}

day_end skip(const std::string& day_path, const char* reason) {
  std::cerr << "Skipping day file " << day_path << ": " << reason << "\n";
  return day_end::skipped;
}

// Reads, converts and reports the day of one listed name; day holds its
// readings.
day_end run_day(const std::string& name, const std::string& indir, const std::string& outdir,
                const std::vector<std::string>& meta, conv::day_readings& day) {
  const std::string day_path = indir + name;
  std::cout << "0% ..........\nReading: " << day_path << "\n";
  const char* const cannot_open = "\n  Error opening GSM-90 txt file \n";
  switch (conv::read_day(name, indir, std::cout, day, true)) {
    case conv::day_status::ok:
      break;
    case conv::day_status::cannot_open:
      return stop(cannot_open);
    case conv::day_status::bad_date:
      return stop("Bledny rok, miesiac lub dzien!\n");
    case conv::day_status::bad_name:
      return skip(day_path, "the year, month or day in its name is not a number");
  }
  std::cout << "20% ..........\nReading done!\n"
            << "Number of samples: " << day.grid.count << "\n";
  // A day that its grid does not hold whole is read again as a list,
  // printing nothing, and converted from that.
  const bool whole = day.grid.whole;
  std::ostream quiet(nullptr);
  if (!whole && conv::read_day(name, indir, quiet, day) != conv::day_status::ok)
    return stop(cannot_open);
  const std::string dataset = outdir + name.substr(0, 8);
  const conv::grid_status s =
      whole ? conv::convert(day.grid, dataset, meta, std::cout, std::cerr)
            : conv::convert(day.readings, dataset, meta, std::cout, std::cerr);
  switch (s) {
    case conv::grid_status::ok:
      return day_end::converted;
    case conv::grid_status::no_readings:
      skip(day_path, conv::skip_reason(s));
      return day_end::passed_over;
    case conv::grid_status::create_error:
      return stop("Blad utworzenia zbioru wex : " + dataset + "\n");
    case conv::grid_status::write_error:
      return stop("Data writing error\n");
    default:
      return skip(day_path, conv::skip_reason(s));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    banner();
    return exit_usage;
  }
  const std::string met = argv[3];
  std::vector<std::string> meta;
  switch (rd_info(met, meta)) {
    case info_status::ok:
      break;
    case info_status::cannot_open:
      stop("Blad otwarcia pliku: " + met + "\n");
      return exit_failure;
    case info_status::not_five_lines:
      stop("Niepoprawny plik: " + met + "\n");
      return exit_failure;
  }
  std::cout << "Reading metadata file: " << met << "\n";
  const std::string indir = slash(argv[1]);
  const std::string outdir = slash(argv[2]);
  std::vector<std::string> names;
  if (!conv::read_dir(indir, names)) {
    stop("Blad otwarcia pliku: " + std::string(argv[1]) + "\n");
    return exit_failure;
  }
  int status = 0;
  conv::day_readings day;
  for (const std::string& name : names) {
    const day_end e = run_day(name, indir, outdir, meta, day);
    if (e == day_end::fatal) return exit_failure;
    if (e == day_end::skipped) status = exit_failure;
  }
  std::cout.flush();
  return status;
}
