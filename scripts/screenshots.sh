#!/usr/bin/env bash
# Real-window check: starts the device simulator and the panel on a display (a
# virtual 1280×1024 one through xvfb-run -a unless DISPLAY is set), drives a short piece of work —
# connect, read the settings, load a profile, start a run, open the statistics and
# the run journal (over four weeks of sample runs before today's) —
# and saves a screenshot of the panel's windows after each step.
#   scripts/screenshots.sh [output folder] [build folder]
#       (defaults: docs/screenshots and build-screenshots)
# The panel works on a temporary profile file with three profiles; the simulator's
# port announcement, the panel's statistics record and day journal go to temporary per-user
# folders, so nothing of the user's own is read or changed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/screenshots}"
build="${2:-$root/build-screenshots}"

bash "$root/scripts/setup.sh" --display
# Without a display the whole command runs again on a virtual one.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
fi
cmake -S "$root" --preset screenshots -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target ruziro-rudi-sim ruziro-screenshots

scratch="$(mktemp -d)"
sim=""
stop() {
    if [ -n "$sim" ]; then
        kill "$sim" 2>/dev/null || true
        wait "$sim" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap stop EXIT

export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

if xdpyinfo >/dev/null 2>&1; then
    export QT_QPA_PLATFORM=xcb
else
    echo "screenshots.sh: display $DISPLAY does not answer; the windows are drawn offscreen." >&2
    export QT_QPA_PLATFORM=offscreen
fi

# Device time runs ten times faster, so a run ends within seconds.
"$build/simulator/ruziro-rudi-sim" --fresh --fast --time-scale 0.1 </dev/null >"$scratch/simulator.log" 2>&1 &
sim=$!
for _ in $(seq 50); do
    compgen -G "$XDG_RUNTIME_DIR/ruziro-rudi/sim-*" >/dev/null && break
    sleep 0.1
done

mkdir -p "$out"
if ! "$build/tools/screenshots/ruziro-screenshots" "$out"; then
    echo "screenshots.sh: the check failed; what the simulator saw:" >&2
    cat "$scratch/simulator.log" >&2
    exit 1
fi
