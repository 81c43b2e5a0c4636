#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, when it is missing. The
# browser that the tests of the catalogue's web page run in (chromium, with poppler-utils
# to read the PDF it prints) is installed too where it can be; where it cannot, those tests
# are skipped and say why, and everything else goes on.
set -euo pipefail

# strace holds reelbox-data in the middle of its writes for the tests of an import stopped
# part way; sqlite3 and bc are for the benchmark of reelbox-data beside sqlite3.
packages=(cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev tmux clang libclang-rt-dev dpkg-dev
  clang-format git lintian strace sqlite3 bc)
# The libraries of the formats of other programs (XML, zip, SQLite), and the real tools that
# the tests read the files written with. tellico-data, data alone, brings Tellico's DTD
# (/usr/share/tellico/tellico.dtd) that the Tellico files written are validated against.
packages+=(pkg-config libpugixml-dev libzip-dev libsqlite3-dev libxml2-utils python3
  tellico-data)
browser_packages=(chromium poppler-utils)

missing_of() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_browser < <(missing_of "${browser_packages[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_browser[@]} -eq 0 ] && exit 0

browser_skipped() {
  echo "setup: could not install ${missing_browser[*]}: the tests in a browser will be skipped" >&2
  exit 0
}

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
elif [ ${#missing[@]} -eq 0 ]; then
  browser_skipped
else
  echo "setup: cannot install ${missing[*]}: run as root or install them yourself" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ ${#missing_browser[@]} -gt 0 ]; then
  echo "setup: installing ${missing_browser[*]}"
  if [ ${#missing[@]} -eq 0 ]; then "${sudo[@]}" apt-get update -q || browser_skipped; fi
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing_browser[@]}" ||
    browser_skipped
fi
