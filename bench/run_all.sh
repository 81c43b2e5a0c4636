#!/usr/bin/env bash
# Builds the program and its benchmarks for speed (Release, in build-bench/) and prints every
# figure of the README's "Performance" table in one run: all benchmarks with their summary,
# then the processor time the program uses while idle at the main menu in tmux, then the
# times of the catalogue's web page of 32000 records in headless Chromium.
#   bench/run_all.sh                                   # everything, about a minute
#   bench/run_all.sh --benchmark_filter=BM_Search      # one benchmark (and the tmux figure)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
dir="${BUILD_DIR:-build-bench}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DREELBOX_REQUIRE_TESTS=ON >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}" --target reelbox reelbox-data reelbox_bench

"$dir/bench/reelbox_bench" "$@"
echo
bench/idle_cpu.sh "$dir/reelbox" 10
bench/catalogue_page.sh "$dir/reelbox-data"
bench/data_tool_vs_sqlite.sh "$dir/reelbox-data"
bench/formats_beside_csv.sh "$dir/reelbox-data"
