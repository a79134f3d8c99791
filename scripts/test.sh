#!/usr/bin/env bash
# Builds the monitor and runs every test: installs the packages, builds,
# starts a Firebird server on loopback and an X server for the window tests,
# runs CTest (then again under the sanitizers, then the fuzz targets), and
# builds the Windows program's tests and runs them under Wine.
set -euo pipefail

# Installing packages, making the locale and starting the Firebird server all
# need root; without it the run would fail half-way with a less clear error.
if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/test.sh must run as root (apt-get, locale-gen, the Firebird server): run it as root" >&2
    exit 1
fi
cd "$(dirname "$0")/.."

# Everything, the Windows side's packages included, before the Firebird
# server starts (scripts/install-deps.sh says why).
bash scripts/install-deps.sh --windows

# ccache, when the machine has it, makes a second run rebuild only what changed.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j"$(nproc)"

# Every test CTest knows has a time limit (tests/CMakeLists.txt gives each
# one), so a hang fails by name in minutes; a test added without one is
# refused here, before anything runs.
require_time_limits() {
    ctest --test-dir "$1" --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
unbounded = [t["name"] for t in tests
             if not any(p["name"] == "TIMEOUT" and float(p["value"]) > 0 for p in t.get("properties", []))]
for name in unbounded:
    print("test.sh: no time limit: " + name, file=sys.stderr)
sys.exit(1 if unbounded or not tests else 0)'
}
require_time_limits build

# The client/server tests need a Firebird server on loopback with the
# monitor's SYSDBA password: one of this run's own. A server found running is
# stopped first, since it may have been started before a library upgrade and
# make every embedded test wait on it for good.
source scripts/firebird-server.sh
firebird_server_fresh

# The window tests need a display: an Xvfb of this run's own when there is
# none, on the first free display number it finds. (The end-to-end tests start
# a screen for each workstation themselves.) -noreset: otherwise the server
# starts over each time its last client leaves, and a test connecting
# meanwhile is turned away.
if [ -z "${DISPLAY:-}" ]; then
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
    for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
    [ -s "$display_file" ] || { echo "test.sh: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$display_file")"
fi

# The label "wine" is the Windows program's end-to-end tests: they run after
# the Windows build, in scripts/windows.sh below.
ctest --test-dir build --output-on-failure -j2 -LE wine | tee build/ctest.log

# The whole suite once more under AddressSanitizer and
# UndefinedBehaviorSanitizer. LeakSanitizer skips thread-local storage (its
# tracer crashes on the slots a dlclose leaves behind) and tests/lsan.supp
# names what the libraries we use keep until exit.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$(nproc)"
require_time_limits build-asan
ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:use_tls=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j2 -LE wine | tee build-asan/ctest.log

# Each libFuzzer target for a short while (clang builds them; the stage is
# skipped without it). The corpus is copied so that what a run finds stays
# out of the repository; a crash leaves its input in the scratch folder,
# named in the output. Each run is bounded (timeout ends it, with SIGKILL if
# need be), so a target that hangs outside libFuzzer's own checks fails the
# run instead of holding it.
if command -v clang++ >/dev/null; then
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DVELMORA_FUZZ=ON -DVELMORA_SANITIZE=ON "${launcher[@]}" >/dev/null
    cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets
    fuzz_scratch=$(mktemp -d)
    for target in numero_lote recibo processamento evento situacao erro ini data_hora mascara; do
        mkdir -p "$fuzz_scratch/$target"
        cp tests/fuzz/corpus/"$target"/* "$fuzz_scratch/$target/"
        dict=()
        case $target in ini | data_hora | mascara) ;; *) dict=(-dict=tests/fuzz/mdfe.dict) ;; esac
        echo "fuzz_$target"
        ASAN_OPTIONS=detect_leaks=1 \
        LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:use_tls=0" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            timeout -k 10 120 "build-fuzz/tests/fuzz/fuzz_$target" -max_total_time=20 -timeout=10 -rss_limit_mb=4096 \
            -print_final_stats=1 -artifact_prefix="$fuzz_scratch/" "${dict[@]}" "$fuzz_scratch/$target" \
            >"$fuzz_scratch/$target.log" 2>&1 || {
            tail -n 60 "$fuzz_scratch/$target.log"
            echo "fuzz_$target failed; its input is in $fuzz_scratch" >&2
            exit 1
        }
        grep -E '^stat::number_of_executed_units|^Done ' "$fuzz_scratch/$target.log" || true
    done
    rm -rf "$fuzz_scratch"
fi

# The Windows program, built from the same tree by mingw-w64, its tests
# under Wine, its package, and its end-to-end tests against this run's
# Firebird server.
bash scripts/windows.sh | tee build/windows.log

# One closing line for both runs of the suite and the Windows tests.
passed=0
for log in build/ctest.log build-asan/ctest.log; do
    n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")
    passed=$((passed + ${n:-0}))
done
n=$(sed -n 's/^windows: \([0-9]*\) passed, 0 failed$/\1/p' build/windows.log | tail -n1)
passed=$((passed + ${n:-0}))
echo "tests: $passed passed, 0 failed"
