#!/usr/bin/env bash
# Installs what is missing, builds the panel and the device simulator, starts the
# simulator and then the panel; closing the panel stops the simulator.
#   scripts/run.sh [build folder]       (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "Start it from a desktop session, or under a virtual one: xvfb-run -a bash scripts/run.sh" >&2
    exit 1
fi

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUZIRO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target ruziro-rudi ruziro-rudi-sim

# The panel keeps profiles beside its executable and pictures in its working folder.
mkdir -p "$build/profiles" "$build/images"
cd "$build"

# The simulator takes its operator keys from this terminal when there is one.
if [ -t 0 ]; then
    ./simulator/ruziro-rudi-sim </dev/tty &
else
    ./simulator/ruziro-rudi-sim &
fi
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
sleep 1 # let the simulator announce its port before the panel lists the ports

./ruziro-rudi
