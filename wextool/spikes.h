// Spikes: isolated outliers in a channel's samples, found by a Hampel
// identifier, and cleaned copies of datasets with the spikes made undefined.
//
// The rule, for every defined sample x[i] of a channel: W[i] is the set of
// defined samples among i - n .. i + n (x[i] included; fewer at the ends of
// the grid), with n = window / sampling rounded to the nearest
// whole number, at least 1. m[i] is the median of W[i] (of an even count, the
// mean of the two middle values) and MAD[i] the median of |w - m[i]| over
// W[i] (the same way). x[i] is a spike when W[i] holds at least n + 1 samples
// and
//   |x[i] - m[i]| > max(min, k * 1.4826 * MAD[i]).
// The medians are of the samples as stored, spikes included: one pass.
//
// Quick step and the plain rule it must equal (held by test_spikes):
//   SortedWindow keeps the window sorted across steps: a sample that leaves
//   and one that enters move only the values between their places, instead
//   of sorting W[i] anew; its MAD is a selection from the two sorted runs of
//   deviations on either side of the median, instead of sorting them.
#ifndef MAGWEX_WEXTOOL_SPIKES_H
#define MAGWEX_WEXTOOL_SPIKES_H

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dataset.h"

namespace wextool {

// The settings of the rule, in seconds and in the channel's unit.
struct SpikeRule {
  double window = 30;  // seconds; n = window / sampling
  double k = 5;        // threshold in robust standard deviations
  double min = 1.0;    // smallest difference from the median that counts
};

// MAD times this is the standard deviation of normally distributed samples.
constexpr double madToSigma = 1.4826;

// The half width n of the window, in samples, for a window in seconds and a
// positive sampling step in microseconds: window / sampling rounded to the
// nearest whole number, at least 1, at most INT_MAX - 1.
int halfWidth(double windowS, long long samplingUs);

// The defined samples of a window in ascending order.
class SortedWindow {
 public:
  explicit SortedWindow(std::size_t capacity);
  void add(double x);
  void remove(double x);                // x must be held
  void replace(double out, double in);  // remove(out), then add(in)
  std::size_t size() const { return v.size(); }
  // Median of the values held, and the median of their absolute deviations
  // from m; both need a value held.
  double median() const;
  double mad(double m) const;

 private:
  std::vector<double> v;
};

// One spike: its sample index in the dataset, its value and the median of
// its window.
struct Spike {
  int index;
  double value, median;
};

// The rule applied to the stored samples of one channel, taken one after
// the other; it keeps 2n + 2 samples at most, whatever their number.
class SpikeFinder {
 public:
  // count samples from sample index offset on.
  SpikeFinder(int n, const SpikeRule& rule, int offset, long long count);
  // Takes the next sample (NaN when undefined); a spike that it settles is
  // appended to found.
  void push(double x);
  // After the last sample: settles the samples still open.
  void finish();

  std::vector<Spike> found;  // the caller empties it when it has taken them

 private:
  void remove(long long leaving);
  void test(long long center);
  double& at(long long j) { return ring[static_cast<std::size_t>(j) % ring.size()]; }

  long long n;
  double kSigma, min;
  int offset;
  long long seen = 0;
  std::vector<double> ring;  // the last samples, sample j at j % size
  SortedWindow window;
};

// The sampling step of the dataset named, in microseconds; 0 when it does not
// open (openDataset).
long long samplingOf(const std::string& name);

// The spike line of channel index c of d: time (ISO 8601 UTC, milliseconds),
// channel name, value, median and difference, behind prefix. The value is
// written to the channel's resolution as every command writes it
// (ValueText), the median and the difference with as many decimals.
std::string spikeLine(const Dataset& d, std::size_t c, const Spike& s, const std::string& prefix);

// Opens the dataset named as every command does (openDataset, usable; a
// channel that holds no samples is passed over) and lists its spikes on out,
// channel by channel in time order over the grid 0 .. length - 1, each line
// behind prefix; a sampling step that is not positive is refused. When dir
// is not empty, also writes the cleaned copy of the dataset there, under the
// dataset's name: its files copied byte for byte, the spikes made undefined,
// the rule added to the description's comment, the description written by
// the dataset library. The input is only read, and no copy replaces an input
// file or a file in copied, the copies made before in the same run, to which
// this one's files are added. A copy whose description, read back, would
// give another time grid or calibration (the description's writer rounds a
// hand-written one) is refused. False, with the reason in error, when the
// dataset could not be read or its copy could not be written; a copy begun
// is then removed.
bool listSpikes(const std::string& name, const SpikeRule& rule, const std::string& dir,
                const std::string& prefix, std::set<std::string>& copied, std::ostream& out,
                std::string& error);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_SPIKES_H
