#!/usr/bin/env bash
# Runs the packaging commands of the README as they are written, on a clean clone of the
# source tree's last commit, and checks the Debian package they make: lintian finds no error,
# a second cpack run gives the same bytes, the package holds its copyright, changelog and
# gzipped manual pages, its description and maintainer are as Debian wants, its programs are
# hardened and stripped, and, installed into a temporary root, both programs run.
#   tests/package/readme_packaging.sh SOURCE_DIR
# The commands that the README gives under sudo (installing into the system) are not run as
# such: a stand-in sudo first on the PATH writes them down, each must name what the commands
# before it made, and each is then done into the temporary root instead.
# Exit status 77 (a skip) when SOURCE_DIR is not a git work tree.
set -euo pipefail
source "$(dirname "$0")/temp_root.sh"
source_dir="$(realpath "$1")"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "SKIP: $source_dir is not a git work tree, so there is no clean clone to build" >&2
  exit 77
fi
if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ]; then
  echo "note: the package is built from the last commit; changes not committed are not in it"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clone="$work/reelbox"
git -c advice.detachedHead=false clone -q "$source_dir" "$clone"

# The README's first command installs what building needs (scripts/setup.sh --build), builds
# the two programs alone, not the tests, and starts the program in a directory of its own, so that no record lands in the checkout.
first="$(awk '/^```sh/ { getline; print; exit }' "$clone/README.md")"
case "$first" in
  "scripts/setup.sh --build && cmake "*) ;;
  *) fail "the README's first command does not install what building needs first: $first" ;;
esac
case "$first" in
  *"cmake --build build "*"--target reelbox reelbox-data && "*) ;;
  *) fail "the README's first command does not build the targets reelbox and reelbox-data alone: $first" ;;
esac
case "$first" in
  *"mkdir -p ~/videos && (cd ~/videos && \"\$OLDPWD/build/reelbox\")"*) ;;
  *) fail "the README's first command does not start the program in a directory of its own: $first" ;;
esac

# The README's packaging commands: the sh blocks under "## Installing and packaging", in order.
awk '/^## Installing and packaging/ { under = 1; next }
     under && /^## / { exit }
     under && !inside && /^```sh/ { inside = 1; next }
     inside && /^```/ { inside = 0; next }
     inside { print }' "$clone/README.md" >"$work/commands.sh"
[ -s "$work/commands.sh" ] || fail "no sh block under \"## Installing and packaging\" in README.md"
echo "the README's packaging commands:"
sed 's/^/  /' "$work/commands.sh"

mkdir -p "$work/bin"
cat >"$work/bin/sudo" <<'EOF'
#!/bin/sh
# Writes down what it was asked to run as root, and runs nothing.
printf '%s\n' "$*" >>"$SUDO_LOG"
EOF
chmod +x "$work/bin/sudo"
export SUDO_LOG="$work/sudo.log"
: >"$SUDO_LOG"
(cd "$clone" && PATH="$work/bin:$PATH" bash -euo pipefail "$work/commands.sh") \
  >"$work/commands.log" 2>&1 || { tail -40 "$work/commands.log" >&2; fail "the README's packaging commands failed"; }

# What they made: one package, named as the README names it.
debs=("$clone"/build-release/reelbox_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single package in build-release/: ${debs[*]}"
deb="${debs[0]}"
grep -qF "build-release/$(basename "$deb")" "$clone/README.md" ||
  fail "the README does not name build-release/$(basename "$deb")"

# A build for users and packagers keeps warnings as warnings: a newer compiler's new ones
# must not stop it (only the test command's builds treat them as errors).
commands_json="$clone/build-release/compile_commands.json"
[ -f "$commands_json" ] || fail "the release build wrote no compile_commands.json"
if grep -q -- '-Werror' "$commands_json"; then
  fail "the release build treats warnings as errors"
fi

# Installing: each command given under sudo, done into a temporary root.
root="$work/root"
installed_package=0
while read -r -a command; do
  case "${command[*]}" in
    "apt install ./"*.deb | "apt-get install ./"*.deb | "dpkg -i "*.deb)
      named="$clone/${command[-1]#./}"
      [ "$(realpath "$named")" = "$deb" ] || fail "'sudo ${command[*]}' names no package made"
      install_into_temp_root "$deb" "$root" "$work/dpkg.log" || fail "dpkg -i"
      installed_package=1
      ;;
    "cmake --install "*)
      (cd "$clone" && DESTDIR="$work/cmake-root" "${command[@]}") >/dev/null ||
        fail "'${command[*]}' failed"
      prefix="$(printf '%s\n' "${command[@]}" | sed -n '/^--prefix$/{n;p}')"
      for file in bin/reelbox bin/reelbox-data share/man/man1/reelbox.1.gz \
        share/doc/reelbox/copyright; do
        [ -e "$work/cmake-root$prefix/$file" ] || fail "'${command[*]}' installed no $prefix/$file"
      done
      ;;
    *) fail "the README runs 'sudo ${command[*]}', which this test does not know" ;;
  esac
