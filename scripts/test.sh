#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh [build folder]      (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

bash "$root/scripts/setup.sh"
# The dev preset turns the tests on explicitly: the run command builds in the same
# folder with them off.
cmake -S "$root" --preset dev -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"
# Suites that wait for the panel's real timers run side by side.
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --no-tests=error --output-on-failure -j"$(( $(nproc) * 2 ))" --timeout 600
