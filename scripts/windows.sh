#!/usr/bin/env bash
# Builds the Windows side of the tree with mingw-w64 and runs its tests under
# Wine: installs the cross compiler, Wine and Xvfb, fetches pugixml's Debian
# source, configures build-windows/ with cmake/mingw-w64-i686.cmake, builds
# the 32-bit program build-windows/velmoraMonitorMDFe.exe and its tests, and
# runs build-windows/tests/test_portable.exe, test_window.exe and
# test_program.exe (the real program) in a Wine prefix and on an X display of
# this run's own, both thrown away at the end.
# VELMORA_WINDOWS_BUILD_DIR names another build folder than build-windows/.
set -euo pipefail

# Installing packages and adding the source entry need root; without it the
# run would fail half-way with a less clear error.
if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/windows.sh must run as root (apt-get): run it as root" >&2
    exit 1
fi
cd "$(dirname "$0")/.."
repo=$(pwd)
build="${VELMORA_WINDOWS_BUILD_DIR:-build-windows}"
step() { printf '\n== %s\n' "$*"; }

step "Packages"
# The cross compilers, Wine with its 32-bit half, an X server and the sources
# the Windows build takes: one list, in scripts/install-deps.sh.
bash scripts/install-deps.sh --windows
export DEBIAN_FRONTEND=noninteractive
# Another installation may hold the package lock for a while: wait for it.
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }

step "pugixml's source"
# The Windows build compiles pugixml itself, from the Debian source of the
# very version the Linux build links, so both programs read XML alike.
deps="$repo/$build/deps"
pugixml_version=$(dpkg-query -W -f='${source:Version}' libpugixml-dev)
pugixml_dir="$deps/pugixml-$pugixml_version"
if [ ! -f "$pugixml_dir/src/pugixml.cpp" ]; then
    # apt-get source needs a source entry. When the system has none, one is
    # added beside the system's own: the same archives, suites and components
    # as the binary entries of debian.sources, for sources.
    if ! grep -qsE '^[[:space:]]*(Types:.*deb-src|deb-src[[:space:]])' /etc/apt/sources.list \
        /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; then
        system_sources=/etc/apt/sources.list.d/debian.sources
        [ -f "$system_sources" ] || {
            echo "windows.sh: no $system_sources to derive a source entry from" >&2
            exit 1
        }
        sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$system_sources" \
            >/etc/apt/sources.list.d/debian-src.sources
        echo "added /etc/apt/sources.list.d/debian-src.sources"
        apt_get update -qq
    fi
    mkdir -p "$deps"
    fetch=$(mktemp -d "$deps/fetch-XXXXXX")
    # A source entry added by hand may never have been read: read the lists
    # once more when the first try finds no source.
    if ! (cd "$fetch" && apt_get source -qq "pugixml=$pugixml_version" >/dev/null 2>&1); then
        apt_get update -qq
        (cd "$fetch" && apt_get source -qq "pugixml=$pugixml_version" >/dev/null)
    fi
    unpacked=$(find "$fetch" -mindepth 1 -maxdepth 1 -type d -name 'pugixml-*')
    [ -f "$unpacked/src/pugixml.cpp" ] || {
        echo "windows.sh: apt-get source pugixml gave no src/pugixml.cpp" >&2
        exit 1
    }
    rm -rf "$pugixml_dir"
    mv "$unpacked" "$pugixml_dir"
    rm -rf "$fetch"
fi
echo "pugixml $pugixml_version in $pugixml_dir"

step "Build"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_PUGIXML_SOURCE_DIR="$pugixml_dir" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmoraMonitorMDFe test_portable test_window test_program standin probe bench_calls

