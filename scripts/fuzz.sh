#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each of them, in
# parallel, for a number of seconds: those of fuzz/default_seconds, as in the tests, unless
# given. Crashes are left as crash-* files in build-fuzz/fuzz/; the corpus grows in
# build-fuzz/fuzz/corpus/.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
default_seconds="$(sed -n '/^[1-9][0-9]*$/{p;q;}' fuzz/default_seconds)"
seconds="${1:-$default_seconds}"
if [[ ! "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [seconds] (default $default_seconds)" >&2
  exit 2
fi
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
