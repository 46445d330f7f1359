// A dataset as wextool reads it: opened and checked through the dataset
// library, then read in blocks of every channel, so that memory is bounded
// by the block and not by the dataset's length.
//
//   wextool::Dataset d;
//   std::string error;
//   if (!wextool::openDataset("out/20220830", d, error)) ...   // error names the reason
//   if (!wextool::usable(d, error)) ...                        // a channel is damaged
//   for (wextool::Reader r(d); r.next();)
//     for (int i = 0; i < r.count(); ++i) use(r.first() + i, r.values(0)[i]);
#ifndef MAGWEX_WEXTOOL_DATASET_H
#define MAGWEX_WEXTOOL_DATASET_H

#include <string>
#include <vector>

#include "../dataset/wex.h"
#include "values.h"

namespace wextool {

// One channel of a dataset, as its description gives it and as its data file
// was found.
struct ChannelInfo {
  int number = 0;
  std::string name, unit, code;  // code by its name: u2, u3, u4, f4, txt, or "none"
  std::string file;              // the data file's path
  long long bytes = -1;          // size of the data file; -1 when it is not a readable file
  long long expected = 0;        // size that the description gives it
  std::string problem;           // why the channel is not as described; empty when it is
  ValueText text;                // how its values are written
};

struct Dataset {
  iwex set;  // header fields and channels, opened read-only; Time(i) of the grid
  std::vector<ChannelInfo> channels;

  int length() const { return set.length; }
  long long samplingUs() const { return static_cast<long long>(set.sampling); }
  // The time that count samples span, in microseconds, saturated at the
  // 64-bit limits.
  long long spanUs(long long count) const;
};

// Opens the dataset of description path p (".wex" optional) and checks every
// channel: its code holds samples, its data file is a regular file of exactly
// the size that the description gives it. Neither file is read when it is
// not a regular file (a pipe, a directory, a device), so nothing blocks.
// False, with the reason in error, when the description cannot be read; a
// channel that does not match gets its problem and the others are checked.
bool openDataset(const std::string& p, Dataset& d, std::string& error);

// True when the dataset has channels and none has a problem, the state in
// which gaps, export and plot use it; else false with the first reason.
bool usable(const Dataset& d, std::string& error);

// Reads the samples of every channel of a usable dataset, or of one channel,
// in blocks of at most blockSamples, from sample 0 to length - 1 of the grid,
// undefined samples as NaN.
class Reader {
 public:
  static constexpr int blockSamples = 1 << 16;
  static constexpr int everyChannel = -1;

  // Reads every channel, or only the channel index only (0 .. channels - 1):
  // values(c) of any other channel is then not to be used.
  explicit Reader(Dataset& d, int only = everyChannel);
  // Reads the next block: true when it holds samples; false at the end and
  // when a read failed (error() then says why).
  bool next();
  // Starts again at sample 0.
  void rewind();

  int first() const { return from; }  // grid index of the block's first sample
  int count() const { return n; }     // samples in the block
  // The block's samples of channel index c (0 .. channels - 1).
  const double* values(int c) const { return blocks[c].data(); }
  const std::string& error() const { return reason; }

 private:
  bool reads(std::size_t c) const;

  Dataset& d;
  int only;
  std::vector<std::vector<double>> blocks;
  int from = 0, n = 0;
  std::string reason;
};

// The reason of a dataset status after a failed open.
std::string describeStatus(int status);

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_DATASET_H
