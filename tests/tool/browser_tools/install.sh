#!/usr/bin/env bash
# Installs what the tests of the catalogue's web page load into the browser (axe-core, at
# the version that package-lock.json pins) into DIR/node_modules, with `npm ci` from the
# npm registry; nothing when DIR already holds that lock's install. Never fails the tests:
# where npm or the registry is missing, it writes why into DIR/missing.txt, and the tests
# that need it are skipped, saying so.
#   tests/tool/browser_tools/install.sh DIR
set -uo pipefail
source_dir="$(cd "$(dirname "$0")" && pwd)"
dir="$1"
mkdir -p "$dir"
rm -f "$dir/missing.txt"
if cmp -s "$source_dir/package-lock.json" "$dir/package-lock.json" &&
  [ -f "$dir/node_modules/axe-core/axe.min.js" ]; then
  echo "browser tools: axe-core is installed in $dir"
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "npm is not on the PATH (scripts/setup.sh installs Debian's npm)" >"$dir/missing.txt"
  echo "browser tools: $(cat "$dir/missing.txt")"
  exit 0
fi
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$dir/"
if ! (cd "$dir" && timeout 300 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) \
  >"$dir/npm.log" 2>&1; then
  {
    echo "npm ci could not install axe-core from the npm registry:"
    tail -5 "$dir/npm.log"
  } >"$dir/missing.txt"
  rm -f "$dir/package-lock.json"
  echo "browser tools: $(cat "$dir/missing.txt")"
  exit 0
fi
echo "browser tools: axe-core $(cd "$dir" && node -p 'require("./node_modules/axe-core/package.json").version' 2>/dev/null) installed in $dir"
