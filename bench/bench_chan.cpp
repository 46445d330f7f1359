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

constexpr int samplesPerDay = static_cast<int>(DT::usPerDay / DT::usPerS);  // one a second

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

std::vector<double> dayOfValues() {
  std::vector<double> v(samplesPerDay);
  for (int i = 0; i < samplesPerDay; ++i) v[i] = 48000.0 + 0.01 * (i % 1000);
  return v;
}

// One write of a day of undefined samples, then one-sample rewrites in the
// given order; the channel (and so the file) is closed inside the timing.
void rewriteDay(benchmark::State& state, const std::vector<int>& order) {
  TempDir dir;
  const std::vector<double> values = dayOfValues();
  const std::vector<double> grid(samplesPerDay, UNDEF::undef());
  for (auto _ : state) {
    chan c(dir.path + "/d", 1, chan::f4, 0, chan::creating);
    c.write(samplesPerDay, grid.data());
    for (int i : order) c.rewrite(1, &values[i], i);
    if (c.Status() != chan::ok) state.SkipWithError("rewrite failed");
  }
  state.SetItemsProcessed(state.iterations() * samplesPerDay);
}

void rewriteDayInIndexOrder(benchmark::State& state) {
  std::vector<int> order(samplesPerDay);
  std::iota(order.begin(), order.end(), 0);
  rewriteDay(state, order);
}

void rewriteDayInRandomOrder(benchmark::State& state) {
  std::vector<int> order(samplesPerDay);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  rewriteDay(state, order);
}

void writeDayAtOnce(benchmark::State& state) {
  TempDir dir;
  const std::vector<double> values = dayOfValues();
  for (auto _ : state) {
    chan c(dir.path + "/d", 1, chan::f4, 0, chan::creating);
    if (c.write(samplesPerDay, values.data()) != chan::ok) state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations() * samplesPerDay);
}

BENCHMARK(rewriteDayInIndexOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(rewriteDayInRandomOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(writeDayAtOnce)->Unit(benchmark::kMillisecond);

}  // namespace
