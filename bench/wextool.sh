#!/usr/bin/env bash
# wextool reading datasets back: export speed against the write floor, and
# memory on a long dataset.
#
#   bench/wextool.sh [build-dir]        (default: build-release)
#
# Builds the release programs and writes, once, into build-dir/bench-wextool:
# 30 synthetic one-day datasets (magwex on make_examples.py's days), one
# dataset of 100 days of one-second samples and one with a 10 MB comment.
# Then, over REPS (7) interleaved repetitions, it times
#   - the floor: one cat of every byte that the export writes, into one file;
#   - wextool export of the 30 days with -d, IAGA-2002 and CSV;
# each into a directory emptied beforehand (outside the timing), and prints
# the medians and the ratio export / floor (target at most 3.0). It then
# prints the peak resident memory of info, gaps, both exports and plot of the
# 100-day dataset (target at most 32 MiB), of spikes and of the filter to
# minutes on it, the time of spikes on one day and of the IAGA-2002
# export of the long comment. Exits 1 when a target is missed or an export
# differs from the first one.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(realpath -m "${1:-$root/build-release}")
reps=${REPS:-7}
ratioTarget=3.0
memoryTargetKib=$((32 * 1024))

# The synthetic days come from a Python 3 script, which a fresh Debian lacks;
# /usr/bin/time measures the memory.
missing=()
command -v python3 >/dev/null || missing+=(python3)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  else
    echo "bench/wextool.sh needs ${missing[*]} (Debian: apt-get install -y ${missing[*]})" >&2
    exit 1
  fi
fi

options=(-DCMAKE_BUILD_TYPE=Release)
[ -f "$build/CMakeCache.txt" ] || options+=(-DMAGWEX_TESTS=OFF)
cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target magwex wextool >/dev/null
wextool=$build/wextool

data=$build/bench-wextool
rm -rf "$data"
mkdir -p "$data/out" "$data/long"
cd "$data"
python3 "$root/examples/make_examples.py" --days 30 --out in --met site.met
"$build/magwex" in out site.met >/dev/null 2>&1

# A dataset of 100 days of one-second f4 samples, an hour undefined every
# day, and a short one whose comment is 10 MB long.
python3 - <<'EOF'
import array, math

def description(name, length, comment):
    return (
        "#wexTXT0\n[info]\n version{100}\n date{01.08.2022 00:00:00.000000}\n sampling{1s}\n"
        f" length{{{length}}}\n channels{{1}}\n site{{EXS Example Station}}\n"
        " latitude{52.0733}\n longitude{20.8003}\n height{108}\n"
        f" comment*{{{comment}}}\n file{{{name}}}\n[channel]\n offset{{0}}\n length{{{length}}}\n"
        " channel{1}\n name{F}\n unit{nT}\n sensitivity{1}\n scale{1}\n base{0}\n rotation{0}\n"
        f" delay{{0s}}\n code{{f4}}\n comment*{{}}\n file{{{name}.1}}\n[]\n"
    )

undef = 2e38
day = array.array("f", (49000 + 20 * math.sin(i / 13751.0) for i in range(86400)))
with open("long/long.1", "wb") as f:
    for d in range(100):
        v = array.array("f", day)
        for i in range(3600 * (d % 24), 3600 * (d % 24 + 1)):
            v[i] = undef
        v.tofile(f)
with open("long/long.wex", "w") as f:
    f.write(description("long", 100 * 86400, "100 days of one-second samples"))
words = " ".join("word%d" % (i % 97) for i in range(1500000))[: 10 * 1000 * 1000]
with open("long/comment.wex", "w") as f:
    f.write(description("comment", 10, words))
day[:10].tofile(open("long/comment.1", "wb"))
EOF

now() { echo "${EPOCHREALTIME/./}"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

# The exports once, as the reference of every later run and of the floor.
"$wextool" export out/*.wex --format iaga2002 -d ref-iaga2002
"$wextool" export out/*.wex --format csv -d ref-csv

declare -A floor export
for ((r = 0; r < reps; r++)); do
  for format in iaga2002 csv; do
    rm -rf "floor-$format" "run-$format"
    t0=$(now)
    cat "ref-$format"/* >"floor-$format"
    floor[$format]+="$(($(now) - t0)) "
    t0=$(now)
    "$wextool" export out/*.wex --format "$format" -d "run-$format"
    export[$format]+="$(($(now) - t0)) "
    diff -rq "ref-$format" "run-$format" >/dev/null || {
      echo "the $format export differs from the first one" >&2
      exit 1
    }
  done
done

status=0
echo "30 one-day datasets, median of $reps runs:"
echo "format    MB     floor ms  export ms  ratio"
for format in iaga2002 csv; do
  f=$(printf '%s\n' ${floor[$format]} | median)
  e=$(printf '%s\n' ${export[$format]} | median)
  bytes=$(cat "ref-$format"/* | wc -c)
  ratio=$(awk -v e="$e" -v f="$f" 'BEGIN { printf "%.2f", e / f }')
  printf '%-9s %-6s %-9s %-10s %s\n' "$format" "$(awk -v b="$bytes" 'BEGIN { printf "%.0f", b / 1e6 }')" \
    "$(ms "$f")" "$(ms "$e")" "$ratio"
  awk -v r="$ratio" -v t="$ratioTarget" 'BEGIN { exit !(r <= t) }' || status=1
done

echo "100 days of one-second samples ($((100 * 86400)) samples), peak resident memory:"
peak() {
  local kib
  kib=$(/usr/bin/time -f %M "$wextool" "$@" 2>&1 >/dev/null | tail -1)
  [ "$kib" -le "$memoryTargetKib" ] || status=1
  awk -v k="$kib" 'BEGIN { printf "%.1f MiB", k / 1024 }'
}
echo "info:             $(peak info long/long)"
echo "gaps:             $(peak gaps long/long)"
echo "export iaga2002:  $(peak export long/long --format iaga2002 -o long/long.sec)"
echo "export csv:       $(peak export long/long --format csv -o long/long.csv)"
echo "plot:             $(peak plot long/long -o long/long.svg)"
echo "spikes:           $(peak spikes long/long)"
echo "filter (minute):  $(peak filter long/long --to minute -d long/min)"

days=(out/*.wex)
t0=$(now)
"$wextool" spikes "${days[0]}" >/dev/null
echo "spikes of one day of seconds: $(ms $(($(now) - t0))) ms"
t0=$(now)
"$wextool" export long/comment --format iaga2002 -o long/comment.sec
echo "export iaga2002 of a 10 MB comment: $(ms $(($(now) - t0))) ms"
[ "$status" -eq 0 ] || echo "a target is missed" >&2
exit "$status"
