#!/usr/bin/env bash
# Builds the benchmarks optimised, in a build folder of their own, and runs them:
# each prints its table of figures beside baselines measured in the same run. They
# run offscreen and in real windows on a display; without one, a virtual display
# (Xvfb, through xvfb-run -a) is started for them and stopped afterwards.
#   scripts/bench.sh [build folder]     (default: build-bench)
# RUZIRO_BENCH_BUILD_TYPE picks the build type (default RelWithDebInfo).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
type="${RUZIRO_BENCH_BUILD_TYPE:-RelWithDebInfo}"
benchmarks=(bench_receive bench_profiles bench_startup bench_journal bench_runs)

bash "$root/scripts/setup.sh" --display
# Without a display the whole command runs again on a virtual one.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
fi
cmake -S "$root" --preset bench -B "$build" -DCMAKE_BUILD_TYPE="$type" >/dev/null
# The build's own output goes to a log, so that the tables are what this prints.
if ! cmake --build "$build" -j"$(nproc)" --target "${benchmarks[@]}" >"$build/bench-build.log" 2>&1; then
    cat "$build/bench-build.log" >&2
    echo "bench.sh: the build failed (log above)" >&2
    exit 1
fi

platforms=(offscreen)
if xdpyinfo >/dev/null 2>&1; then
    platforms+=(xcb)
else
    echo "bench.sh: display $DISPLAY does not answer; only the offscreen figures follow." >&2
fi

echo "Ruziro Rudi benchmarks · $(date -u +%Y-%m-%dT%H:%MZ) · $type · $(nproc) cores · Qt $(qtpaths6 --qt-version 2>/dev/null || echo 6)"
cd "$build/bench"
for benchmark in "${benchmarks[@]}"; do
    for platform in "${platforms[@]}"; do
        QT_QPA_PLATFORM="$platform" "./$benchmark"
    done
done
