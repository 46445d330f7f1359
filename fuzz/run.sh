#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them, in parallel, for
# SECONDS (default 60) on its seed corpus. Exits non-zero when a target finds
# anything; the log and the input that failed are kept in the build directory.
#   fuzz/run.sh [SECONDS] [TARGET...]    (targets default to every fuzz/fuzz_*.cpp)
# BUILD_DIR (default build-fuzz, relative to the repository) holds the build,
# the corpora grown by the runs, the logs and the findings; CXXFLAGS, when
# set, is added to every compile (CI gives -Werror).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
build=${BUILD_DIR:-build-fuzz}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="${CXX:-clang++}" -DCMAKE_CXX_FLAGS="${CXXFLAGS:-}"
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=("-dict=fuzz/$t.dict")
  # New inputs go to the build's corpus; the seeds in the tree are only read.
  "$build/$t" "${dict[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    "$build/corpus/$t" "fuzz/corpus/$t" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

passed=0
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    passed=$((passed + 1))
    echo "fuzz $t: $(grep -h 'stat::number_of_executed_units' "$build/$t.log" | awk '{print $2}') runs, no finding"
  else
    failed=$((failed + 1))
    echo "fuzz $t: FINDING (log $build/$t.log, input in $build/findings/)"
    tail -n 40 "$build/$t.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
