#!/usr/bin/env bash
# Earlier versions of the run command ran the panel inside the build folder, so the
# operator's profiles and pictures may still sit there. This moves them once into
# the portable folder, and clears out the build files an earlier version of this
# very step moved along with them. Nothing already in the portable folder is
# replaced; the build folder keeps everything that is CMake's.
#   scripts/olddata.sh <build folder> <portable folder>
set -euo pipefail
build="$1"
portable="$2"

# Moves the regular files given (absolute paths) into the folder $1 and says what it did.
move_into() {
    local target="$1"
    shift
    local moved=0 kept=()
    for file in "$@"; do
        [ -f "$file" ] && [ ! -L "$file" ] || continue
        mkdir -p "$target"
        if [ -e "$target/$(basename "$file")" ]; then
            kept+=("$(basename "$file")")
        else
            mv -n "$file" "$target/"
            moved=$((moved + 1))
        fi
    done
    if [ "$moved" -gt 0 ]; then
        echo "run.sh: moved $moved file(s) to $target"
    fi
    if [ "${#kept[@]}" -gt 0 ]; then
        echo "run.sh: left in place, $target already has these names: ${kept[*]}" >&2
    fi
}

# The profile file and the copies the panel keeps beside it (damaged files, calibrations).
shopt -s nullglob
move_into "$portable/profiles" "$build/profiles/profiles.json" "$build/profiles/profiles.json.bad-"* \
    "$build/profiles/profiles.json.calib-"*

# The pictures, in the forms the picture dialog lists.
shopt -s nocaseglob
move_into "$portable/images" "$build/images/"*.png "$build/images/"*.jpg "$build/images/"*.jpeg \
    "$build/images/"*.bmp "$build/images/"*.gif
shopt -u nocaseglob
rmdir "$build/images" 2>/dev/null || true

# An earlier version moved all of build/profiles, CMake's build folder of the
# profiles library, into the portable folder. Only what CMake itself wrote goes.
first_line() { head -n 1 "$1" 2>/dev/null || true; }
header='# CMAKE generated file: DO NOT EDIT!'
profiles="$portable/profiles"
removed=()
if [ -f "$profiles/Makefile" ] && [ "$(first_line "$profiles/Makefile")" = "$header" ]; then
    rm -f "$profiles/Makefile"
    removed+=(Makefile)
fi
if [ -f "$profiles/cmake_install.cmake" ] &&
    [[ "$(first_line "$profiles/cmake_install.cmake")" == "# Install script for directory: "* ]]; then
    rm -f "$profiles/cmake_install.cmake"
    removed+=(cmake_install.cmake)
fi
if [ -d "$profiles/CMakeFiles" ] && [ ! -L "$profiles/CMakeFiles" ] &&
    [ "$(first_line "$profiles/CMakeFiles/CMakeDirectoryInformation.cmake")" = "$header" ]; then
    rm -rf "$profiles/CMakeFiles"
    removed+=(CMakeFiles/)
fi
if [ "${#removed[@]}" -gt 0 ]; then
    echo "run.sh: removed build files from $profiles: ${removed[*]}"
fi
