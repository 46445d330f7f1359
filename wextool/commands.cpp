/*
 * Runs the subcommands of wextool: each one checks its arguments and hands the named datasets to
 * the code that prints, exports, draws, filters or searches them. A command begins with start,
 * which fills a Parsed or answers at once with help or a usage error; option values are checked
 * before any result is written. Info, gaps and export go through forEachDataset, which holds one
 * dataset open at a time and carries on after a failure, while plot keeps all its datasets open
 * together and filter and spikes pass the names on. Results go to out and messages to err, and the
 * returned int is the exit status.
 */
#include "commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "csv.h"
#include "dataset.h"
#include "filtering.h"
#include "iaga2002.h"
#include "output.h"
#include "report.h"
#include "spikes.h"
#include "svg.h"

namespace wextool {

namespace {

// Exit statuses: failed is for a dataset or an output that went wrong, misused for a command line
// that cannot be carried out as given. All are at least 0, which leaves -1 free as the "go on"
// answer of start and openPlot.
constexpr int done = 0, failed = 1, misused = 2;

// Pixels. The help text of plot repeats this number, so the two must change together.
constexpr int defaultWidth = 960;

// A command's usage: its synopsis, printed after a usage error, and the
// description that --help adds.
struct Usage {
  const char* command;
  // Must end in a newline, because usageError and the help output print the next text straight
  // after it.
  const char* synopsis;
  const char* description;
};

const Usage infoUsage = {
    "info", "usage: wextool info DATASET...\n",
    "Prints the header of each dataset (site, position, comment, start and end time,\n"
    "sampling, length) and, per channel, its name, unit, code and data file, the\n"
    "defined and undefined counts, minimum, maximum and mean of the defined values,\n"
    "the number of gaps and the longest one. A data file that does not match its\n"
    "description is reported as a problem (exit status 1).\n"
    "A DATASET is the path of its description file, with or without .wex.\n"};

// The duration counts samples, not the distance between the two printed times: at 1 s sampling a
// run from 00:00:00 to 00:00:59 lasts 60 seconds, so --min 60 keeps it.
const Usage gapsUsage = {
    "gaps", "usage: wextool gaps DATASET... [--min SECONDS]\n",
    "Prints one line per run of undefined samples: the first and the last missing\n"
    "time and the duration in seconds (missing samples times sampling). With\n"
    "several datasets each line starts with the dataset's name; a dataset of\n"
    "several channels gives them channel by channel, each line with its name.\n"
    "  --min SECONDS  only runs lasting at least SECONDS\n"};

// The options described here must match the list that exportCommand gives to start; one missing
// from that list is refused as unknown.
const Usage exportUsage = {
    "export",
    "usage: wextool export DATASET... --format iaga2002|csv [-o FILE | -d DIR]\n"
    "                      [--iaga-code CODE] [--data-type TYPE] [--source TEXT]\n"
    "                      [--orientation TEXT]\n",
    "Writes every sample of a dataset to standard output or FILE ('-' is standard\n"
    "output); several datasets need -d DIR and get one file each there\n"
    "(IAGA-2002: codeYYYYMMDDtsec.sec, or min.min, hor.hor, day.day; CSV:\n"
    "NAME.csv). A file appears only when it is complete; two datasets that would\n"
    "give one file name are refused.\n"
    "  --format iaga2002  IAGA-2002 exchange format of a dataset sampled at 1 s,\n"
    "                     1 min, 1 h or 1 day: channels X, Y, Z (or H, D, Z or\n"
    "                     H, E, Z) and F, G or S fill their columns, 88888.00\n"
    "                     where a column has no channel\n"
    "  --format csv       a time column and one column per channel, ISO 8601 UTC\n"
    "                     times, an empty field where a sample is undefined\n"
    "  --iaga-code CODE   three-letter observatory code (default: none, blank)\n"
    "  --data-type TYPE   Variation (default), Provisional, Quasi-definitive or\n"
    "                     Definitive\n"
    "  --source TEXT      Source of Data (default: the site)\n"
    "  --orientation TEXT Sensor Orientation (default: the elements recorded, F\n"
    "                     for a dataset of F alone)\n"};

// By this text a plot of three channels is 400 + 2 * 200 = 800 pixels high by default and needs at
// least 3 * 60 + 116 = 296.
const Usage plotUsage = {
    "plot", "usage: wextool plot DATASET... -o FILE.svg [--width W] [--height H]\n",
    "Draws the datasets as one standalone SVG picture ('-o -' writes it to\n"
    "standard output): a panel for each channel, stacked on one time axis in\n"
    "UTC, each with its value axis, the curve broken at every gap and the gaps\n"
    "shaded. Several datasets (consecutive days, or any datasets of the same\n"
    "channels and sampling) are drawn in time order over their whole span: a\n"
    "sample that two of them hold is drawn once, and the stretch between two\n"
    "that do not touch is a gap. Datasets whose channels (names and units) or\n"
    "samplings differ are refused (exit status 2).\n"
    "  --width W   width in pixels, 200 to 10000 (default 960)\n"
    "  --height H  height in pixels, 200 to 10000 (default 400 for one channel\n"
    "              and 200 more for each further one, at most 10000; each panel\n"
    "              needs 60 and the margins 116)\n"};

// The odd start times are centres: the minutes 00:00 to 00:59 average to 29.5 minutes, hence
// 00:29:30, and the minutes 0 to 1439 of a day average to 719.5, hence 11:59:30. Both 54 of 60 and
// 1296 of 1440 are 90 %.
const Usage filterUsage = {
    "filter", "usage: wextool filter DATASET... --to minute|hour|day -d DIR\n",
    "Filters datasets of one-second samples by the INTERMAGNET rules and writes the\n"
    "results as datasets in DIR (made when missing), every channel on its own:\n"
    "a minute value from the samples T-45 s .. T+45 s (Gaussian filter, 90 % of its\n"
    "weight present), an hourly mean from 54 of 60 minutes, a daily mean from 1296\n"
    "of 1440. The datasets of consecutive days are used across midnight.\n"
    "  --to minute  a dataset per day, DIR/YYYYMMDD: 1440 samples from 00:00:00\n"
    "  --to hour    a dataset per day, DIR/YYYYMMDD: 24 samples from 00:29:30\n"
    "  --to day     one dataset named after the first day: a sample per day at\n"
    "               11:59:30\n"
    "  -d DIR       the directory of the new datasets\n"};

// The factor 1.4826 turns the MAD of normally distributed values into their standard deviation.
// MIN takes over where the signal is quiet: with a MAD of 0.1 and K = 5 the second term is about
// 0.74, so the default MIN of 1 is the threshold.
const Usage spikesUsage = {
    "spikes",
    "usage: wextool spikes DATASET... [--window SECONDS] [--k K] [--min VALUE] [-d DIR]\n",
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
    "                    when missing), the spikes undefined, under its own name\n"};

// The arguments of one subcommand: datasets and option values by name.
struct Parsed {
  // In command line order, with repeats kept.
  std::vector<std::string> datasets;
  // Keyed by the name with its dashes, such as "--min". An option given with an empty value is
  // present here, so count tells it from one that was left out.
  std::map<std::string, std::string> options;
  bool help = false;
};

// Splits args into datasets and options, every option taking a value
// ("--min 60" or "--min=60"); "--" ends the options, and a lone "-" is a
// value. False, with the reason in error, for an option that is not in
// known or lacks its value.
bool parse(const Args& args, const std::vector<std::string>& known, Parsed& p, std::string& error) {
  // Turns false at "--"; from then on every argument is a dataset, even one that starts with a
  // dash.
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The size test lets a lone "-" or an empty argument through as a dataset; neither can be an
    // option name.
    if (!options || a.size() < 2 || a[0] != '-') {
      p.datasets.push_back(a);
      continue;
    }
    if (a == "--") {
      options = false;
      continue;
    }
    // Parsing goes on after --help, so an unknown option elsewhere on the line still ends in a
    // usage error instead of the help text.
    if (a == "--help" || a == "-h") {
      p.help = true;
      continue;
    }
    const std::size_t eq = a.find('=');
    // Without "=" eq is npos and substr takes the whole argument. In "--min=60" eq is 5, which
    // gives the name "--min" and the value "60".
    const std::string name = a.substr(0, eq);
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      error = "unknown option " + name;
      return false;
    }
    // A repeated option keeps its last value, and "--min=" stores an empty one, which the commands
    // have to check for themselves.
    if (eq != std::string::npos) {
      p.options[name] = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken as it stands, even with a leading dash, which is how "-o -"
      // works. Advancing i keeps the loop from reading it again as a dataset or an option.
      p.options[name] = args[++i];
    } else {
      error = "option " + name + " needs a value";
      return false;
    }
  }
  return true;
}

