#include "filtering.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>

#include "filter.h"
#include "output.h"
#include "times.h"

namespace wextool {

namespace {

constexpr long long secondsPerMinute = DT::usPerMin / DT::usPerS;
constexpr long long secondsPerDay = DT::usPerDay / DT::usPerS;
constexpr int hoursPerDay = minutesPerDay / minutesPerHour;
// The seconds that the minutes of one day draw on: the day and 45 s either
// side of it. Index 0 is 23:59:15 of the day before.
constexpr int windowLength = static_cast<int>(secondsPerDay) + 2 * filterReach;

const double undefinedValue = std::numeric_limits<double>::quiet_NaN();

const char* const minutesMade =
    "one-minute values, INTERMAGNET Gaussian filter of one-second samples";
const char* const hoursMade =
    "hourly means (at least 54 of 60 minutes) of one-minute values, INTERMAGNET Gaussian filter "
    "of one-second samples";
const char* const daysMade =
    "daily means (at least 1296 of 1440 minutes) of one-minute values, INTERMAGNET Gaussian "
    "filter of one-second samples";

struct Header {
  std::string site, latitude, longitude, height, comment;
};

// A channel of the inputs and of every output.
struct Label {
  int number;
  std::string name, unit;
};

// One input dataset; its samples lie at the whole seconds first .. last
// (counted from 00:00:00 of day number 0).
struct Input {
  std::string name;
  long long first = 0, last = -1;
  int firstDay = 0, lastDay = -1;  // the days it covers; none when lastDay < firstDay
  std::vector<Label> channels;     // those that hold samples, each number once
  std::vector<int> sources;        // index of each of channels in the dataset's channels
  std::vector<int> slots;          // index of each of channels among the run's labels
  Header header;
  std::unique_ptr<Dataset> data;  // open while its samples are needed
  bool refused = false;
};

std::string writeProblem(int status) {
  switch (status) {
    case chan::openFailed:
      return "a data file cannot be created";
    case chan::writeFailed:
      return "a data file cannot be written";
    case iwex::descriptionFailed:
      return "the description file cannot be written";
    default:
      return "the dataset cannot be written (status " + std::to_string(status) + ")";
  }
}

// The whole second nearest to a grid time, half a second rounded up.
long long wholeSecond(long long us) {
  return us / DT::usPerS + (us % DT::usPerS >= DT::usPerS / 2);
}

int dayOf(long long second) { return static_cast<int>(second / secondsPerDay); }

// The days in which a sample other than their midnight lies.
void coverDays(Input& in) {
  const long long first = in.first % secondsPerDay == 0 ? in.first + 1 : in.first;
  const long long last = in.last % secondsPerDay == 0 ? in.last - 1 : in.last;
  if (first > last) return;
  in.firstDay = dayOf(first);
  in.lastDay = dayOf(last);
}

DT::date startOf(int day) { return DT::date(day * DT::usPerDay); }

// The name of a day's dataset: YYYYMMDD.
std::string dayName(int day) {
  int c[3];
  DT::dmyDate(c, day);
  char b[48];
  std::snprintf(b, sizeof b, "%04d%02d%02d", c[2], c[1], c[0]);
  return b;
}

// Takes what the filter needs of an open input, and the files it reads from.
Input describe(const std::string& name, const iwex& set, std::vector<FileId>& files) {
  Input in;
  in.name = name;
  in.first = wholeSecond(set.date.us);
  in.last = in.first + set.length - 1;
  coverDays(in);
  in.header = {set.site, set.latitude, set.longitude, set.height, set.comment};
  FileId id;
  if (fileId(set.path + iwex::ext, id)) files.push_back(id);
  for (int i = 0; i < set.Channels(); ++i) {
    const chan& c = *set.chans[i];
    if (fileId(c.file, id)) files.push_back(id);
    // A number held twice is read from its last channel, as the library finds it.
    if (chan::holdsSamples(c.code) && set.lchan(c.Channel()) == i) {
      in.channels.push_back({c.Channel(), c.name, c.unit});
      in.sources.push_back(i);
    }
  }
  return in;
}

// Opens and describes every dataset named, in order of start time; reports
// those refused. False when one was.
bool gather(const std::vector<std::string>& names, std::vector<Input>& inputs,
            std::vector<FileId>& files, std::ostream& err) {
  bool ok = true;
  for (const std::string& name : names) {
    Dataset d;
    std::string error;
    if (openInput(name, d, error)) {
      inputs.push_back(describe(name, d.set, files));
    } else {
      refuse(name, error, err);
      ok = false;
    }
  }
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const Input& a, const Input& b) { return a.first < b.first; });
  return ok;
}

