#!/usr/bin/env bash
# Installs what building and testing the panel needs on a Debian 12 machine.
# Does nothing when everything is already present; never asks questions.
#
#   scripts/setup.sh            build + test needs (Qt 6, CMake, compiler; fontTools and
#                               Pillow, which derive the log's emoji face; Xvfb and Xlib,
#                               on which a test clicks and stops the panel program) and what the
#                               panel needs at run time (packaging/runtime-packages.txt:
#                               its font, the emoji font, Qt's Russian texts), which the
#                               tests measure and read
#   scripts/setup.sh --display  also Xvfb (with xvfb-run's xauth) and ImageMagick, for
#                               real-window checks
#   scripts/setup.sh --fuzz     also clang with libFuzzer
#   scripts/setup.sh --format   also clang-format 14, the version the tree is formatted with
#   scripts/setup.sh --windows-check
#                               also the MinGW-w64 cross compiler, for the syntax check
#                               of the Windows build
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
packages=(cmake g++ make pkg-config qt6-base-dev qt6-serialport-dev libgl-dev
          python3-fonttools python3-pil xvfb libx11-dev)
while read -r package; do
    case "$package" in ''|'#'*) ;; *) packages+=("$package") ;; esac
done <"$root/packaging/runtime-packages.txt"
for arg in "$@"; do
    case "$arg" in
        --display) packages+=(xvfb xauth x11-utils imagemagick) ;;
        --fuzz) packages+=(clang libclang-rt-14-dev) ;;
        --format) packages+=(clang-format-14) ;;
        --windows-check) packages+=(g++-mingw-w64-x86-64-posix) ;;
        *) echo "setup.sh: unknown option $arg" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