step "Tests under Wine"
# A Wine prefix and an X display of this run's own: nothing of another run,
# or of the user's ~/.wine, is read or changed, and no display number needs
# to be free.
scratch=$(mktemp -d /tmp/velmora-wine-XXXXXX)
xvfb_pid=""
cleanup() {
    WINEPREFIX="$scratch/prefix" wineserver -k 2>/dev/null || true
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || {
    cat "$scratch/xvfb.log" >&2
    echo "windows.sh: Xvfb did not start" >&2
    exit 1
}
display=$(head -n1 "$scratch/display")
export DISPLAY=":$display"
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
# Mono and Gecko cannot be downloaded here; without these Wine would ask for
# them. winemenubuilder would turn the shortcuts the tests make into
# launchers on the Linux desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The prefix's user folders (Desktop, Documents) are links to the home's
# own when it has them: a home of this run keeps them inside the prefix.
mkdir -p "$scratch/home"
export HOME="$scratch/home"
# Wine takes the user's settings (date, time, number grouping, the names of
# the user's folders) from the locale: a Brazilian workstation's when this
# machine has it (scripts/install-deps.sh generates it).
if locale -a 2>/dev/null | grep -qix 'pt_BR.utf8'; then
    export LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8
fi

# Every Wine run is bounded: timeout ends it (SIGKILL ten seconds after a
# SIGTERM it ignores), so a program that hangs fails the run by name.
timeout -k 10 300 wineboot -i >"$scratch/wineboot.log" 2>&1 || {
    cat "$scratch/wineboot.log" >&2
    echo "windows.sh: wineboot failed" >&2
    exit 1
}
# No window manager runs on this X server: Wine leaves its windows unmanaged,
# or every window hidden by the window tests would wait two seconds for one.
timeout -k 10 120 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
timeout -k 10 120 wineserver -w

# Each test program in turn; a failing one ends the run here (pipefail), so
# the closing line is only reached when every test passed.
total=0
for program in test_portable test_window test_program; do
    timeout -k 10 900 wine "$build/tests/$program.exe" --gtest_color=no | tee "$scratch/$program.log" || {
        echo "windows.sh: $program failed or passed its time limit" >&2
        exit 1
    }
    passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$scratch/$program.log" | tr -d '\r' | tail -n1)
    total=$((total + ${passed:-0}))
done

step "Package"
# What a technician copies (scripts/package.sh): the stripped program must
# still start, and say that the ERP's INI file is missing.
zip=$(VELMORA_WINDOWS_BUILD_DIR="$build" bash scripts/package.sh)
mkdir -p "$scratch/package"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$scratch/package"
# The zip holds the program and its text alone: never a Firebird client (the
# tests' clients in third_party/ are not ours to ship; a workstation uses its
# own installation's).
contents=$(cd "$scratch/package" && find . -type f -printf '%P\n' | sort | tr '\n' ' ')
if [ "$contents" != "LEIA-ME.txt velmoraMonitorMDFe.exe " ]; then
    echo "windows.sh: the zip holds more than the program and LEIA-ME.txt: $contents" >&2
    exit 1
fi
echo "$zip: $(stat -c %s "$scratch/package/velmoraMonitorMDFe.exe") bytes stripped, $(stat -c %s "$build/velmoraMonitorMDFe.exe") built"
VELMORA_PROGRAM=$(winepath -w "$scratch/package/velmoraMonitorMDFe.exe") \
    timeout -k 10 300 wine "$build/tests/test_program.exe" --gtest_color=no \
    --gtest_filter='Program.WithoutTheErpIniFileItSaysSoAndEnds' | tee "$scratch/package.log" || {
    echo "windows.sh: the packaged program did not start as it should" >&2
    exit 1
}
total=$((total + 1))
timeout -k 10 120 wineserver -k || true

step "End-to-end tests under Wine"
# The real program under Wine against the loopback Firebird server, driven by
# the Linux test program test_wine (label "wine"), which makes a Wine prefix,
# home and display of its own for each test. It needs the Linux build of the
# tree (build/) and the server.
linux_build="${VELMORA_LINUX_BUILD_DIR:-build}"
[ -f "$linux_build/CMakeCache.txt" ] ||
    cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$linux_build" -j"$(nproc)" --target test_wine transmissor
# shellcheck source=scripts/firebird-server.sh
source scripts/firebird-server.sh
firebird_server_start
env -u WINEPREFIX -u DISPLAY HOME="$scratch/home" VELMORA_WINDOWS_BUILD_DIR="$repo/$build" \
    ctest --test-dir "$linux_build" -L wine --output-on-failure | tee "$scratch/wine-e2e.log"
passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$scratch/wine-e2e.log")
[ -n "$passed" ] || {
    echo "windows.sh: the end-to-end tests under Wine failed" >&2
    exit 1
}
total=$((total + passed))
# One closing line, as scripts/test.sh has for the Linux suite.
echo "windows: $total passed, 0 failed"