// Returns misused so that a caller can report and leave in one statement.
int usageError(std::ostream& err, const Usage& u, const std::string& error) {
  err << "wextool " << u.command << ": " << error << "\n"
      << u.synopsis << "'wextool " << u.command << " --help' describes the command.\n";
  return misused;
}

// Parses the arguments of a subcommand that takes datasets; handles --help
// and the usage errors. Returns -1 when the command goes on.
int start(const Usage& u, const Args& args, const std::vector<std::string>& known, Parsed& p,
          std::ostream& out, std::ostream& err) {
  std::string error;
  if (!parse(args, known, p, error)) return usageError(err, u, error);
  // Comes before the check for datasets, so that --help works on its own.
  if (p.help) {
    out << u.synopsis << u.description;
    return done;
  }
  if (p.datasets.empty()) return usageError(err, u, "no dataset given");
  return -1;
}

// An option given as empty also returns "", the same as a missing one without a fallback; callers
// that must tell them apart look at options.count.
std::string option(const Parsed& p, const std::string& name, const std::string& fallback = "") {
  const auto it = p.options.find(name);
  return it == p.options.end() ? fallback : it->second;
}

// The status of a command that printed through o: failed, with the reason on
// err, when what it printed could not all be written.
int finish(Output& o, int status, std::ostream& err) {
  if (o.commit()) return status;
  err << "wextool: " << o.error() << "\n";
  return failed;
}

