#!/usr/bin/env bash
# Builds the Debian package from a build directory and installs it into a temporary root
# with dpkg; both programs and their manual pages must be there and run.
#   tests/package/install_package.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/temp_root.sh"
build="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb="$(ls "$work"/package/reelbox_*.deb)"
root="$work/root"
install_into_temp_root "$deb" "$root" "$work/dpkg.log"

dpkg --root="$root" -s reelbox | grep -q '^Status: install ok installed'
for file in usr/bin/reelbox usr/bin/reelbox-data; do
  [ -x "$root/$file" ] || { echo "missing $file" >&2; exit 1; }
done
for page in reelbox.1.gz reelbox-data.1.gz; do
  [ -f "$root/usr/share/man/man1/$page" ] || { echo "missing manual page $page" >&2; exit 1; }
done
"$root/usr/bin/reelbox" --version | grep -q '^reelbox 1\.2'
"$root/usr/bin/reelbox-data" --version | grep -q '^reelbox-data 1\.2'
printf 'Title,Value\nAlien,19.95\n' > "$work/in.csv"
"$root/usr/bin/reelbox-data" import "$work/in.csv" "$work/V.DAT" >/dev/null
[ "$("$root/usr/bin/reelbox-data" export "$work/V.DAT" | tail -1)" = $'Alien,,,,,19.95\r' ]
echo "the package installs both programs"
