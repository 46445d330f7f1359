#include "spikes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <utility>

#include "output.h"
#include "times.h"
#include "values.h"

namespace wextool {

namespace {

// Bytes copied from file to file at a time.
constexpr std::size_t copyBlock = 1 << 16;

// The mean of a and b; halving first cannot overflow.
double mean(double a, double b) { return a / 2 + b / 2; }

}  // namespace

// ---- The rule ---------------------------------------------------------------------

int halfWidth(double windowS, long long samplingUs) {
  const double n = std::round(windowS * DT::usPerS / static_cast<double>(samplingUs));
  if (!(n >= 1)) return 1;
  return n >= INT_MAX - 1 ? INT_MAX - 1 : static_cast<int>(n);
}

SortedWindow::SortedWindow(std::size_t capacity) { v.reserve(capacity); }

void SortedWindow::add(double x) { v.insert(std::upper_bound(v.begin(), v.end(), x), x); }

void SortedWindow::remove(double x) { v.erase(std::lower_bound(v.begin(), v.end(), x)); }

void SortedWindow::replace(double out, double in) {
  // Only the values between the place of out and that of in move.
  const auto p = std::lower_bound(v.begin(), v.end(), out);
  if (in > out) {
    const auto q = std::upper_bound(p + 1, v.end(), in);
    std::move(p + 1, q, p);
    *(q - 1) = in;
  } else {
    const auto q = std::upper_bound(v.begin(), p, in);
    std::move_backward(q, p, p + 1);
    *q = in;
  }
}

double SortedWindow::median() const {
  const std::size_t c = v.size();
  return c % 2 ? v[c / 2] : mean(v[c / 2 - 1], v[c / 2]);
}

double SortedWindow::mad(double m) const {
  // The deviations of the values below m, nearest first, and those of the
  // values from m on, nearest first, are two ascending runs; the t smallest
  // deviations are the first a of the one and the first t - a of the other,
  // for the a at which taking one more from the left would pass the right.
  const std::size_t c = v.size();
  const std::size_t p =
      static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), m) - v.begin());
  const std::size_t r = c - p;
  const auto left = [&](std::size_t j) { return m - v[p - 1 - j]; };
  const auto right = [&](std::size_t j) { return v[p + j] - m; };
  const std::size_t t = (c + 1) / 2;
  std::size_t lo = t > r ? t - r : 0, hi = std::min(t, p);
  while (lo < hi) {
    const std::size_t a = lo + (hi - lo) / 2;
    if (right(t - a - 1) > left(a))
      lo = a + 1;
    else
      hi = a;
  }
  const std::size_t a = lo;
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double last = std::max(a > 0 ? left(a - 1) : -inf, t > a ? right(t - a - 1) : -inf);
  if (c % 2) return last;
  const double next = std::min(a < p ? left(a) : inf, t - a < r ? right(t - a) : inf);
  return mean(last, next);
}

SpikeFinder::SpikeFinder(int half, const SpikeRule& rule, int first, long long count)
    : n(half),
      kSigma(rule.k * madToSigma),
      min(rule.min),
      offset(first),
      ring(static_cast<std::size_t>(std::max(1LL, std::min(2LL * half + 2, count)))),
      window(ring.size()) {}

void SpikeFinder::push(double x) {
  const long long j = seen++;
  const long long leaving = j - 2 * n - 1;
  const double out = leaving >= 0 ? at(leaving) : std::numeric_limits<double>::quiet_NaN();
  at(j) = x;
  const bool goes = !std::isnan(out), comes = !std::isnan(x);
  if (goes && comes)
    window.replace(out, x);
  else if (goes)
    window.remove(out);
  else if (comes)
    window.add(x);
  if (j >= n) test(j - n);
}

void SpikeFinder::finish() {
  for (long long i = std::max(0LL, seen - n); i < seen; ++i) {
    if (i - n - 1 >= 0) remove(i - n - 1);
    test(i);
  }
}

void SpikeFinder::remove(long long leaving) {
  if (!std::isnan(at(leaving))) window.remove(at(leaving));
}

