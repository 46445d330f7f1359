#include "commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "csv.h"
#include "filtering.h"
#include "iaga2002.h"
#include "report.h"
#include "series.h"
#include "spikes.h"
#include "svg.h"

namespace {

constexpr int done = 0, failed = 1, misused = 2;

const char* const infoUsage =
    "usage: wextool info DATASET...\n"
    "Prints the header of each dataset (site, position, comment, start and end time,\n"
    "sampling, length) and, per channel, its name, unit, code and data file, the\n"
    "defined and undefined counts, minimum, maximum and mean of the defined values,\n"
    "the number of gaps and the longest one. A data file that does not match its\n"
    "description is reported as a problem (exit status 1).\n"
    "A DATASET is the path of its description file, with or without .wex.\n";

const char* const gapsUsage =
    "usage: wextool gaps DATASET... [--min SECONDS]\n"
    "Prints one line per run of undefined samples: the first and the last missing\n"
    "time and the duration in seconds (missing samples times sampling). With\n"
    "several datasets each line starts with the dataset's name.\n"
    "  --min SECONDS  only runs lasting at least SECONDS\n";

const char* const exportUsage =
    "usage: wextool export DATASET... --format iaga2002|csv [-o FILE | -d DIR]\n"
    "                      [--iaga-code CODE] [--data-type TYPE] [--source TEXT]\n"
    "                      [--orientation TEXT]\n"
    "Writes every sample of the dataset's first channel, one dataset to standard\n"
    "output or FILE; several datasets need -d DIR and get one file each there\n"
    "(IAGA-2002: codeYYYYMMDDtsec.sec, CSV: NAME.csv).\n"
    "  --format iaga2002  IAGA-2002 exchange format, XYZF with F from the channel\n"
    "  --format csv       time,F lines, ISO 8601 UTC times, empty F where undefined\n"
    "  --iaga-code CODE   three-letter observatory code (default: none, blank)\n"
    "  --data-type TYPE   Variation (default), Provisional, Quasi-definitive or\n"
    "                     Definitive\n"
    "  --source TEXT      Source of Data (default: the site)\n"
    "  --orientation TEXT Sensor Orientation (default: F)\n";

const char* const plotUsage =
    "usage: wextool plot DATASET -o FILE.svg [--width W] [--height H]\n"
    "Draws the dataset's first channel over its span as a standalone SVG picture:\n"
    "time axis in UTC, value axis, the curve broken at every gap, gaps shaded.\n"
    "  --width W   width in pixels (default 960)\n"
    "  --height H  height in pixels (default 400)\n";

constexpr int defaultWidth = 960, defaultHeight = 400;

// The arguments of one subcommand: datasets and option values by name.
struct Parsed {
  std::vector<std::string> datasets;
  std::map<std::string, std::string> options;
  bool help = false;
};

// Splits args into datasets and options, every option taking a value
// ("--min 60" or "--min=60"); "--" ends the options. False, with the reason
// in error, for an option that names is not in known or lacks its value.
bool parse(const Args& args, const std::vector<std::string>& known, Parsed& p, std::string& error) {
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options || a.size() < 2 || a[0] != '-') {
      p.datasets.push_back(a);
      continue;
    }
    if (a == "--") {
      options = false;
      continue;
    }
    if (a == "--help" || a == "-h") {
      p.help = true;
      continue;
    }
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      error = "unknown option " + name;
      return false;
    }
    if (eq != std::string::npos) {
      p.options[name] = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      p.options[name] = args[++i];
    } else {
      error = "option " + name + " needs a value";
      return false;
    }
  }
  return true;
}

int usageError(std::ostream& err, const char* command, const std::string& error,
               const char* usage) {
  err << "wextool " << command << ": " << error << "\n" << usage;
  return misused;
}

// Parses the arguments of a subcommand that takes datasets; handles --help
// and the usage errors. Returns -1 when the command goes on.
int start(const char* command, const char* usage, const Args& args,
          const std::vector<std::string>& known, Parsed& p, std::ostream& out, std::ostream& err) {
  std::string error;
  if (!parse(args, known, p, error)) return usageError(err, command, error, usage);
  if (p.help) {
    out << usage;
    return done;
  }
  if (p.datasets.empty()) return usageError(err, command, "no dataset given", usage);
  return -1;
}

std::string option(const Parsed& p, const std::string& name, const std::string& fallback = "") {
  const auto it = p.options.find(name);
  return it == p.options.end() ? fallback : it->second;
}

// Reports error for the dataset name; returns false.
bool refuse(const std::string& name, const std::string& error, std::ostream& err) {
  err << "wextool: " << name << ": " << error << "\n";
  return false;
}

bool readDataset(const std::string& name, Series& s, std::ostream& err) {
  std::string error;
  return load(name, s, error) || refuse(name, error, err);
}