// Calls each(name, dataset) for every dataset named that opens. Returns
// failed when one did not open or each returned false for one, else done.
template <class Each>
int forEachDataset(const Parsed& p, std::ostream& err, Each each) {
  // A failure sets the status but does not stop the loop, so the remaining datasets are still
  // handled. An open failure is reported here; when each returns false it must have given its own
  // message.
  int status = done;
  for (const std::string& name : p.datasets) {
    // A new Dataset for each name, released before the next one is opened; each must not keep a
    // reference to it.
    Dataset d;
    std::string error;
    if (!openDataset(name, d, error)) {
      refuse(name, error, err);
      status = failed;
    } else if (!each(name, d)) {
      status = failed;
    }
  }
  return status;
}

// Writes with write(output, error) to the file at path, or to out for
// standardOutput; the file appears only when complete.
template <class Write>
bool writeTo(const std::string& path, std::ostream& out, const std::string& name, std::ostream& err,
             Write write) {
  // Held by pointer because the two cases use different constructors of Output. The object lives
  // until the return, and a failed write leaves without calling commit.
  const std::unique_ptr<Output> made =
      path == standardOutput ? std::make_unique<Output>(out) : std::make_unique<Output>(path);
  Output& o = *made;
  if (!o.ready()) return refuse(name, o.error(), err);
  std::string error;
  if (!write(o, error)) return refuse(name, error, err);
  // Success depends on commit, not on write alone. Like the returns above, this relies on refuse
  // giving false after its message.
  return o.commit() || refuse(name, o.error(), err);
}

// A directory of outputs, made when it does not exist yet (its parent must).
bool makeDir(const std::string& dir, std::ostream& err) {
  // Makes one level only, with the permissions narrowed by the umask. EEXIST counts as success, so
  // a command can be run again into the same directory.
  if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) return true;
  err << "wextool: " << dir << ": cannot be made (" << std::strerror(errno) << ")\n";
  return false;
}

// A whole number in [lo, hi], all of text.
bool integer(const std::string& text, int lo, int hi, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Text without digits leaves end at its start, so "x" fails on *end and "" needs the test of its
  // own; "12x" stops at the x. A number too large for long comes back as LONG_MAX and fails the
  // range test. value is untouched on failure.
  if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
  value = static_cast<int>(v);
  return true;
}

