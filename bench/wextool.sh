#!/usr/bin/env bash
# Reading a full day back with wextool.
#
#   bench/wextool.sh [build-dir]        (default: build-release)
#
# Builds the release programs, converts one synthetic full day (86,400
# one-second samples) once into build-dir/bench-wextool, and then, REPS (7)
# times, times info, the IAGA-2002 and CSV exports and the plot of that day.
# Prints the median of each in milliseconds and the size of what it wrote.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(realpath -m "${1:-$root/build-release}")
reps=${REPS:-7}

# The synthetic days come from a Python 3 script, which a fresh Debian lacks.
if ! command -v python3 >/dev/null; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y python3
  else
    echo "bench/wextool.sh needs Python 3 (Debian: apt-get install -y python3)" >&2
    exit 1
  fi
fi

options=(-DCMAKE_BUILD_TYPE=Release)
[ -f "$build/CMakeCache.txt" ] || options+=(-DMAGWEX_TESTS=OFF)
cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target magwex wextool >/dev/null

data=$build/bench-wextool
rm -rf "$data"
mkdir -p "$data/out"
cd "$data"
python3 "$root/examples/make_examples.py" --days 1 --out in --met site.met
"$build/magwex" in out site.met >/dev/null 2>&1
day=$(ls out/*.wex | head -1)

now() { echo "${EPOCHREALTIME/./}"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Median wall time in ms of the wextool command given, REPS runs.
timed() {
  local us=()
  for ((r = 0; r < reps; r++)); do
    local t0
    t0=$(now)
    "$build/wextool" "$@" >/dev/null
    us+=($(($(now) - t0)))
  done
  printf '%s\n' "${us[@]}" | median | awk '{ printf "%8.1f ms", $1 / 1000 }'
}

size() { awk -v b="$(wc -c <"$1")" 'BEGIN { printf "%8.0f kB\n", b / 1000 }'; }

echo "day: $day, $(($(wc -c <"${day%.wex}.1") / 4)) samples; median of $reps runs"
echo "info:             $(timed info "$day")"
echo "export iaga2002:  $(timed export "$day" --format iaga2002 -o day.sec)  $(size day.sec)"
echo "export csv:       $(timed export "$day" --format csv -o day.csv)  $(size day.csv)"
echo "plot:             $(timed plot "$day" -o day.svg)  $(size day.svg)"
echo "spikes:           $(timed spikes "$day")"
echo "spikes -d:        $(timed spikes "$day" -d clean)"
echo "spikes 1 h:       $(timed spikes "$day" --window 3600)"
