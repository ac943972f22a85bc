#!/usr/bin/env bash
# Builds the benchmarks optimised, in a build folder of their own, and runs them:
# each prints its table of figures beside baselines measured in the same run. They
# run offscreen and in real windows on a display; without one, a virtual display
# (Xvfb, through xvfb-run -a) is started for them and stopped afterwards.
#
# Then the receive path's A/B: an earlier revision is built in a git worktree of
# its own (under the build folder: ab-<hash>/src, built in ab-<hash>/build) and its
# bench_receive runs beside this tree's, the two taking turns (bench/receive_ab.h).
#
#   scripts/bench.sh [--ab-rev REV] [--ab-only] [build folder]   (default: build-bench)
#     --ab-rev REV  the revision the A/B compares against (also RUZIRO_BENCH_AB_REV;
#                   default: the last commit before the receive path was tuned)
#     --ab-only     the receive A/B alone, no other benchmark
# RUZIRO_BENCH_BUILD_TYPE picks the build type (default RelWithDebInfo) of both
# builds; RUZIRO_BENCH_AB=0 leaves the A/B out; RUZIRO_BENCH_ROUNDS sets its rounds
# (default 5).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
arguments=("$@")

# 7149e1a: the main line just before the receive-path work was merged (04becec).
ab_rev="${RUZIRO_BENCH_AB_REV:-7149e1a}"
ab_only=0
build=""
while [ $# -gt 0 ]; do
    case "$1" in
        --ab-rev)
            [ $# -ge 2 ] || { echo "bench.sh: --ab-rev needs a revision" >&2; exit 2; }
            ab_rev="$2"
            shift 2
            ;;
        --ab-rev=*) ab_rev="${1#--ab-rev=}"; shift ;;
        --ab-only) ab_only=1; shift ;;
        -*) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
        *) build="$1"; shift ;;
    esac
done
build="${build:-$root/build-bench}"
type="${RUZIRO_BENCH_BUILD_TYPE:-RelWithDebInfo}"
with_ab=1
[ "${RUZIRO_BENCH_AB:-1}" = "0" ] && with_ab=0
if [ "$ab_only" = 1 ]; then
    benchmarks=(bench_receive)
    with_ab=1
else
    benchmarks=(bench_receive bench_profiles bench_startup bench_journal bench_runs)
fi

bash "$root/scripts/setup.sh" --display
# Without a display the whole command runs again on a virtual one.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "${arguments[@]}"
fi

# The revision to compare against, found before anything is built.
if [ "$with_ab" = 1 ]; then
    if ! ab_hash="$(git -C "$root" rev-parse --verify --quiet "$ab_rev^{commit}")"; then
        echo "bench.sh: revision $ab_rev is not in this clone (a shallow clone needs git fetch --unshallow)" >&2
        exit 1
    fi
    if ! git -C "$root" cat-file -e "$ab_hash:bench/bench_receive.cpp" 2>/dev/null; then
        echo "bench.sh: revision $ab_rev has no bench_receive to compare against" >&2
        exit 1
    fi
fi

mkdir -p "$build"
build="$(cd "$build" && pwd)"
cmake -S "$root" --preset bench -B "$build" -DCMAKE_BUILD_TYPE="$type" >/dev/null
# The build's own output goes to a log, so that the tables are what this prints.
if ! cmake --build "$build" -j"$(nproc)" --target "${benchmarks[@]}" >"$build/bench-build.log" 2>&1; then
    cat "$build/bench-build.log" >&2
    echo "bench.sh: the build failed (log above)" >&2
    exit 1
fi

if [ "$with_ab" = 1 ]; then
    ab_dir="$build/ab-$(git -C "$root" rev-parse --short "$ab_hash")"
    # The worktree is kept for the next run; a build folder deleted by hand leaves a
    # stale entry, which prune drops.
    git -C "$root" worktree prune
    if [ ! -e "$ab_dir/src/.git" ] && ! added="$(git -C "$root" worktree add --detach "$ab_dir/src" "$ab_hash" 2>&1)"; then
        echo "$added" >&2
        echo "bench.sh: could not make a worktree of $ab_rev in $ab_dir/src" >&2
        exit 1
    fi
    git -C "$ab_dir/src" checkout --quiet --detach "$ab_hash"
    # An old revision may have no presets: the options the bench preset sets, one by one.
    if ! { cmake -S "$ab_dir/src" -B "$ab_dir/build" -DCMAKE_BUILD_TYPE="$type" -DRUZIRO_BUILD_BENCHMARKS=ON \
        -DRUZIRO_BUILD_TESTS=OFF -DRUZIRO_BUILD_SCREENSHOTS=OFF -DRUZIRO_SANITIZE=OFF \
        -DRUZIRO_BUILD_FUZZERS=OFF &&
        cmake --build "$ab_dir/build" -j"$(nproc)" --target bench_receive; } >"$ab_dir/bench-build.log" 2>&1; then
        cat "$ab_dir/bench-build.log" >&2
        echo "bench.sh: the build of $ab_rev failed (log above)" >&2
        exit 1
    fi
    before_name="$(git -C "$root" log -1 --format='%h %s' "$ab_hash")"
    after_name="$(git -C "$root" log -1 --format='%h %s' HEAD)"
    if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
        after_name="$after_name + uncommitted changes"
    fi
    # A revision whose bench_receive sets no application font is measured, on both
    # sides, in Qt's default font.
    font=()
    if ! git -C "$root" grep -q applyFont "$ab_hash" -- bench/bench_receive.cpp; then
        font=(--qt-default-font)
    fi
fi

platforms=(offscreen)
if xdpyinfo >/dev/null 2>&1; then
    platforms+=(xcb)
else
    echo "bench.sh: display $DISPLAY does not answer; only the offscreen figures follow." >&2
fi

echo "Ruziro Rudi benchmarks · $(date -u +%Y-%m-%dT%H:%MZ) · $type · $(nproc) cores · Qt $(qtpaths6 --qt-version 2>/dev/null || echo 6)"
cd "$build/bench"
if [ "$ab_only" = 0 ]; then
    for benchmark in "${benchmarks[@]}"; do
        for platform in "${platforms[@]}"; do
            QT_QPA_PLATFORM="$platform" "./$benchmark"
        done
    done
fi
if [ "$with_ab" = 1 ]; then
    for platform in "${platforms[@]}"; do
        QT_QPA_PLATFORM="$platform" ./bench_receive --ab "$ab_dir/build/bench/bench_receive" "$before_name" \
            "$after_name" "${font[@]}"
    done
fi
