#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, when it is missing. Two groups
# of packages are installed where they can be; where one cannot, its tests are skipped and
# say why, and everything else goes on: the browser that the tests of the catalogue's web page
# run in (chromium, with poppler-utils to read the PDF it prints), and the X terminals that
# the program is tried in (xterm, st and urxvt under Xvfb, driven by xdotool, pictured by
# ImageMagick's import, in DejaVu Sans Mono), and the print server (CUPS) that printing is
# tried with.
set -euo pipefail

# strace holds reelbox-data in the middle of its writes for the tests of an import stopped
# part way; sqlite3 and bc are for the benchmark of reelbox-data beside sqlite3; e2fsprogs and
# mount make the disk on a loop device whose flush fails, for the test of a real full disk.
packages=(cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev tmux clang libclang-rt-dev dpkg-dev
  clang-format git lintian strace sqlite3 bc e2fsprogs mount)
browser_packages=(chromium poppler-utils)
# x11-utils holds luit too, which makes a terminal of ISO 8859-1 for a journey in tmux.
x_terminal_packages=(xvfb xterm stterm rxvt-unicode xdotool x11-utils imagemagick fonts-dejavu-core)
print_server_packages=(cups cups-client)

missing_of() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_browser < <(missing_of "${browser_packages[@]}")
mapfile -t missing_x_terminal < <(missing_of "${x_terminal_packages[@]}")
mapfile -t missing_print_server < <(missing_of "${print_server_packages[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_browser[@]} -eq 0 ] && [ ${#missing_x_terminal[@]} -eq 0 ] &&
  [ ${#missing_print_server[@]} -eq 0 ] && exit 0

# Says that a group could not be installed and which tests are skipped for it.
skipped() {
  echo "setup: could not install $1: $2 will be skipped" >&2
}

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
elif [ ${#missing[@]} -eq 0 ]; then
  [ ${#missing_browser[@]} -eq 0 ] || skipped "${missing_browser[*]}" "the tests in a browser"
  [ ${#missing_x_terminal[@]} -eq 0 ] ||
    skipped "${missing_x_terminal[*]}" "the tests in X terminals"
  [ ${#missing_print_server[@]} -eq 0 ] ||
    skipped "${missing_print_server[*]}" "the tests with a real print server"
  exit 0
else
  echo "setup: cannot install ${missing[*]}: run as root or install them yourself" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  updated=1
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Installs an optional group (its description, then its packages), or says what is skipped.
install_optional() {
  local tests="$1"
  shift
  [ $# -gt 0 ] || return 0
  echo "setup: installing $*"
  if [ $updated -eq 0 ]; then
    "${sudo[@]}" apt-get update -q || { skipped "$*" "$tests"; return 0; }
    updated=1
  fi
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "$@" || skipped "$*" "$tests"
}
install_optional "the tests in a browser" "${missing_browser[@]}"
install_optional "the tests in X terminals" "${missing_x_terminal[@]}"
install_optional "the tests with a real print server" "${missing_print_server[@]}"
