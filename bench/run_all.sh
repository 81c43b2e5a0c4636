#!/usr/bin/env bash
# Builds the program and its benchmarks for speed (Release, in build-bench/) and prints every
# figure of the README's "Performance" table in one run: all benchmarks with their summary,
# then the processor time the program uses while idle at the main menu in tmux, then the
# times of the catalogue's web page of 32000 records in headless Chromium; and at the end the
# README's table of them, row for row, to paste.
#   bench/run_all.sh                                   # everything, about two minutes
#   bench/run_all.sh --benchmark_filter=BM_Search      # one benchmark (and the tmux figure)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
dir="${BUILD_DIR:-build-bench}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DREELBOX_REQUIRE_TESTS=ON >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}" --target reelbox reelbox-data reelbox_bench

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
"$dir/bench/reelbox_bench" "$@" | tee "$log"
echo
bench/idle_cpu.sh "$dir/reelbox" 10 | tee -a "$log"
bench/catalogue_page.sh "$dir/reelbox-data" | tee -a "$log"
bench/data_tool_vs_sqlite.sh "$dir/reelbox-data" | tee -a "$log"
bench/formats_beside_csv.sh "$dir/reelbox-data" | tee -a "$log"

# The rows of the README's table from this run, to paste under its "Performance" heading.
echo
echo "The README's performance table, from this run:"
echo
echo "| figure | measured | against | reproduce |"
echo "|---|---|---|---|"
grep '^| ' "$log" | grep -v -e '^| figure |'
