#!/usr/bin/env bash
# Speed of the input list and of the folder scan against the toolkit's floor:
#   addFiles of 10,000 paths      vs QListWidget::addItems of the same paths
#   walkFilePaths over 50,000 files vs find over the same tree
#   openDir (walk, keep valid types, natural order) vs the same find
# Prints each median time and its ratio to the floor; the target is 3x or less.
# QUODEX_BUILD_DIR picks the build directory (default: build/).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${QUODEX_BUILD_DIR:-$root/build}"
runs="${RUNS:-5}"
files="${FILES:-50000}"
paths="${PATHS_ADDED:-10000}"
target=3

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_lists >/dev/null
bench="$build/bench/bench_lists"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
"$bench" mktree "$tree/t" "$files" >/dev/null

# find: median wall time of $runs runs after one warm-up run (which also fills the cache).
find "$tree/t" -type f >/dev/null
find_times=()
for _ in $(seq "$runs"); do
  s=$(date +%s%N)
  find "$tree/t" -type f >/dev/null
  e=$(date +%s%N)
  find_times+=("$(awk -v a="$s" -v b="$e" 'BEGIN { printf "%.6f", (b - a) / 1e9 }')")
done
find_median=$(printf '%s\n' "${find_times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int(NR / 2) + 1] }')

value() { awk -v k="$1" '$1 == k { print $2 }'; }
add_out=$("$bench" add "$paths" "$runs")
walk_out=$("$bench" walk "$tree/t" "$runs")
scan_out=$("$bench" scan "$tree/t" "$runs")

report() { # name ours floor floorname
  awk -v n="$1" -v o="$2" -v f="$3" -v fn="$4" -v t="$target" 'BEGIN {
    r = o / f
    printf "%-34s %9.4f s   floor %-26s %9.4f s   ratio %5.2f  %s\n", n, o, fn, f, r, (r <= t ? "ok (<= " t ")" : "ABOVE " t)
  }'
}
echo "runs: $runs (medians); tree: $files files; list: $paths paths"
report "addFiles ($paths paths)" "$(value addFiles <<<"$add_out")" "$(value floor_addItems <<<"$add_out")" "QListWidget::addItems"
report "walkFilePaths ($files files)" "$(value walkFilePaths <<<"$walk_out")" "$find_median" "find -type f"
report "openDir scan ($files files)" "$(value openDir <<<"$scan_out")" "$find_median" "find -type f"
