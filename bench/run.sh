#!/usr/bin/env bash
# Conversion speed against the I/O floor.
#
#   bench/run.sh [build-dir]        (default: build-release)
#   bench/run.sh --record [build-dir]
#
# Builds the release program, writes DAYS (30) synthetic full days once into
# build-dir/bench-data, and then, REPS (7) times in turn, measures
#   the I/O floor: cat of every input byte to /dev/null, then as many bytes as
#     magwex writes, from /dev/zero into a file in a fresh directory;
#   magwex converting the directory into a fresh output directory.
# Prints the medians in ms per day, their ratio, the input rate and the peak
# resident memory of magwex. The output files and the console lines of the
# 30-day run must match bench/expected.sha256; a mismatch fails the run.
# --record writes that list from the current build instead.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
record=0
if [ "${1:-}" = "--record" ]; then
  record=1
  shift
fi
build=$(realpath -m "${1:-$root/build-release}")
days=${DAYS:-30}
reps=${REPS:-7}
expected=$here/expected.sha256
reference_days=30  # the days of the expected list

if [ ! -x /usr/bin/time ]; then
  { apt-get update -qq && apt-get install -y -qq time >/dev/null; } ||
    { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
fi

# A new build directory gets no tests; an existing one keeps its choice.
options=(-DCMAKE_BUILD_TYPE=Release)
[ -f "$build/CMakeCache.txt" ] || options+=(-DMAGWEX_TESTS=OFF)
cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target magwex >/dev/null
magwex=$build/magwex

# The days are written again only when the generator or their number changed.
data=$build/bench-data
stamp="$days $(sha256sum "$root/examples/make_examples.py" | cut -d' ' -f1)"
if [ "$(cat "$data/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "writing $days days into $data ..."
  rm -rf "$data"
  mkdir -p "$data"
  python3 "$root/examples/make_examples.py" --days "$days" --out "$data/in" --met "$data/site.met"
  echo "$stamp" >"$data/stamp"
fi
cd "$data"

# One conversion into a fresh directory out; the console goes to console.*,
# the peak resident set (KiB) to rss.
convert() {
  rm -rf out
  mkdir out
  /usr/bin/time -f %M -o rss "$magwex" in out site.met >console.out 2>console.err
}

# Microseconds since the epoch, without starting a process.
now() { echo "${EPOCHREALTIME/./}"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

convert  # also brings the input into the page cache
in_bytes=$(cat in/*.G90 | wc -c)
out_bytes=$(cat out/* | wc -c)

floor_us=()
magwex_us=()
rss_kib=0
for ((r = 0; r < reps; r++)); do
  rm -rf floor
  mkdir floor
  t0=$(now)
  cat in/*.G90 >/dev/null
  head -c "$out_bytes" /dev/zero >floor/out
  t1=$(now)
  convert
  t2=$(now)
  floor_us+=($((t1 - t0)))
  magwex_us+=($((t2 - t1)))
  rss_kib=$(($(cat rss) > rss_kib ? $(cat rss) : rss_kib))
done
rm -rf floor

floor=$(printf '%s\n' "${floor_us[@]}" | median)
conv=$(printf '%s\n' "${magwex_us[@]}" | median)
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo "machine: $cpu, $(nproc) cores"
echo "input: $days days, $((in_bytes / 1000000)) MB in, $((out_bytes / 1000)) kB out; median of $reps runs"
awk -v f="$floor" -v m="$conv" -v d="$days" -v b="$in_bytes" -v rss="$rss_kib" 'BEGIN {
  printf "I/O floor: %8.3f ms per day\n", f / 1000 / d
  printf "magwex:    %8.3f ms per day\n", m / 1000 / d
  printf "ratio:     %8.1f (target at most 2)\n", m / f
  printf "input:     %8.0f MB/s\n", b / m
  printf "peak RSS:  %8.1f MiB (target at most 16)\n", rss / 1024
}'

# The console lines of a day do not depend on where the directory listing
# puts it, so they are compared in sorted order.
LC_ALL=C sort console.out >console.out.sorted
LC_ALL=C sort console.err >console.err.sorted
LC_ALL=C ls out >out.list
checked="in/*.G90 site.met out.list out/* console.out.sorted console.err.sorted"
if [ "$record" = 1 ]; then
  # shellcheck disable=SC2086
  sha256sum $checked >"$expected"
  echo "recorded $expected"
elif [ "$days" != "$reference_days" ]; then
  echo "output not checked: the expected list is for $reference_days days"
elif sha256sum --quiet -c "$expected"; then
  echo "output: identical to $expected"
else
  echo "output: DIFFERS from $expected" >&2
  exit 1
fi