// A positive finite number, all of text.
bool positive(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // NaN fails value > 0, and isfinite turns away "inf" as well as an overflow such as 1e999.
  // Unlike integer, this has already written value when it returns false, so callers must not use
  // it then.
  return !text.empty() && *end == '\0' && value > 0 && std::isfinite(value);
}

// What an export writes and where.
struct ExportJob {
  bool csv = false;
  IagaOptions iaga;
  std::string file, dir;  // -o and -d; both empty: standard output

  std::string target(const Dataset& d) const {
    // Without a directory the answer does not depend on the dataset, which is why exportCommand
    // insists on -d for more than one.
    if (dir.empty()) return file.empty() ? standardOutput : file;
    const std::string base =
        csv ? common_errors::strfile(d.set.path) + ".csv" : iagaFileName(d, iaga);
    return dir + "/" + base;
  }
  bool ready(const Dataset& d, std::string& error) const {
    return csv ? usable(d, error) : iagaReady(d, iaga, error);
  }
  bool write(Dataset& d, Output& o, std::string& error) const {
    // The qualified name is needed because the member csv hides the function of that name.
    return csv ? wextool::csv(d, o, error) : iaga2002(d, iaga, o, error);
  }
};

// The usage error for two datasets that give one file name; empty when
// every dataset that will be written gets a name of its own.
std::string sharedTarget(const Parsed& p, const ExportJob& job) {
  // From each target file to the first dataset that claimed it.
  std::map<std::string, std::string> owner;
  for (const std::string& name : p.datasets) {
    Dataset d;
    std::string error;
    // Datasets that will not be written cannot clash; they are skipped silently here, since the
    // export itself opens them again and reports the reason.
    if (!openDataset(name, d, error) || !job.ready(d, error)) continue;
    const std::string target = job.target(d);
    // emplace leaves an existing entry alone, so second is false for a repeated target and first
    // still names the earlier dataset. Naming one dataset twice is caught in the same way.
    const auto taken = owner.emplace(target, name);
    if (!taken.second)
      return "the datasets " + taken.first->second + " and " + name + " would both be written to " +
             target;
  }
  return "";
}

// Opens the datasets of a plot. Returns -1 when every one is usable and all
// can share one picture, else the exit status after the message: failed for
// a dataset that cannot be read, misused for two that do not match.
int openPlot(const Parsed& p, std::vector<std::unique_ptr<Dataset>>& opened, std::ostream& err) {
  for (const std::string& name : p.datasets) {
    // Each Dataset has its own allocation, so it stays in place while the vector grows and the
    // pointers plotCommand takes stay valid.
    opened.push_back(std::make_unique<Dataset>());
    Dataset& d = *opened.back();
    std::string error;
    if (!openDataset(name, d, error) || !usable(d, error)) {
      refuse(name, error, err);
      return failed;
    }
    // Every dataset is compared with the first, not with its neighbour; the first is compared with
    // itself.
    const std::string mismatch = plotMismatch(*opened.front(), d);
    if (!mismatch.empty())
      return usageError(
          err, plotUsage,
          p.datasets.front() + " and " + name + " cannot share a picture: " + mismatch);
  }
  return -1;
}

}  // namespace

int infoCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r = start(infoUsage, args, {}, p, out, err);
  if (r >= 0) return r;
  bool first = true;
  Output o(out);
  const int status = forEachDataset(p, err, [&](const std::string& name, Dataset& d) {
    int problems = 0;
    std::string error;
    // A blank line between reports, none before the first. A dataset that does not open never gets
    // here and so leaves no stray blank line.
    if (!first) o.put('\n');
    first = false;
    if (!info(d, name, o, problems, error)) return refuse(name, error, err);
    // Comes before the messages below, so that the report is handed to out ahead of the problems
    // found in it.
    o.commit();
    for (const ChannelInfo& c : d.channels)
      if (!c.problem.empty()) refuse(name, c.problem, err);
    // The report has been printed by now; problems only turn the exit status into failed.
    return problems == 0;
  });
  return finish(o, status, err);
}

int gapsCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r = start(gapsUsage, args, {"--min"}, p, out, err);
  if (r >= 0) return r;
  const std::string min = option(p, "--min", "0");
  char* end = nullptr;
  const double minS = std::strtod(min.c_str(), &end);
  // Written as !(minS >= 0) so that NaN is refused along with negative numbers. The upper limit
  // keeps the conversion below in range: 1e12 seconds are 1e18 microseconds, and a long long holds
  // about 9.2e18.
  if (min.empty() || *end != '\0' || !(minS >= 0) || minS > 1e12)
    return usageError(err, gapsUsage, "--min needs a number of seconds, not " + min);
  const long long minUs = std::llround(minS * DT::usPerS);
  Output o(out);
  const int status = forEachDataset(p, err, [&](const std::string& name, Dataset& d) {
    std::string error;
    // The name prefix appears only with several datasets, counted as named on the command line and
    // not as opened.
    const bool ok = gapLines(d, minUs, p.datasets.size() > 1 ? name + " " : "", o, error);
    o.commit();
    return ok || refuse(name, error, err);
  });
  return finish(o, status, err);
}

int exportCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r =
      start(exportUsage, args,
            {"--format", "-o", "-d", "--iaga-code", "--data-type", "--source", "--orientation"}, p,
            out, err);
  if (r >= 0) return r;
  ExportJob job;
  const std::string format = option(p, "--format");
  if (format != "iaga2002" && format != "csv")
    return usageError(err, exportUsage,
                      format.empty() ? "--format is needed" : "unknown format " + format);
  job.csv = format == "csv";
  job.file = option(p, "-o");
  job.dir = option(p, "-d");
  // Tests presence, not content, so the pair is refused even when one value is empty. The next
  // checks lean on this too: "-d=" passes as given and is then turned away for its empty value.
  if (p.options.count("-o") && p.options.count("-d"))
    return usageError(err, exportUsage, "-o and -d exclude each other");
  if (p.options.count("-o") && job.file.empty())
    return usageError(err, exportUsage, "-o needs a file name");
  if (p.datasets.size() > 1 && !p.options.count("-d"))
    return usageError(err, exportUsage, "several datasets need -d DIR");
  if (p.options.count("-d") && job.dir.empty())
    return usageError(err, exportUsage, "-d needs a directory");
  job.iaga.code = option(p, "--iaga-code");
  job.iaga.source = option(p, "--source");
  // The present value serves as fallback, so a missing option keeps the default of IagaOptions.
  job.iaga.orientation = option(p, "--orientation", job.iaga.orientation);
  if (!job.iaga.code.empty() && !iagaCode(job.iaga.code))
    return usageError(err, exportUsage,
                      "an IAGA code has three letters or digits, not " + job.iaga.code);
  if (!iagaDataType(option(p, "--data-type", job.iaga.dataType), job.iaga.dataType))
    return usageError(err, exportUsage, "unknown data type " + option(p, "--data-type"));
  if (!job.dir.empty()) {
    // Checked before makeDir and before any file is written, so a clash of names leaves nothing
    // behind.
    const std::string shared = sharedTarget(p, job);
    if (!shared.empty()) return usageError(err, exportUsage, shared);
    if (!makeDir(job.dir, err)) return failed;
  }
  return forEachDataset(p, err, [&](const std::string& name, Dataset& d) {
    std::string error;
    // Must come before writeTo, so that a dataset that cannot be exported is refused before its
    // output is opened.
    if (!job.ready(d, error)) return refuse(name, error, err);
    return writeTo(job.target(d), out, name, err,
                   [&](Output& o, std::string& e) { return job.write(d, o, e); });
  });
}

int plotCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r = start(plotUsage, args, {"-o", "--width", "--height"}, p, out, err);
  if (r >= 0) return r;
  const std::string file = option(p, "-o");
  if (file.empty()) return usageError(err, plotUsage, "-o FILE.svg is needed");
  // A height of 0 means "not given": the default depends on the number of panels, which is known
  // only once the datasets are open. No accepted --height can be 0.
  int width = defaultWidth, height = 0;
  const std::string range = " needs a whole number from " + std::to_string(minPlotSize) + " to " +
                            std::to_string(maxPlotSize);
  if (!integer(option(p, "--width", std::to_string(width)), minPlotSize, maxPlotSize, width))
    return usageError(err, plotUsage, "--width" + range);
  if (p.options.count("--height") &&
      !integer(option(p, "--height"), minPlotSize, maxPlotSize, height))
    return usageError(err, plotUsage, "--height" + range);
  // Owns the datasets; sets below holds plain pointers into it, so it has to outlive the call of
  // svg.
  std::vector<std::unique_ptr<Dataset>> opened;
  const int opening = openPlot(p, opened, err);
  if (opening >= 0) return opening;
  std::vector<Dataset*> sets;
  for (const std::unique_ptr<Dataset>& d : opened) sets.push_back(d.get());
  // The first dataset speaks for all, since openPlot has refused any that do not match it. There
  // is a first one because start turns away an empty list.
  const int count = panels(*sets.front());
  if (height == 0) height = defaultPlotHeight(count);
  // Also applies to the default height, so a picture with too many panels is refused before the
  // output is opened.
  if (height < leastPlotHeight(count))
    return usageError(err, plotUsage,
                      "a picture of " + std::to_string(count) + " panels needs --height " +
                          std::to_string(leastPlotHeight(count)) + " or more");
  // The name put before error messages; a picture of several datasets belongs to no single one.
  const std::string name = p.datasets.size() == 1 ? p.datasets.front() : "plot";
  return writeTo(file, out, name, err,
                 [&](Output& o, std::string& e) { return svg(sets, width, height, o, e); })
             ? done
             : failed;
}

int filterCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r = start(filterUsage, args, {"--to", "-d"}, p, out, err);
  if (r >= 0) return r;
  const std::string to = option(p, "--to"), dir = option(p, "-d");
  const std::map<std::string, Product> products = {
      {"minute", Product::minute}, {"hour", Product::hour}, {"day", Product::day}};
  // A missing --to gives an empty string, which is not in the map, so one test covers both the
  // missing and the unknown value.
  const auto product = products.find(to);
  if (product == products.end())
    return usageError(err, filterUsage,
                      to.empty() ? "--to is needed" : "--to takes minute, hour or day, not " + to);
  if (dir.empty()) return usageError(err, filterUsage, "-d DIR is needed");
  if (!makeDir(dir, err)) return failed;
  // Takes the whole list at once and not dataset by dataset, because days need their neighbours:
  // the minute value at 00:00:00 uses samples from 23:59:15 of the day before.
  return filterDatasets(p.datasets, product->second, dir, err) ? done : failed;
}

int spikesCommand(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  const int r = start(spikesUsage, args, {"--window", "--k", "--min", "-d"}, p, out, err);
  if (r >= 0) return r;
  SpikeRule rule;
  // Pairs each option with the field it sets; fields whose option is absent keep the defaults of
  // SpikeRule.
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, double*>>{
           {"--window", &rule.window}, {"--k", &rule.k}, {"--min", &rule.min}})
    if (p.options.count(name) && !positive(option(p, name), *value))
      return usageError(err, spikesUsage,
                        std::string(name) + " needs a positive number, not " + option(p, name));
  for (const std::string& name : p.datasets) {
    const long long sampling = samplingOf(name);
    // Both sides are in microseconds. A window equal to the sampling step passes; 30 seconds
    // against one-minute samples, 30000000 against 60000000, does not. All datasets are checked
    // before the first spike is printed.
    if (rule.window * DT::usPerS < static_cast<double>(sampling))
      return usageError(err, spikesUsage,
                        "--window " + option(p, "--window", "30") +
                            " is shorter than the sampling step of " + name);
  }
  const std::string dir = option(p, "-d");
  if (p.options.count("-d") && dir.empty())
    return usageError(err, spikesUsage, "-d needs a directory");
  if (!dir.empty() && !makeDir(dir, err)) return failed;
  // Declared outside the loop so that one set serves all the datasets of the run.
  std::set<std::string> copied;
  int status = done;
  for (const std::string& name : p.datasets) {
    std::string error;
    if (!listSpikes(name, rule, dir, p.datasets.size() > 1 ? name + " " : "", copied, out, error)) {
      refuse(name, error, err);
      status = failed;
    }
  }
  // listSpikes was given out itself, so this Output is made only for finish to do its closing
  // check on the stream.
  Output o(out);
  return finish(o, status, err);
}

}  // namespace wextool
