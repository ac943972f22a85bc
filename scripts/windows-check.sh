#!/usr/bin/env bash
# A syntax check of the Windows build, not a Windows build: every source of the
# panel is compiled with -fsyntax-only by Debian's MinGW-w64 cross compiler
# (x86_64-w64-mingw32-g++) against the system's Qt headers, as a Windows compiler
# would see it (_WIN32, Q_OS_WIN, no POSIX headers). Nothing is linked or run, and
# Qt's headers are Linux's, so this catches POSIX-only calls and headers, not
# every Windows fault.
#
# The sources are those of the panel's folders, with the platform variants a
# Windows build takes: where `name_none.cpp` or `name_win.cpp` stands beside
# `name.cpp`, the Windows build compiles the variant instead of `name.cpp`; a
# `*_unix.cpp` never builds on Windows. The simulator, the tests, the benchmarks,
# the fuzzers and the tools build only on Unix and are not checked.
#
#   scripts/windows-check.sh          exits non-zero naming each file that fails
#   RUZIRO_WINDOWS_CHECK_FOLDERS="app dialogs" scripts/windows-check.sh
#                                     checks only those folders
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folders=(${RUZIRO_WINDOWS_CHECK_FOLDERS:-app common device dialogs journal link profiles runs supervisor})

bash "$root/scripts/setup.sh" --windows-check
compiler=x86_64-w64-mingw32-g++
qt="$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)"

sources=()
for folder in "${folders[@]}"; do
    [ -d "$root/$folder" ] || continue
    while IFS= read -r -d '' file; do
        base="${file%.cpp}"
        case "$file" in
            *_unix.cpp) continue ;;
        esac
        if [ -e "${base}_none.cpp" ] || [ -e "${base}_win.cpp" ]; then
            continue
        fi
        sources+=("$file")
    done < <(find "$root/$folder" -maxdepth 1 -name '*.cpp' -print0 | sort -z)
done

flags=(-std=c++17 -fsyntax-only -Wall -Wextra -DUNICODE -D_UNICODE -DQT_NO_DEBUG
       -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_SERIALPORT_LIB -DQT_NETWORK_LIB
       -I"$root" -isystem "$qt")
for module in QtCore QtGui QtWidgets QtSerialPort QtNetwork; do
    flags+=(-isystem "$qt/$module")
done

failed=()
for file in "${sources[@]}"; do
    relative="${file#"$root"/}"
    if ! output="$("$compiler" "${flags[@]}" "$file" 2>&1)"; then
        echo "windows-check: $relative does not compile for Windows:" >&2
        echo "$output" | grep -E 'error|note: ' | head -n 20 >&2
        failed+=("$relative")
    elif [ -n "$output" ]; then
        echo "windows-check: $relative warns for Windows:" >&2
        echo "$output" >&2
        failed+=("$relative")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "windows-check: ${#failed[@]} of ${#sources[@]} sources fail: ${failed[*]}" >&2
    exit 1
fi
echo "windows-check: all ${#sources[@]} panel sources pass the Windows syntax check"
