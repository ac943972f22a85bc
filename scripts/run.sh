#!/usr/bin/env bash
# Installs what is missing, builds the panel and the device simulator, installs
# them as the portable folder portable/ at the top of the repository, starts the
# simulator and then the panel from there; closing the panel stops the simulator.
# The operator's profiles (portable/profiles/) and pictures (portable/images/) so
# live outside the build folder and survive a fresh build.
#   scripts/run.sh [build folder]       (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
portable="$root/portable"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "Start it from a desktop session, or under a virtual one: xvfb-run -a bash scripts/run.sh" >&2
    exit 1
fi

bash "$root/scripts/setup.sh"
# The run preset installs the folder as portable/ itself, not as a versioned folder
# inside it.
cmake -S "$root" --preset run -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target ruziro-rudi ruziro-rudi-sim
cmake --install "$build" --prefix "$root" >/dev/null

# Earlier versions of this command ran the panel inside the build folder: its
# profiles and pictures move here once (nothing already here is replaced).
bash "$root/scripts/olddata.sh" "$build" "$portable"

cd "$portable"
# The simulator takes its operator keys from this terminal when there is one.
if [ -t 0 ]; then
    ./ruziro-rudi-sim </dev/tty &
else
    ./ruziro-rudi-sim &
fi
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
sleep 1 # let the simulator announce its port before the panel lists the ports

./ruziro-rudi
