#!/usr/bin/env bash
# The run command moves the operator's data out of an old build folder and nothing
# else, and clears away the build files an earlier version moved into the
# profiles. It runs on a scratch checkout whose build folder CMake really made;
# installing, building and the two programs are stand-ins.
#   tst_rundata.sh <source folder> <cmake>
set -euo pipefail
source_dir="$1"
real_cmake="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
expect_file() { [ -f "$1" ] || fail "expected file $1"; }
expect_gone() { [ ! -e "$1" ] || fail "expected no $1"; }

# The checkout: the real scripts, with a setup step that installs nothing.
mkdir -p "$scratch/repo/scripts"
cp "$source_dir"/scripts/*.sh "$scratch/repo/scripts/"
printf '#!/usr/bin/env bash\n' >"$scratch/repo/scripts/setup.sh"
repo="$scratch/repo"
build="$repo/build"
portable="$repo/portable"

# A build folder made by CMake, with a profiles subfolder as the panel's has.
mkdir -p "$scratch/project/profiles"
printf 'cmake_minimum_required(VERSION 3.16)\nproject(p NONE)\nadd_subdirectory(profiles)\n' \
    >"$scratch/project/CMakeLists.txt"
printf '# profiles library\n' >"$scratch/project/profiles/CMakeLists.txt"
"$real_cmake" -S "$scratch/project" -B "$build" -G "Unix Makefiles" >/dev/null
expect_file "$build/profiles/Makefile"

# What an earlier version left: the operator's data in the build folder ...
printf '{"profiles": []}\n' >"$build/profiles/profiles.json"
printf 'broken' >"$build/profiles/profiles.json.bad-20260101-120000"
printf '{}' >"$build/profiles/profiles.json.calib-20260102-130000-dose"
mkdir -p "$build/images"
printf 'png' >"$build/images/board.png"
printf 'jpg' >"$build/images/Part.JPG"
printf 'notes' >"$build/images/notes.txt"
# ... and the faulty move's copy of CMake's files among the profiles.
mkdir -p "$portable/profiles"
cp -r "$build/profiles/Makefile" "$build/profiles/cmake_install.cmake" "$build/profiles/CMakeFiles" \
    "$portable/profiles/"

# Stand-ins: CMake does nothing, the programs exit (the simulator waits to be stopped).
mkdir -p "$scratch/bin"
printf '#!/usr/bin/env bash\nexit 0\n' >"$scratch/bin/cmake"
printf '#!/usr/bin/env bash\nexit 0\n' >"$portable/ruziro-rudi"
printf '#!/usr/bin/env bash\nexec sleep 60\n' >"$portable/ruziro-rudi-sim"
chmod +x "$scratch/bin/cmake" "$portable/ruziro-rudi" "$portable/ruziro-rudi-sim"

run() {
    PATH="$scratch/bin:$PATH" QT_QPA_PLATFORM=offscreen bash "$repo/scripts/run.sh" \
        </dev/null >"$scratch/out" 2>"$scratch/err" || fail "run.sh exited with $?"
}

run
for name in profiles.json profiles.json.bad-20260101-120000 profiles.json.calib-20260102-130000-dose; do
    expect_file "$portable/profiles/$name"
    expect_gone "$build/profiles/$name"
done
expect_file "$portable/images/board.png"
expect_file "$portable/images/Part.JPG"
expect_gone "$portable/images/notes.txt"
expect_file "$build/images/notes.txt"
# CMake keeps its build folder; the profiles hold data only.
expect_file "$build/profiles/Makefile"
expect_file "$build/profiles/cmake_install.cmake"
expect_file "$build/profiles/CMakeFiles/CMakeDirectoryInformation.cmake"
left="$(cd "$portable/profiles" && ls -A | tr '\n' ' ')"
[ "$left" = "profiles.json profiles.json.bad-20260101-120000 profiles.json.calib-20260102-130000-dose " ] ||
    fail "portable/profiles holds: $left"
[ ! -s "$scratch/err" ] || fail "first run warned: $(cat "$scratch/err")"

# A later run has nothing to do and says nothing on stderr.
run
[ ! -s "$scratch/err" ] || fail "second run warned: $(cat "$scratch/err")"
expect_file "$build/profiles/Makefile"

# A name the portable folder already has is never replaced, and the build's copy stays.
printf 'newer' >"$build/profiles/profiles.json"
run
[ "$(cat "$portable/profiles/profiles.json")" = '{"profiles": []}' ] || fail "profiles.json was replaced"
expect_file "$build/profiles/profiles.json"
grep -q 'profiles.json' "$scratch/err" || fail "a kept file was not named on stderr"

# An operator's own file named like a build file stays.
printf 'my notes\n' >"$portable/profiles/Makefile"
run
expect_file "$portable/profiles/Makefile"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
