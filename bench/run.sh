#!/usr/bin/env bash
# Conversion speed against the I/O floor, for each record layout.
#
#   bench/run.sh [build-dir]        (default: build-release)
#   bench/run.sh --record [build-dir]
#
# Builds the release program and writes DAYS (30) synthetic full days once
# for each layout of LAYOUTS (default: every layout of
# examples/make_examples.py) into build-dir/bench-data/LAYOUT. Then, for each
# layout, REPS (7) times in turn, it measures
#   the I/O floor: cat of every input byte to /dev/null, then as many bytes as
#     magwex writes, from /dev/zero into a file in a fresh directory;
#   magwex converting the directory into a fresh output directory.
# Prints a table of the medians in ms per day, their ratio, the input rate and
# the peak resident memory of magwex for each layout. The output files and
# console lines of the 30-day run of the example layout must match
# bench/expected.sha256; a mismatch fails the run. --record writes that list
# from the current build instead.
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
layouts=${LAYOUTS:-example single tabs dots seven wide negative}
expected=$here/expected.sha256
reference_days=30         # the days of the expected list
reference_layout=example  # and their layout

# Installs a missing Debian package when run as root; otherwise says how.
need() {
  local command=$1 package=$2
  command -v "$command" >/dev/null && return
  if [ "$(id -u)" = 0 ] && { apt-get update -qq && apt-get install -y -qq "$package" >/dev/null; }; then
    return
  fi
  echo "needs $command: install the Debian package $package (apt-get install -y $package, as root)" >&2
  exit 1
}
need /usr/bin/time time
need python3 python3

# A new build directory gets no tests; an existing one keeps its choice.
options=(-DCMAKE_BUILD_TYPE=Release)
[ -f "$build/CMakeCache.txt" ] || options+=(-DMAGWEX_TESTS=OFF)
cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target magwex >/dev/null
magwex=$build/magwex

# The days of a layout are written again only when the generator or their
# number changed.
generator=$(sha256sum "$root/examples/make_examples.py" | cut -d' ' -f1)
write_days() {
  local layout=$1 data=$build/bench-data/$1
  local stamp="$days $layout $generator"
  [ "$(cat "$data/stamp" 2>/dev/null)" = "$stamp" ] && return
  echo "writing $days days of layout $layout into $data ..."
  rm -rf "$data"
  mkdir -p "$data"
  python3 "$root/examples/make_examples.py" --days "$days" --layout "$layout" \
    --out "$data/in" --met "$data/site.met"
  echo "$stamp" >"$data/stamp"
}

# A fresh output directory, made outside the timed part as the floor's is.
fresh() {
  rm -rf out
  mkdir out
}

# One conversion into the directory out; the console goes to console.*, the
# peak resident set (KiB) to rss.
convert() {
  /usr/bin/time -f %M -o rss "$magwex" in out site.met >console.out 2>console.err
}

# Microseconds since the epoch, without starting a process.
now() { echo "${EPOCHREALTIME/./}"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Measures the layout in the current directory; prints its row of the table.
measure() {
  local layout=$1
  fresh
  convert  # also brings the input into the page cache
  local in_bytes out_bytes
  in_bytes=$(cat in/*.G90 | wc -c)
  out_bytes=$(cat out/* | wc -c)
  local floor_us=() magwex_us=() rss_kib=0 t0 t1 t2 t3
  for ((r = 0; r < reps; r++)); do
    rm -rf floor
    mkdir floor
    t0=$(now)
    cat in/*.G90 >/dev/null
    head -c "$out_bytes" /dev/zero >floor/out
    t1=$(now)
    fresh
    t2=$(now)
    convert
    t3=$(now)
    floor_us+=($((t1 - t0)))
    magwex_us+=($((t3 - t2)))
    rss_kib=$(($(cat rss) > rss_kib ? $(cat rss) : rss_kib))
  done
  rm -rf floor
  local floor conv
  floor=$(printf '%s\n' "${floor_us[@]}" | median)
  conv=$(printf '%s\n' "${magwex_us[@]}" | median)
  awk -v l="$layout" -v f="$floor" -v m="$conv" -v d="$days" -v b="$in_bytes" -v rss="$rss_kib" \
    'BEGIN { printf "%-9s %9.3f %9.3f %6.2f %7.0f %9.1f\n", l, f / 1000 / d, m / 1000 / d, m / f, b / m, rss / 1024 }'
}

# The console lines of a day do not depend on where the directory listing
# puts it, so they are compared in sorted order.
check() {
  LC_ALL=C sort console.out >console.out.sorted
  LC_ALL=C sort console.err >console.err.sorted
  LC_ALL=C ls out >out.list
  local checked="in/*.G90 site.met out.list out/* console.out.sorted console.err.sorted"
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
    return 1
  fi
}

rm -f "$build/bench-data/$reference_layout/check.log"
for layout in $layouts; do write_days "$layout"; done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo "machine: $cpu, $(nproc) cores"
echo "input: $days days per layout; medians of $reps runs; ms per day"
echo "layout        floor    magwex  ratio    MB/s  RSS (MiB)"
failed=0
for layout in $layouts; do
  cd "$build/bench-data/$layout"
  measure "$layout"
  if [ "$layout" = "$reference_layout" ]; then check >check.log 2>&1 || failed=1; fi
done
echo "(target: ratio at most 2 for every layout, peak RSS flat in days)"
if [ -f "$build/bench-data/$reference_layout/check.log" ]; then
  cat "$build/bench-data/$reference_layout/check.log"
fi
exit "$failed"