// Calls each(name, series) for every dataset named that can be read. Returns
// failed when one could not be read or each returned false for one, else done.
template <class Each>
int forEachDataset(const Parsed& p, std::ostream& err, Each each) {
  int status = done;
  for (const std::string& name : p.datasets) {
    Series s;
    if (!readDataset(name, s, err) || !each(name, s)) status = failed;
  }
  return status;
}

bool writeFile(const std::string& path, const std::string& text, std::ostream& err) {
  errno = 0;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  f.close();
  if (!f.fail()) return true;
  err << "wextool: " << path << ": cannot be written";
  if (errno != 0) err << " (" << std::strerror(errno) << ")";
  err << "\n";
  return false;
}

// The export directory, made when it does not exist yet (its parent must).
bool makeDir(const std::string& dir, std::ostream& err) {
  if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) return true;
  err << "wextool: " << dir << ": cannot be made (" << std::strerror(errno) << ")\n";
  return false;
}

// A whole number in [lo, hi], all of text.
bool integer(const std::string& text, int lo, int hi, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

int infoCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r = start("info", infoUsage, args, {}, p, out, err);
  if (r >= 0) return r;
  bool first = true;
  return forEachDataset(p, err, [&](const std::string& name, const Series& s) {
    int problems = 0;
    out << (first ? "" : "\n") << info(s, name, problems);
    first = false;
    for (const Channel& c : s.channels)
      if (!c.problem.empty()) refuse(name, c.problem, err);
    return problems == 0;
  });
}

int gapsCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r = start("gaps", gapsUsage, args, {"--min"}, p, out, err);
  if (r >= 0) return r;
  const std::string min = option(p, "--min", "0");
  char* end = nullptr;
  const double minS = std::strtod(min.c_str(), &end);
  if (min.empty() || *end != '\0' || !(minS >= 0) || minS > 1e12)
    return usageError(err, "gaps", "--min needs a number of seconds, not " + min, gapsUsage);
  const long long minUs = std::llround(minS * 1e6);
  return forEachDataset(p, err, [&](const std::string& name, const Series& s) {
    std::string error;
    if (!hasSamples(s, error)) return refuse(name, error, err);
    out << gapLines(s, minUs, p.datasets.size() > 1 ? name + " " : "");
    return true;
  });
}

int exportCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r =
      start("export", exportUsage, args,
            {"--format", "-o", "-d", "--iaga-code", "--data-type", "--source", "--orientation"}, p,
            out, err);
  if (r >= 0) return r;
  const std::string format = option(p, "--format");
  if (format != "iaga2002" && format != "csv")
    return usageError(err, "export",
                      format.empty() ? "--format is needed" : "unknown format " + format,
                      exportUsage);
  const std::string file = option(p, "-o"), dir = option(p, "-d");
  if (p.options.count("-o") && p.options.count("-d"))
    return usageError(err, "export", "-o and -d exclude each other", exportUsage);
  if (p.datasets.size() > 1 && !p.options.count("-d"))
    return usageError(err, "export", "several datasets need -d DIR", exportUsage);
  if (p.options.count("-d") && dir.empty())
    return usageError(err, "export", "-d needs a directory", exportUsage);
  IagaOptions iaga;
  iaga.code = option(p, "--iaga-code");
  iaga.source = option(p, "--source");
  iaga.orientation = option(p, "--orientation", iaga.orientation);
  if (!iaga.code.empty() && !iagaCode(iaga.code))
    return usageError(err, "export", "an IAGA code has three letters or digits, not " + iaga.code,
                      exportUsage);
  if (!iagaDataType(option(p, "--data-type", iaga.dataType), iaga.dataType))
    return usageError(err, "export", "unknown data type " + option(p, "--data-type"), exportUsage);
  if (!dir.empty() && !makeDir(dir, err)) return failed;
  return forEachDataset(p, err, [&](const std::string& name, const Series& s) {
    std::string text, error;
    const bool ok = format == "csv" ? csv(s, text, error) : iaga2002(s, iaga, text, error);
    if (!ok) return refuse(name, error, err);
    if (!dir.empty()) {
      const std::string base =
          format == "csv" ? common_errors::strfile(s.set.path) + ".csv" : iagaFileName(s, iaga);
      return writeFile(dir + "/" + base, text, err);
    }
    if (!file.empty()) return writeFile(file, text, err);
    out << text;
    return true;
  });
}

int plotCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r = start("plot", plotUsage, args, {"-o", "--width", "--height"}, p, out, err);
  if (r >= 0) return r;
  if (p.datasets.size() != 1) return usageError(err, "plot", "one dataset per plot", plotUsage);
  const std::string file = option(p, "-o");
  if (file.empty()) return usageError(err, "plot", "-o FILE.svg is needed", plotUsage);
  int width = defaultWidth, height = defaultHeight;
  const std::string range = " needs a whole number from " + std::to_string(minPlotSize) + " to " +
                            std::to_string(maxPlotSize);
  if (!integer(option(p, "--width", std::to_string(width)), minPlotSize, maxPlotSize, width))
    return usageError(err, "plot", "--width" + range, plotUsage);
  if (!integer(option(p, "--height", std::to_string(height)), minPlotSize, maxPlotSize, height))
    return usageError(err, "plot", "--height" + range, plotUsage);
  Series s;
  if (!readDataset(p.datasets[0], s, err)) return failed;
  std::string text, error;
  if (!svg(s, width, height, text, error)) {
    refuse(p.datasets[0], error, err);
    return failed;
  }
  return writeFile(file, text, err) ? done : failed;
}

namespace {

const char* const filterUsage =
    "usage: wextool filter DATASET... --to minute|hour|day -d DIR\n"
    "Filters datasets of one-second samples by the INTERMAGNET rules and writes the\n"
    "results as datasets in DIR (made when missing), every channel on its own:\n"
    "a minute value from the samples T-45 s .. T+45 s (Gaussian filter, 90 % of its\n"
    "weight present), an hourly mean from 54 of 60 minutes, a daily mean from 1296\n"
    "of 1440. The datasets of consecutive days are used across midnight.\n"
    "  --to minute  a dataset per day, DIR/YYYYMMDD: 1440 samples from 00:00:00\n"
    "  --to hour    a dataset per day, DIR/YYYYMMDD: 24 samples from 00:29:30\n"
    "  --to day     one dataset named after the first day: a sample per day at\n"
    "               11:59:30\n"
    "  -d DIR       the directory of the new datasets\n";

}  // namespace

int filterCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r = start("filter", filterUsage, args, {"--to", "-d"}, p, out, err);
  if (r >= 0) return r;
  const std::string to = option(p, "--to"), dir = option(p, "-d");
  const std::map<std::string, Product> products = {
      {"minute", Product::minute}, {"hour", Product::hour}, {"day", Product::day}};
  const auto product = products.find(to);
  if (product == products.end())
    return usageError(err, "filter",
                      to.empty() ? "--to is needed" : "--to takes minute, hour or day, not " + to,
                      filterUsage);
  if (dir.empty()) return usageError(err, "filter", "-d DIR is needed", filterUsage);
  if (!makeDir(dir, err)) return failed;
  return filterDatasets(p.datasets, product->second, dir, err) ? done : failed;
}

namespace {

const char* const spikesUsage =
    "usage: wextool spikes DATASET... [--window SECONDS] [--k K] [--min VALUE] [-d DIR]\n"
    "Prints one line per spike, channel by channel in time order: the time, the\n"
    "channel, the value, the median around it and the difference. A defined sample\n"
    "is a spike when |value - median| > max(MIN, K * 1.4826 * MAD), the median and\n"
    "the MAD (median of the absolute deviations from the median) taken over the\n"
    "defined samples within +-SECONDS of it, more than half of them defined. With\n"
    "several datasets each line starts with the dataset's name.\n"
    "  --window SECONDS  half width of the window (default 30), at least one\n"
    "                    sampling step\n"
    "  --k K             threshold in robust standard deviations (default 5)\n"
    "  --min VALUE       smallest difference that counts, in the channel's unit\n"
    "                    (default 1)\n"
    "  -d DIR            also writes a cleaned copy of every dataset into DIR (made\n"
    "                    when missing), the spikes undefined, under its own name\n";

// A positive finite number, all of text.
bool positive(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && value > 0 && std::isfinite(value);
}

}  // namespace

int spikesCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r = start("spikes", spikesUsage, args, {"--window", "--k", "--min", "-d"}, p, out, err);
  if (r >= 0) return r;
  SpikeRule rule;
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, double*>>{
           {"--window", &rule.window}, {"--k", &rule.k}, {"--min", &rule.min}})
    if (p.options.count(name) && !positive(option(p, name), *value))
      return usageError(err, "spikes",
                        std::string(name) + " needs a positive number, not " + option(p, name),
                        spikesUsage);
  for (const std::string& name : p.datasets) {
    const long long sampling = samplingOf(name);
    if (rule.window * DT::usPerS < static_cast<double>(sampling))
      return usageError(err, "spikes",
                        "--window " + option(p, "--window", "30") +
                            " is shorter than the sampling step of " + name,
                        spikesUsage);
  }
  const std::string dir = option(p, "-d");
  if (p.options.count("-d") && dir.empty())
    return usageError(err, "spikes", "-d needs a directory", spikesUsage);
  if (!dir.empty() && !makeDir(dir, err)) return failed;
  std::set<std::string> copied;
  int status = done;
  for (const std::string& name : p.datasets) {
    std::string error;
    if (!listSpikes(name, rule, dir, p.datasets.size() > 1 ? name + " " : "", copied, out, error)) {
      refuse(name, error, err);
      status = failed;
    }
  }
  return status;
}
