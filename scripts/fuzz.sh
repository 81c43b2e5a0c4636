#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each of them, in
# parallel, for a number of seconds (default 600). Crashes are left as crash-* files in
# build-fuzz/fuzz/; the corpus grows in build-fuzz/fuzz/corpus/.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DREELBOX_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"${JOBS:-$(nproc)}"
cd build-fuzz/fuzz
pids=()
for target in *_fuzz; do
  mkdir -p "corpus/$target"
  "./$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    "corpus/$target" "../../fuzz/seeds/$target" >"$target.log" 2>&1 &
  pids+=("$!")
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in *_fuzz; do echo "$target: $(tail -n 1 "$target.log")"; done
exit "$status"