std::string labelText(const Label& l) { return "'" + l.name + "' [" + l.unit + "]"; }

// The channels of the run: those of the inputs, by number, in order of first
// appearance. An input that gives a number another name or unit than an
// earlier input did is refused, so that no output channel mixes two
// quantities. False when one was.
bool unite(std::vector<Input>& inputs, std::vector<Label>& labels, std::ostream& err) {
  bool ok = true;
  for (Input& in : inputs) {
    for (const Label& l : in.channels) {
      const auto it = std::find_if(labels.begin(), labels.end(),
                                   [&](const Label& k) { return k.number == l.number; });
      if (it != labels.end() && (it->name != l.name || it->unit != l.unit)) {
        refuse(in.name,
               "channel " + std::to_string(l.number) + " is " + labelText(l) + " here but " +
                   labelText(*it) + " in an earlier dataset",
               err);
        in.refused = true;
        ok = false;
        break;
      }
    }
    if (in.refused) continue;
    for (const Label& l : in.channels) {
      auto it = std::find_if(labels.begin(), labels.end(),
                             [&](const Label& k) { return k.number == l.number; });
      if (it == labels.end()) it = labels.insert(labels.end(), l);
      in.slots.push_back(static_cast<int>(it - labels.begin()));
    }
  }
  return ok;
}

// The days that the inputs cover, as runs of consecutive days.
std::vector<std::pair<int, int>> daysOf(const std::vector<Input>& inputs) {
  std::vector<std::pair<int, int>> runs;
  for (const Input& in : inputs) {
    if (in.refused || in.lastDay < in.firstDay) continue;
    if (!runs.empty() && in.firstDay <= runs.back().second + 1)
      runs.back().second = std::max(runs.back().second, in.lastDay);
    else
      runs.push_back({in.firstDay, in.lastDay});
  }
  return runs;
}

// How far the rules got with one channel's day: its defined seconds, the
// greatest common step between them, and its defined minutes.
struct Yield {
  int seconds = 0, step = 0, minutes = 0;
  bool operator<(const Yield& y) const {
    return minutes != y.minutes ? minutes < y.minutes : seconds < y.seconds;
  }
};

Yield yieldOf(const std::vector<double>& window, const std::vector<double>& minutes) {
  Yield y;
  int previous = -1;
  for (int i = filterReach; i < filterReach + secondsPerDay; ++i) {
    if (!UNDEF::isValid(window[i])) continue;
    ++y.seconds;
    if (previous >= 0) y.step = std::gcd(y.step, i - previous);
    previous = i;
  }
  for (double m : minutes) y.minutes += UNDEF::isValid(m);
  return y;
}

// Why a day got no defined value, from the channel that got furthest.
std::string emptyReason(const Yield& y, Product to) {
  if (y.seconds == 0) return "no one-second sample defined";
  if (y.minutes == 0) {
    std::string s = "no minute reached 90 % of the filter weight (" + std::to_string(y.seconds) +
                    " of " + std::to_string(secondsPerDay) + " seconds defined";
    if (y.step > 1) {
      const std::string k = std::to_string(y.step);
      s += ", one every " + k + " s, as a " + k + "-second instrument on a one-second grid gives";
    }
    return s + ")";
  }
  if (to == Product::hour)
    return "no hour had " + std::to_string(hourNeeds) + " of its " +
           std::to_string(minutesPerHour) + " minutes (" + std::to_string(y.minutes) + " of " +
           std::to_string(minutesPerDay) + " minutes defined)";
  return "fewer than " + std::to_string(dayNeeds) + " of the " + std::to_string(minutesPerDay) +
         " minutes defined (" + std::to_string(y.minutes) + ")";
}

bool anyDefined(const std::vector<std::vector<double>>& values) {
  for (const std::vector<double>& v : values)
    for (double x : v)
      if (UNDEF::isValid(x)) return true;
  return false;
}

// One dataset being written: the run's channels, f4 without calibration.
class NewDataset {
 public:
  void start(const std::string& path, const Header& h, const char* made, const DT::date& date,
             const DT::time& sampling, const std::vector<Label>& labels) {
    set.create(path);
    set.Date(date)->Sampling(sampling)->Site(h.site)->Latitude(h.latitude);
    set.Longitude(h.longitude)->Height(h.height);
    set.Comment(h.comment.empty() ? made : h.comment + "; " + made);
    for (const Label& l : labels) {
      set.add(l.number, chan::f4, 0)->Name(l.name)->Unit(l.unit);
      numbers.push_back(l.number);
    }
  }
  // Writes values[c][0 .. n-1] to each channel c from sample index on.
  void put(int index, const std::vector<std::vector<double>>& values, int n) {
    for (std::size_t c = 0; c < numbers.size(); ++c)
      set.rewrite(numbers[c], n, values[c].data(), index);
  }
  // Sets the length and closes the dataset; false, with the reason in error,
  // when it could not be written.
  bool finish(int length, std::string& error) {
    set.Length(length);
    if (set.close(0)) return true;
    error = writeProblem(set.Status());
    return false;
  }

