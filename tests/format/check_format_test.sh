#!/bin/sh
# The format check itself: on a small tree it names each source that clang-format would
# change and fails; on a formatted tree it passes; without clang-format it skips.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/check_format.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

put() {  # put FILE LINE...: a source file of these lines
  mkdir -p "$(dirname "$tree/$1")"
  file="$tree/$1"
  shift
  printf '%s\n' "$@" > "$file"
}

# Without clang-format on the PATH the check skips, saying why.
mkdir "$tree/bin"
for tool in find sort xargs sed; do ln -s "$(command -v "$tool")" "$tree/bin/$tool"; done
status=0
out="$(PATH="$tree/bin" CLANG_FORMAT= "$check" "$tree" 2>&1)" || status=$?
if [ "$status" -ne 77 ] || ! printf '%s' "$out" | grep -q 'clang-format is not installed'; then
  echo "FAIL: without clang-format the check ended with $status and said:"
  echo "$out"
  exit 1
fi

# The rest needs clang-format 14, as the check itself does.
status=0
"$check" "$tree" >/dev/null 2>&1 || status=$?
if [ "$status" -eq 77 ]; then
  "$check" "$tree"
  exit 77
fi

cp "$here/../../.clang-format" "$tree/.clang-format"
put src/app/main.cpp '#include "app/main.hpp"' '' 'int Main() { return 0; }'
put tests/app/main_test.cpp '#include <string>' '' 'std::string Name() { return "a"; }'
put bench/bench_main.cpp 'int Bench();'
mkdir -p "$tree/fuzz"
if ! out="$("$check" "$tree" 2>&1)"; then
  echo "FAIL: a formatted tree was refused:"
  echo "$out"
  exit 1
fi

# Now sources that clang-format would change, and one file that is no C++ source.
put src/store/data_file.hpp '#pragma once' 'int  Slots( );'
put "tests/store/a name with blanks_test.cpp" 'int f() {' 'return 1; }'
put fuzz/csv_fuzz.cpp '#include <vector>' '#include <string>'
put tests/store/notes.txt 'int  x;'
expected="fuzz/csv_fuzz.cpp: not formatted as .clang-format says
src/store/data_file.hpp: not formatted as .clang-format says
tests/store/a name with blanks_test.cpp: not formatted as .clang-format says
format them from the top of the tree with: clang-format -i FILE..."
status=0
out="$("$check" "$tree" 2>&1)" || status=$?
if [ "$status" -ne 1 ]; then
  echo "FAIL: the check ended with $status on sources that are not formatted, and said:"
  echo "$out"
  exit 1
fi
if [ "$out" != "$expected" ]; then
  echo "FAIL: the check said:"
  echo "$out"
  echo "expected:"
  echo "$expected"
  exit 1
fi
echo "the format check names every source that is not formatted"
