// Runs of undefined and of defined samples, found block by block.
#ifndef MAGWEX_WEXTOOL_GAPS_H
#define MAGWEX_WEXTOOL_GAPS_H

#include <vector>

namespace wextool {

// A run of samples: the index of its first, how many there are, and whether
// they are defined (not NaN).
struct Run {
  int first;
  int count;
  bool defined;
};

// Splits one channel's samples into runs as its blocks go by, a run that
// crosses a block boundary counted once.
class RunSplitter {
 public:
  // Takes the samples first .. first + n - 1 (following those taken before)
  // and appends to done every run that ends before the last of them.
  void take(int first, int n, const double* values, std::vector<Run>& done);
  // Appends the run still open, if any.
  void finish(std::vector<Run>& done);

 private:
  Run open{0, 0, false};
};

}  // namespace wextool

#endif  // MAGWEX_WEXTOOL_GAPS_H