 private:
  wex set;
  std::vector<int> numbers;
};

// The state of one run over the days, in order.
class Run {
 public:
  Run(std::vector<Input>& inputs, const std::vector<Label>& labels, std::vector<FileId> files,
      Product to, const std::string& dir, std::ostream& err)
      : inputs(inputs),
        labels(labels),
        files(std::move(files)),
        to(to),
        dir(dir.empty() || dir.back() == '/' ? dir : dir + "/"),
        err(err),
        window(labels.size(), std::vector<double>(windowLength)),
        minutes(labels.size(), std::vector<double>(minutesPerDay)),
        values(labels.size()) {}

  void filterDay(int day) {
    advance(day);
    fill(day);
    for (std::size_t c = 0; c < labels.size(); ++c)
      for (int m = 0; m < minutesPerDay; ++m)
        minutes[c][m] = minuteValue(window[c].data() + m * secondsPerMinute);
    if (to == Product::minute)
      return writeDay(day, minutes, minutesPerDay, minutesMade, startOf(day), DT::usPerMin);
    if (to == Product::hour) {
      for (std::size_t c = 0; c < labels.size(); ++c) {
        values[c].resize(hoursPerDay);
        for (int h = 0; h < hoursPerDay; ++h)
          values[c][h] = hourlyMean(minutes[c].data() + h * minutesPerHour);
      }
      return writeDay(day, values, hoursPerDay, hoursMade, startOf(day) + hourStampUs,
                      DT::usPerHour);
    }
    putDailyMeans(day);
  }

  // Writes the daily dataset; true when no dataset was refused or failed.
  bool finish() {
    if (days.started && !days.blocked) {
      std::string error;
      if (!days.output.finish(days.last - days.first + 1, error)) fail(days.path, error);
    }
    return ok;
  }

 private:
  // Opens the inputs whose samples reach into the day's window and closes
  // those that end before it.
  void advance(int day) {
    const long long from = windowStart(day), end = from + windowLength - 1;
    for (; next < inputs.size() && inputs[next].first <= end; ++next) {
      Input& in = inputs[next];
      if (in.refused || in.last < from) continue;
      in.data = std::make_unique<Dataset>();
      std::string error;
      if (openInput(in.name, *in.data, error))
        active.push_back(&in);
      else
        refuseInput(in, error);
    }
    drop([&](const Input* in) { return in->last < from; });
  }

  // Gathers the window's samples of every channel from the open inputs, in
  // order of their start: a second already defined keeps its value.
  void fill(int day) {
    const long long from = windowStart(day), end = from + windowLength - 1;
    for (std::vector<double>& w : window) std::fill(w.begin(), w.end(), undefinedValue);
    for (Input* in : active) {
      const long long lo = std::max(from, in->first), hi = std::min(end, in->last);
      if (lo <= hi) take(*in, lo, hi, from);
    }
    drop([](const Input* in) { return in->refused; });
  }

  // Takes the samples of the seconds lo .. hi of an input into the window
  // that starts at second from.
  void take(Input& in, long long lo, long long hi, long long from) {
    Reader r(*in.data);
    r.seek(static_cast<int>(lo - in.first), static_cast<int>(hi - in.first + 1));
    while (r.next()) {
      const long long at = in.first + r.first() - from;
      for (std::size_t k = 0; k < in.channels.size(); ++k) {
        const double* v = r.values(in.sources[k]);
        double* w = window[in.slots[k]].data() + at;
        for (int i = 0; i < r.count(); ++i)
          if (!UNDEF::isValid(w[i])) w[i] = v[i];
      }
    }
    if (!r.error().empty()) refuseInput(in, r.error());
  }

  // Writes one day's dataset of n values per channel.
  void writeDay(int day, const std::vector<std::vector<double>>& v, int n, const char* made,
                const DT::date& date, long long samplingUs) {
    const std::string path = dir + dayName(day);
    if (replacesInput(path)) return fail(path, "not written: it would replace an input's file");
    NewDataset o;
    o.start(path, headerOf(day), made, date, DT::time(samplingUs), labels);
    o.put(0, v, n);
    std::string error;
    if (!o.finish(n, error)) return fail(path, "not written: " + error);
    if (!anyDefined(v)) tellEmpty(path, day);
  }

