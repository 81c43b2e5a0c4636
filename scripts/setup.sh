#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, when it is missing; with
# --build, only what building the two programs needs (the README's first command). Three groups
# of packages are installed where they can be; where one cannot, its tests are skipped and
# say why, and everything else goes on: the browser that the tests of the catalogue's web page
# run in (chromium, with poppler-utils to read the PDF it prints, and npm, which brings
# axe-core into the build tree for them), and the X terminals that the program is tried in
# (xterm, st and urxvt under Xvfb, driven by xdotool, pictured by ImageMagick's import, in
# DejaVu Sans Mono), and the print server (CUPS) that printing is tried with.
set -euo pipefail

# The compiler and CMake, and the libraries of the formats of other programs that
# reelbox-data reads and writes (XML, zip, SQLite).
build_packages=(cmake make g++ pkg-config libpugixml-dev libzip-dev libsqlite3-dev)
# The web page: libcrypto of OpenSSL computes the hash that names its script.
page_build_packages=(libssl-dev)
build_packages+=("${page_build_packages[@]}")

# strace holds reelbox-data in the middle of its writes for the tests of an import stopped
# part way; sqlite3 and bc are for the benchmark of reelbox-data beside sqlite3; e2fsprogs and
# mount make the disk on a loop device whose flush fails, for the test of a real full disk.
packages=("${build_packages[@]}" libgtest-dev libgmock-dev libbenchmark-dev tmux clang
  libclang-rt-dev dpkg-dev clang-format git lintian strace sqlite3 bc e2fsprogs mount)
# The real tools that the tests read the files of other formats with (zip makes an encrypted
# one). tellico-data, data alone, brings Tellico's DTD (/usr/share/tellico/tellico.dtd) that
# the Tellico files written are validated against.
packages+=(libxml2-utils python3 zip tellico-data)
# The web page's tests: those that drive a browser through its DevTools pipe read its
# answers with nlohmann's JSON.
page_test_packages=(nlohmann-json3-dev)
packages+=("${page_test_packages[@]}")
browser_packages=(chromium poppler-utils)
# x11-utils holds luit too, which makes a terminal of ISO 8859-1 for a journey in tmux.
x_terminal_packages=(xvfb xterm stterm rxvt-unicode xdotool x11-utils imagemagick fonts-dejavu-core)
print_server_packages=(cups cups-client)
if [ "${1:-}" = --build ]; then
  packages=("${build_packages[@]}")
  browser_packages=()
  x_terminal_packages=()
  print_server_packages=()
elif [ $# -gt 0 ]; then
  echo "usage: scripts/setup.sh [--build]" >&2
  exit 2
fi

missing_of() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_browser < <(missing_of "${browser_packages[@]}")
mapfile -t missing_x_terminal < <(missing_of "${x_terminal_packages[@]}")
mapfile -t missing_print_server < <(missing_of "${print_server_packages[@]}")
# npm may come with another build of Node.js than Debian's (which has it as a package of
# its own): only a machine without the command gets Debian's.
if [ ${#browser_packages[@]} -gt 0 ] && ! command -v npm >/dev/null 2>&1; then
  missing_browser+=(npm)
fi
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