done <"$SUDO_LOG"
[ "$installed_package" -eq 1 ] || fail "the README's commands install no package"

grep -q '^Status: install ok installed' <<<"$(dpkg --root="$root" -s reelbox)" || fail "not installed"
[ "$("$root/usr/bin/reelbox" --version)" = "reelbox 1.2.0" ] || fail "reelbox --version"
[ "$("$root/usr/bin/reelbox-data" --version)" = "reelbox-data 1.2.0" ] || fail "reelbox-data --version"

# lintian, where it is installed: no error.
if command -v lintian >/dev/null 2>&1; then
  lintian "$deb" >"$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  # The maintainer's address is a placeholder until whoever builds the package sets theirs.
  if grep '^E: ' "$work/lintian.log" | grep -v 'maintainer.*example\.org'; then
    fail "lintian reports errors"
  fi
else
  echo "lintian is not installed: the package was not checked with it"
fi

# Reproducible: cpack run again on the same commit gives the same bytes.
cpack --config "$clone/build-release/CPackConfig.cmake" -B "$work/again" >"$work/again.log" 2>&1 ||
  { cat "$work/again.log" >&2; fail "the second cpack run"; }
cmp "$deb" "$work/again/$(basename "$deb")" || fail "two cpack runs gave different packages"

# What the package holds.
contents="$work/contents"
dpkg-deb -x "$deb" "$contents"
doc="$contents/usr/share/doc/reelbox"
[ "$(sed -n 1p "$doc/copyright")" = \
  'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
  fail "the copyright file is not in the machine-readable format"
grep -q '^Copyright: 2026 REELBOX developers$' "$doc/copyright" || fail "copyright holder"
grep -q '^License: Expat$' "$doc/copyright" || fail "licence in the copyright file"
for gz in usr/share/doc/reelbox/changelog.Debian.gz usr/share/man/man1/reelbox.1.gz \
  usr/share/man/man1/reelbox-data.1.gz; do
  [ -f "$contents/$gz" ] || fail "no $gz"
  gzip -t "$contents/$gz" || fail "$gz is not gzip"
  # The header: no file name (flags 00), no time (0), best compression (02).
  header="$(od -An -tx1 -j3 -N6 "$contents/$gz" | tr -d ' \n')"
  [ "$header" = "000000000002" ] || fail "$gz was not made with gzip -n -9 (header $header)"
done
for page in reelbox reelbox-data; do
  grep -q LICENSE <<<"$(zcat "$contents/usr/share/man/man1/$page.1.gz")" ||
    fail "the manual page $page.1 does not name the licence"
done
version="$(dpkg-deb -f "$deb" Version)"
grep -qF "reelbox ($version) " <<<"$(zcat "$doc/changelog.Debian.gz" | sed -n 1p)" ||
  fail "the changelog's last entry is not of version $version"
dpkg-deb -f "$deb" Description >"$work/description"
if awk 'length($0) >= 80 { bad = 1 } END { exit !bad }' "$work/description"; then
  fail "a line of the description is 80 columns or more"
fi
[ "$(wc -l <"$work/description")" -ge 2 ] || fail "the description has no long part"
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
grep -qF -- "-DREELBOX_MAINTAINER" "$clone/README.md" || fail "the README does not tell REELBOX_MAINTAINER"
case "$maintainer" in
  *localhost*) fail "the maintainer is at localhost: $maintainer" ;;
  *"<"*@*">") ;;
  *) fail "the maintainer is not 'Name <address>': $maintainer" ;;
esac

# Hardened and stripped.
for program in "$contents/usr/bin/reelbox" "$contents/usr/bin/reelbox-data"; do
  name="$(basename "$program")"
  if command -v hardening-check >/dev/null 2>&1; then
    hardening-check "$program" || fail "hardening-check: $name"
  fi
  # Read whole before they are searched: grep -q ending early must not break the pipe.
  header="$(readelf -h "$program")"
  dynamic="$(readelf -d "$program")"
  segments="$(readelf -lW "$program")"
  symbols="$(readelf --dyn-syms -W "$program")"
  sections="$(readelf -SW "$program")"
  grep -q 'Type: *DYN' <<<"$header" || fail "$name is not position-independent"
  grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "$name is not a PIE"
  grep -q 'BIND_NOW' <<<"$dynamic" || fail "$name is not linked with -z now"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "$name is not linked with -z relro"
  grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "$name has no stack protection"
  grep -Eq ' __[a-z]+_chk@' <<<"$symbols" ||
    fail "$name does not use the checked functions of _FORTIFY_SOURCE"
  if grep -Eq ' \.(symtab|debug_[a-z]+) ' <<<"$sections"; then fail "$name is not stripped"; fi
done
echo "the README's packaging commands make a clean, reproducible, hardened package"
