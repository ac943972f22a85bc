#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (g++) and
# runs the whole test suite. Any report fails the test it happens in: a memory
# error or undefined behaviour stops the process at once, a leak fails it at exit.
# No leak of the panel's code is suppressed: Qt's one-time allocations stay
# reachable and are not reported, so any report is a real leak. The one test that
# runs the panel on a real X display suppresses the system D-Bus library's own
# (tests/e2e/xcb-leaks.supp).
#   scripts/sanitize.sh [build folder]      (default: build-asan)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-asan}"

bash "$root/scripts/setup.sh"
# Only what the tests run is built: the benchmarks and the screenshot driver are not.
cmake -S "$root" --preset asan -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$build"
# As in scripts/test.sh, suites that wait for the panel's timers run side by side;
# the sanitized build runs slower, hence the longer limit per suite.
QT_QPA_PLATFORM=offscreen ctest --no-tests=error --output-on-failure -j"$(($(nproc) * 2))" --timeout 900
