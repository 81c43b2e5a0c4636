# Sourced by the package tests (bash).
# install_into_temp_root DEB ROOT LOG: installs the package DEB with dpkg into ROOT, an empty
# root of its own made here; dpkg's output goes to LOG, and to standard error on a failure.
install_into_temp_root() {
  local deb="$1" root="$2" log="$3"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  # The temporary root holds no libraries, so the package's dependencies are not there.
  if ! dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless \
    --log=/dev/null -i "$deb" >"$log" 2>&1; then
    cat "$log" >&2
    return 1
  fi
}
