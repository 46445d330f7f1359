#!/usr/bin/env bash
# Filtering a month of one-second days with wextool.
#
#   bench/filter.sh [build-dir]        (default: build-release)
#
# Builds the release programs, converts DAYS (30) synthetic full days once
# into build-dir/bench-filter, and then, REPS (7) times, times the filter of
# all of them to minutes, hours and days. Prints the median of each in
# milliseconds and the peak resident set of the last run, which stays that of
# one day of samples whatever DAYS is.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(realpath -m "${1:-$root/build-release}")
reps=${REPS:-7}
days=${DAYS:-30}

options=(-DCMAKE_BUILD_TYPE=Release)
[ -f "$build/CMakeCache.txt" ] || options+=(-DMAGWEX_TESTS=OFF)
cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target magwex wextool >/dev/null

data=$build/bench-filter
rm -rf "$data"
mkdir -p "$data/out"
cd "$data"
python3 "$root/examples/make_examples.py" --days "$days" --out in --met site.met
"$build/magwex" in out site.met >/dev/null 2>&1

now() { echo "${EPOCHREALTIME/./}"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Median wall time in ms of filtering every dataset to the product given,
# REPS runs, and the peak resident set of one more run (GNU time).
timed() {
  local us=()
  for ((r = 0; r < reps; r++)); do
    rm -rf "$1"
    local t0
    t0=$(now)
    "$build/wextool" filter out/*.wex --to "$1" -d "$1"
    us+=($(($(now) - t0)))
  done
  printf '%s\n' "${us[@]}" | median | awk '{ printf "%8.1f ms", $1 / 1000 }'
  rm -rf "$1"
  /usr/bin/time -f "  peak %M KiB" "$build/wextool" filter out/*.wex --to "$1" -d "$1" 2>&1
}

echo "$(ls out/*.wex | wc -l) datasets, $days days of one-second samples; median of $reps runs"
echo "filter to minute: $(timed minute)"
echo "filter to hour:   $(timed hour)"
echo "filter to day:    $(timed day)"
