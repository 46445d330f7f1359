#include "gaps.h"

#include <cmath>

namespace {

std::vector<Run> runs(const std::vector<double>& values, bool undefined) {
  std::vector<Run> out;
  const int n = static_cast<int>(values.size());
  for (int i = 0; i < n;) {
    if (std::isnan(values[i]) != undefined) {
      ++i;
      continue;
    }
    const int first = i;
    while (i < n && std::isnan(values[i]) == undefined) ++i;
    out.push_back({first, i - first});
  }
  return out;
}

}  // namespace

std::vector<Run> undefinedRuns(const std::vector<double>& values) { return runs(values, true); }
std::vector<Run> definedRuns(const std::vector<double>& values) { return runs(values, false); }