void SpikeFinder::test(long long center) {
  const double x = at(center);
  if (std::isnan(x) || static_cast<long long>(window.size()) < n + 1) return;
  const double m = window.median();
  if (std::fabs(x - m) > std::max(min, kSigma * window.mad(m)))
    found.push_back({static_cast<int>(offset + center), x, m});
}

// ---- Datasets ---------------------------------------------------------------------

namespace {

// The shortest text that reads back as v, without an exponent where
// decimals do.
std::string settingText(double v) {
  constexpr int digits = std::numeric_limits<double>::max_digits10;
  for (int d = 0; d <= digits; ++d) {
    const std::string text = fixedText(v, d);
    if (std::strtod(text.c_str(), nullptr) == v) return text;
  }
  char b[64];
  std::snprintf(b, sizeof b, "%.*g", digits, v);
  return b;
}

// The note that a cleaned copy adds to its description's comment.
std::string cleaningNote(const SpikeRule& rule) {
  return "spikes removed by wextool spikes (Hampel identifier: a sample is undefined where "
         "|x - median| > max(min, k * 1.4826 * MAD) over the samples within +-window; window " +
         settingText(rule.window) + " s, k " + settingText(rule.k) + ", min " +
         settingText(rule.min) + ")";
}

// True when both paths name the same existing file.
bool sameFile(const std::string& a, const std::string& b) {
  FileId ia, ib;
  return fileId(a, ia) && fileId(b, ib) && ia == ib;
}

// Copies the file from to the file to, replacing it; false when either
// fails.
bool copyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  std::vector<char> block(copyBlock);
  while (in && out) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    out.write(block.data(), in.gcount());
  }
  out.close();
  return in.eof() && !out.fail();
}

// True when b describes its samples as a does: the time grid, and per
// channel the number, code, place, calibration and data file name. The
// description's writer could round what a hand-written one holds.
bool sameMeaning(const iwex& a, const iwex& b) {
  if (a.date.us != b.date.us || a.sampling.us != b.sampling.us || a.Channels() != b.Channels())
    return false;
  for (std::size_t i = 0; i < a.chans.size(); ++i) {
    const chan &x = *a.chans[i], &y = *b.chans[i];
    if (x.Channel() != y.Channel() || x.code != y.code || x.offset != y.offset ||
        x.length != y.length || x.scale != y.scale || x.sensitivity != y.sensitivity ||
        x.base != y.base || common_errors::strfile(x.file) != common_errors::strfile(y.file))
      return false;
  }
  return true;
}

// The cleaned copy of a dataset while it is made: the dataset's files copied
// into a directory and opened there for update. A copy that is not finished
// is removed again when the object goes.
class CleanCopy {
 public:
  ~CleanCopy();
  // Copies the files of in into dir; copied holds the copies made so far in
  // this run, which this one may not replace.
  bool start(const iwex& in, const std::string& dir, std::set<std::string>& copied,
             std::string& error);
  // Makes sample index of channel i (its place in the channel list)
  // undefined.
  bool undefine(std::size_t i, int index, std::string& error);
  // Adds the note to the comment and writes the description.
  bool finish(const iwex& in, const std::string& note, std::string& error);

 private:
  wex set;
  std::string base;                // the copy's base path
  std::vector<std::string> files;  // the files written, to remove unless finished
  bool finished = false;
};

CleanCopy::~CleanCopy() {
  if (finished) return;
  set.close();  // discards the channels; the description is not written
  for (const std::string& f : files) std::remove(f.c_str());
}

bool CleanCopy::start(const iwex& in, const std::string& dir, std::set<std::string>& copied,
                      std::string& error) {
  base = dir + "/" + common_errors::strfile(in.path);
  std::vector<std::pair<std::string, std::string>> pairs = {
      {in.path + iwex::ext, base + iwex::ext}};
  for (const chan* c : in.chans)
    if (chan::holdsSamples(c->code))
      pairs.push_back({c->file, dir + "/" + common_errors::strfile(c->file)});
  for (const auto& p : pairs) {
    if (sameFile(p.first, p.second) || copied.count(p.second)) {
      error = "its cleaned copy " + p.second + " would replace " +
              (copied.count(p.second) ? "the copy of another dataset" : "the dataset's own file");
      return false;
    }
  }
  for (const auto& p : pairs) {
    files.push_back(p.second);
    if (!copyFile(p.first, p.second)) {
      error = "its cleaned copy " + p.second + " cannot be written";
      return false;
    }
  }
  if (!set.open(base) || set.Channels() != in.Channels()) {
    error = "its cleaned copy " + base + " cannot be opened again";
    return false;
  }
  for (const auto& p : pairs) copied.insert(p.second);
  return true;
}

