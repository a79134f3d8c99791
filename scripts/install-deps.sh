#!/usr/bin/env bash
# Installs every Debian package the monitor, its tests, its tools and its
# demo need. Safe to run again: apt-get skips what is already there.
set -euo pipefail

# Installing packages, making the locale and starting the Firebird server all
# need root; without it the run would fail half-way with a less clear error.
if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/install-deps.sh must run as root (apt-get, locale-gen, the Firebird server): run it as root" >&2
    exit 1
fi

packages=(
  build-essential cmake pkg-config git
  libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-server firebird3.0-utils
  qt6-base-dev libgl-dev qt6-translations-l10n
  libpugixml-dev libcurl4-openssl-dev libssl-dev libspdlog-dev
  libgtest-dev
  xvfb xauth xdotool x11-utils
  libxml2-utils openssl python3
  xdg-user-dirs xdg-utils
  clang libclang-rt-14-dev clang-format
  locales
)

# --windows adds what the Windows program's build and its tests under Wine
# need (scripts/windows.sh): the cross compilers (i686 for the program;
# x86-64 only for the 64-bit client library the width test puts beside it),
# the Debian packages whose sources or portable headers that build takes,
# and Wine with what it recommends (the X libraries its windows are drawn
# with, its fonts, GnuTLS for HTTPS), with its 32-bit half, wine32 of the
# i386 architecture, since the program is 32-bit. scripts/test.sh installs
# them before it starts the Firebird server: wine32 brings the i386 C
# library, which must be the same version as the system's, so installing it
# can upgrade the C library under a running server, and an embedded engine
# then waits on that server's lock files for good.
windows=0
[ "${1:-}" != "--windows" ] || windows=1
windows_packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix dpkg-dev
  googletest libfmt-dev
)
wine_packages=(wine wine64 wine32:i386)

# missing <package>...: the names that are not installed.
missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
export DEBIAN_FRONTEND=noninteractive
# Another installation may hold the package lock for a while: wait for it.
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }

mapfile -t missing_packages < <(missing "${packages[@]}")
missing_wine=()
if [ $windows -eq 1 ]; then
  mapfile -t -O "${#missing_packages[@]}" missing_packages < <(missing "${windows_packages[@]}")
  mapfile -t missing_wine < <(missing "${wine_packages[@]}")
  # wine32:i386 needs the i386 architecture; once added, the package lists
  # must be read again before it can be found.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
fi

if [ ${#missing_packages[@]} -gt 0 ] || [ ${#missing_wine[@]} -gt 0 ]; then
  apt_get update -qq
  [ ${#missing_packages[@]} -eq 0 ] || apt_get install -y -qq --no-install-recommends "${missing_packages[@]}"
  [ ${#missing_wine[@]} -eq 0 ] || apt_get install -y -qq "${missing_wine[@]}"
fi

# The Brazilian locale the ERP's users have: the tests read the system's
# short date, long time and thousands separator from it.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  sed -i 's/^# *\(pt_BR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pt_BR\.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
