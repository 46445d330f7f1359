// Cost of storing one day of one-second samples in a new f4 channel: the
// converter's pattern (a day of undefined samples, then one-sample rewrites
// in index order), the same rewrites in random order, and one write.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "../dataset/wex.h"

namespace {

constexpr int kDay = 86400;

// A fresh directory for the run; removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_chan_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

std::vector<double> DayOfValues() {
  std::vector<double> v(kDay);
  for (int i = 0; i < kDay; ++i) v[i] = 48000.0 + 0.01 * (i % 1000);
  return v;
}

// One write of a day of undefined samples, then one-sample rewrites in the
// given order; the channel (and so the file) is closed inside the timing.
void RewriteDay(benchmark::State& state, const std::vector<int>& order) {
  TempDir dir;
  const std::vector<double> values = DayOfValues();
  const std::vector<double> grid(kDay, UNDEF::undef());
  for (auto _ : state) {
    chan c(dir.path + "/d", 1, chan::f4, 0, chan::creating);
    c.write(kDay, grid.data());
    for (int i : order) c.rewrite(1, &values[i], i);
    if (c.Status() != 0) state.SkipWithError("rewrite failed");
  }
  state.SetItemsProcessed(state.iterations() * kDay);
}

void BM_RewriteDayInIndexOrder(benchmark::State& state) {
  std::vector<int> order(kDay);
  std::iota(order.begin(), order.end(), 0);
  RewriteDay(state, order);
}

void BM_RewriteDayInRandomOrder(benchmark::State& state) {
  std::vector<int> order(kDay);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  RewriteDay(state, order);
}

void BM_WriteDayAtOnce(benchmark::State& state) {
  TempDir dir;
  const std::vector<double> values = DayOfValues();
  for (auto _ : state) {
    chan c(dir.path + "/d", 1, chan::f4, 0, chan::creating);
    if (c.write(kDay, values.data()) != 0) state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations() * kDay);
}

BENCHMARK(BM_RewriteDayInIndexOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewriteDayInRandomOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDayAtOnce)->Unit(benchmark::kMillisecond);

}  // namespace