  void putDailyMeans(int day) {
    if (!days.started) {
      days.started = true;
      days.first = day;
      days.path = dir + dayName(day);
      days.blocked = replacesInput(days.path);
      if (days.blocked)
        fail(days.path, "not written: it would replace an input's file");
      else
        days.output.start(days.path, headerOf(day), daysMade, startOf(day) + dayStampUs,
                          DT::time(DT::usPerDay), labels);
    }
    days.last = day;
    for (std::size_t c = 0; c < labels.size(); ++c)
      values[c].assign(1, dailyMean(minutes[c].data()));
    if (days.blocked) return;
    days.output.put(day - days.first, values, 1);
    if (!anyDefined(values)) tellEmpty(days.path, day);
  }

  void tellEmpty(const std::string& path, int day) {
    Yield best;
    for (std::size_t c = 0; c < labels.size(); ++c)
      best = std::max(best, yieldOf(window[c], minutes[c]));
    refuse(path,
           "no defined value on " + dayText(clockOf(startOf(day))) + ": " + emptyReason(best, to),
           err);
  }

  // The header of the first input that covers the day, one not refused if
  // there is such.
  const Header& headerOf(int day) const {
    static const Header none;
    const Header* found = nullptr;
    for (const Input& in : inputs) {
      if (in.firstDay > day || day > in.lastDay) continue;
      if (!in.refused) return in.header;
      if (found == nullptr) found = &in.header;
    }
    return found != nullptr ? *found : none;
  }

  bool replacesInput(const std::string& path) const {
    std::vector<std::string> paths{path + iwex::ext};
    for (const Label& l : labels) paths.push_back(path + "." + std::to_string(l.number));
    FileId id;
    for (const std::string& p : paths)
      if (fileId(p, id) && std::find(files.begin(), files.end(), id) != files.end()) return true;
    return false;
  }

  static long long windowStart(int day) { return day * secondsPerDay - filterReach; }

  template <class Gone>
  void drop(Gone gone) {
    for (Input* in : active)
      if (gone(in)) in->data.reset();
    active.erase(std::remove_if(active.begin(), active.end(), gone), active.end());
  }

  void refuseInput(Input& in, const std::string& error) {
    refuse(in.name, error, err);
    in.data.reset();
    in.refused = true;
    ok = false;
  }

  void fail(const std::string& path, const std::string& error) {
    refuse(path, error, err);
    ok = false;
  }

  std::vector<Input>& inputs;
  const std::vector<Label>& labels;
  const std::vector<FileId> files;
  const Product to;
  const std::string dir;
  std::ostream& err;
  std::size_t next = 0;                      // the first input not yet opened
  std::vector<Input*> active;                // the open inputs, in order of start
  std::vector<std::vector<double>> window;   // per channel, windowLength seconds
  std::vector<std::vector<double>> minutes;  // per channel, the day's minutes
  std::vector<std::vector<double>> values;   // per channel, what is written
  struct {
    NewDataset output;
    std::string path;
    int first = 0, last = 0;
    bool started = false, blocked = false;
  } days;  // the daily means' one dataset
  bool ok = true;
};

}  // namespace

bool openInput(const std::string& name, Dataset& d, std::string& error) {
  if (!openDataset(name, d, error) || !usable(d, error, TextChannels::passedOver)) return false;
  const iwex& set = d.set;
  if (!set.date.good()) {
    error = "its start time is undefined";
    return false;
  }
  if (set.date.us >
      std::numeric_limits<long long>::max() - (set.length + 2LL * secondsPerDay) * DT::usPerS) {
    error = "its samples run past the last time that the date library holds";
    return false;
  }
  if (d.samplingUs() != DT::usPerS) {
    error = "sampling " + set.sampling.get() + ": the filter takes one-second samples only";
    return false;
  }
  return true;
}

bool filterDatasets(const std::vector<std::string>& names, Product to, const std::string& dir,
                    std::ostream& err) {
  std::vector<Input> inputs;
  std::vector<FileId> files;
  std::vector<Label> labels;
  const bool read = gather(names, inputs, files, err);
  const bool united = unite(inputs, labels, err);
  Run run(inputs, labels, std::move(files), to, dir, err);
  for (const std::pair<int, int>& r : daysOf(inputs))
    for (int day = r.first; day <= r.second; ++day) run.filterDay(day);
  return run.finish() && read && united;
}

}  // namespace wextool
