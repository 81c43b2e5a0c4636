#!/bin/sh
# The format check: every C++ source of src/, tests/, bench/ and fuzz/ under ROOT (the top of
# the tree by default) reads as clang-format writes it with the tree's .clang-format. It fails
# naming each file that does not. It is skipped (exit status 77) when clang-format 14, the one
# of Debian 12 that the tree is formatted with, is not installed: other versions lay out some
# lines differently. CLANG_FORMAT names the program to use instead of clang-format-14 or
# clang-format on the PATH.
#
# Usage: check_format.sh [ROOT]
set -eu
root="${1:-$(dirname "$0")/../..}"
skipped=77

if [ -n "${CLANG_FORMAT:-}" ]; then
  set -- "$CLANG_FORMAT"
else
  set -- clang-format-14 clang-format
fi
format=""
for candidate in "$@"; do
  if command -v "$candidate" >/dev/null 2>&1; then
    format="$candidate"
    break
  fi
done
if [ -z "$format" ]; then
  echo "check_format: skipped: clang-format is not installed (looked for: $*;" \
    "Debian: apt-get install clang-format)"
  exit "$skipped"
fi
version="$("$format" --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')"
if [ "$version" != 14 ]; then
  echo "check_format: skipped: $format is version ${version:-unknown}, the tree is formatted" \
    "with clang-format 14"
  exit "$skipped"
fi

cd "$root"
for dir in src tests bench fuzz; do
  if [ ! -d "$dir" ]; then
    echo "check_format: no such directory: $root/$dir" >&2
    exit 2
  fi
done
if out="$(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0 |
  sort -z | xargs -0 "$format" --dry-run --Werror 2>&1)"; then
  echo "check_format: every source is formatted"
  exit 0
fi
files="$(printf '%s\n' "$out" |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)"
if [ -z "$files" ]; then
  echo "check_format: $format failed:" >&2
  printf '%s\n' "$out" >&2
  exit 2
fi
printf '%s\n' "$files" | sed 's/$/: not formatted as .clang-format says/'
echo "format them from the top of the tree with: clang-format -i FILE..."
exit 1