bool CleanCopy::undefine(std::size_t i, int index, std::string& error) {
  const double undefined = UNDEF::undef();
  if (set.chans[i]->rewrite(1, &undefined, index) <= 0) return true;
  error = "its cleaned copy " + set.chans[i]->file + " cannot be written";
  return false;
}

bool CleanCopy::finish(const iwex& in, const std::string& note, std::string& error) {
  set.Comment(set.comment.empty() ? note : set.comment + "; " + note);
  if (!set.close(0)) {
    error = "the description of its cleaned copy " + base + " cannot be written";
    return false;
  }
  const iwex back(base);
  if (back.Status() != iwex::ok || !sameMeaning(in, back)) {
    error = "its cleaned copy " + base +
            " would not keep its calibration: the description writer rounds it";
    return false;
  }
  finished = true;
  return true;
}

}  // namespace

long long samplingOf(const std::string& name) {
  Dataset d;
  std::string error;
  return openDataset(name, d, error) ? d.samplingUs() : 0;
}

std::string spikeLine(const Dataset& d, std::size_t c, const Spike& s, const std::string& prefix) {
  const ChannelInfo& info = d.channels[c];
  const int decimals = info.text.decimalsOf(s.value);
  return prefix + isoTime(d.set.Time(s.index)) + " " + info.name + " " + info.text.text(s.value) +
         " " + fixedText(s.median, decimals) + " " + fixedText(s.value - s.median, decimals) + "\n";
}

namespace {

// Lists the spikes of channel index i of d on out, each line behind prefix,
// and makes them undefined in copy unless it is null; the samples are read a
// block at a time. False, with the reason in error, when a read or the copy
// fails.
bool channelSpikes(Dataset& d, std::size_t i, const SpikeRule& rule, const std::string& prefix,
                   CleanCopy* copy, std::ostream& out, std::string& error) {
  SpikeFinder finder(halfWidth(rule.window, d.samplingUs()), rule, 0, d.length());
  // Reports the spikes settled so far.
  const auto report = [&]() {
    for (const Spike& s : finder.found) {
      out << spikeLine(d, i, s, prefix);
      if (copy && !copy->undefine(i, s.index, error)) return false;
    }
    finder.found.clear();
    return true;
  };
  Reader r(d, static_cast<int>(i));
  while (r.next()) {
    const double* block = r.values(static_cast<int>(i));
    for (int j = 0; j < r.count(); ++j) finder.push(block[j]);
    if (!report()) return false;
  }
  if (!r.error().empty()) {
    error = r.error();
    return false;
  }
  finder.finish();
  return report();
}

}  // namespace

bool listSpikes(const std::string& name, const SpikeRule& rule, const std::string& dir,
                const std::string& prefix, std::set<std::string>& copied, std::ostream& out,
                std::string& error) {
  Dataset d;
  if (!openDataset(name, d, error) || !usable(d, error, TextChannels::passedOver)) return false;
  if (d.samplingUs() <= 0) {
    error = "the description's sampling interval is not positive";
    return false;
  }
  CleanCopy copy;
  CleanCopy* const cleaning = dir.empty() ? nullptr : &copy;
  if (cleaning && !copy.start(d.set, dir, copied, error)) return false;
  for (std::size_t i = 0; i < d.channels.size(); ++i)
    if (chan::holdsSamples(d.set.chans[i]->code) &&
        !channelSpikes(d, i, rule, prefix, cleaning, out, error))
      return false;
  return !cleaning || copy.finish(d.set, cleaningNote(rule), error);
}

}  // namespace wextool
