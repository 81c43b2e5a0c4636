#!/bin/sh
# The layer check: reads every #include "folder/..." of the sources under SRC_DIR (src/ by
# default) and fails, naming the file and the line, on an include that runs up the layers or
# sideways between two libraries of one rank. The layers, each a folder of src/ and a CMake
# library, each using only those below it:
#
#   text <- console (console/posix_* and console/headless.* are libraries of their own
#   beside it) <- files <- widgets <- store <- activities, reports <- app, with tool beside
#   app. The tool draws nothing: it may use everything below it but the widgets.
#
# text holds the rules of numbers and characters; files holds the file system as the
# program reads it (paths, directory reading, name order, patterns): no part of the
# terminal, so not the console's, and needed by the widgets' file lists and by the tool
# alike, so below the widgets. Its failures are the console's platform errors, so it lies
# above the console.
#
# Usage: check_layers.sh [SRC_DIR]
set -eu
src_dir="${1:-$(dirname "$0")/../../src}"
shown="${1:-src}"  # how the files are named in the messages
if [ ! -d "$src_dir" ]; then
  echo "check_layers: no such directory: $src_dir" >&2
  exit 2
fi
cd "$src_dir"

find . -type f \( -name '*.hpp' -o -name '*.cpp' -o -name '*.h' -o -name '*.cc' \) | sed 's|^\./||' |
  sort | while IFS= read -r file; do
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed "s|^|$file:|" || true
  done |
  awk -F: -v dir="$shown" '
    # The library a source file belongs to, from its path below src/.
    function library(path,    folder, name) {
      folder = path
      sub(/\/.*/, "", folder)
      if (folder != "console") return folder
      name = path
      sub(/^.*\//, "", name)
      if (name ~ /^posix_/) return "posix"
      if (name ~ /^headless\./) return "headless"
      return "console"
    }
    BEGIN {
      # What each library may include besides itself.
      uses["text"] = ""
      uses["console"] = "text"
      uses["posix"] = "text console"
      uses["headless"] = "text console"
      uses["files"] = "text console"
      uses["widgets"] = "text console files"
      uses["store"] = "text console files widgets"
      uses["activities"] = "text console files widgets store"
      uses["reports"] = "text console files widgets store"
      uses["app"] = "text console files widgets store activities reports posix"
      uses["tool"] = "text console files store activities reports"
      failed = 0
    }
    {
      file = $1
      line = $2
      where = dir "/" file ":" line
      text = $0
      sub(/^[^:]*:[^:]*:/, "", text)
      target = text
      sub(/^[^"]*"/, "", target)
      sub(/".*$/, "", target)
      if (target !~ /\//) next  # a header beside the file, of its own folder
      from = library(file)
      to = library(target)
      if (!(from in uses)) {
        printf "%s: %s is in no layer (folders: text console files widgets store activities reports app tool)\n", where, file
        failed = 1
        next
      }
      if (!(to in uses)) {
        printf "%s: includes \"%s\", which is in no layer\n", where, target
        failed = 1
        next
      }
      if (from == to) next
      allowed = " " uses[from] " "
      if (index(allowed, " " to " ") == 0) {
        printf "%s: %s includes \"%s\" of %s, which is not below it (%s may use: %s)\n", where, from, target, to, from, (uses[from] == "" ? "nothing else" : uses[from])
        failed = 1
      }
    }
    END { exit failed }
  '
