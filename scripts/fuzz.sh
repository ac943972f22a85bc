#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer on) and runs each one in turn for a bounded time, starting from a
# copy of its seed corpus: the committed corpus in fuzz/corpus is never written to.
#
#   scripts/fuzz.sh [seconds per target] [build folder]     (defaults: 60, build-fuzz)
#
# Environment:
#   RUZIRO_FUZZ_TARGETS  the targets to run, separated by spaces (default: all)
#   RUZIRO_FUZZ_ARGS     more libFuzzer options; e.g. a long run by hand:
#                        RUZIRO_FUZZ_ARGS=-runs=10000000 scripts/fuzz.sh 0
#                        (0 seconds: no time bound)
#
# Exits non-zero when a target finds a crash, a leak, a slow input or a sanitizer
# report. Everything a run produced (its log, its grown corpus and the input that
# shows a failure) stays in <build folder>/fuzz-runs/<target>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${2:-$root/build-fuzz}"
read -r -a targets <<<"${RUZIRO_FUZZ_TARGETS:-fuzz_receivepath fuzz_profilestore fuzz_devicecommands}"
read -r -a extra <<<"${RUZIRO_FUZZ_ARGS:-}"

bash "$root/scripts/setup.sh" --fuzz
# Every object of the build is instrumented, the panel's libraries included: the
# fuzzer is guided by the coverage of the code under test, not of the targets.
# (the fuzz preset: clang++ with -fsanitize=fuzzer-no-link,address,undefined)
cmake -S "$root" --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

if symbolizer="$(command -v llvm-symbolizer || command -v llvm-symbolizer-14)"; then
    export ASAN_SYMBOLIZER_PATH="$symbolizer"
else
    echo "fuzz: llvm-symbolizer not found; stack traces will show addresses only" >&2
fi
# Allocation stacks are kept two frames deep (the allocation and its caller). Qt is
# built without frame pointers, so deeper stacks unwound through it hold garbage
# addresses, and every distinct garbage stack is stored for the rest of the run: up
# to a kilobyte per execution, each execution slower than the last, until a long
# run dies of it.
# Two frames still show a leak; for full allocation stacks replay the saved input
# with ASAN_OPTIONS=fast_unwind_on_malloc=0 <build folder>/fuzz/<target> <input>.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1:malloc_context_size=2"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

failed=()
for target in "${targets[@]}"; do
    run="$build/fuzz-runs/$target"
    rm -rf "$run"
    mkdir -p "$run/corpus"
    cp -R "$root/fuzz/corpus/$target/." "$run/corpus/"
    echo "fuzz: $target (${seconds} s; log in $run/log.txt)"
    # One input may take at most 25 s (a sanitized build on a loaded machine);
    # longer is reported as a hang.
    if "$build/fuzz/$target" "$run/corpus" -max_total_time="$seconds" -max_len=4096 -timeout=25 \
        -dict="$root/fuzz/$target.dict" -artifact_prefix="$run/" -print_final_stats=1 \
        "${extra[@]}" >"$run/log.txt" 2>&1; then
        grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$run/log.txt" | sed 's/^/    /'
    else
        echo "fuzz: $target FAILED; the end of its log:" >&2
        tail -n 60 "$run/log.txt" >&2
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]} (inputs kept in $build/fuzz-runs/<target>/)" >&2
    exit 1
fi
echo "fuzz: all targets passed"
