/*
 * Keeps one run open between blocks; a change between NaN and defined closes it, and the last run
 * comes out only through finish.
 */
#include "gaps.h"

#include <cmath>

namespace wextool {

void RunSplitter::take(int first, int n, const double* values, std::vector<Run>& done) {
  for (int i = 0; i < n; ++i) {
    const bool defined = !std::isnan(values[i]);
    if (open.count > 0 && defined == open.defined) {
      ++open.count;
      continue;
    }
    if (open.count > 0) done.push_back(open);
    open = {first + i, 1, defined};
  }
}

void RunSplitter::finish(std::vector<Run>& done) {
  if (open.count > 0) done.push_back(open);
  open = {0, 0, false};
}

}  // namespace wextool
