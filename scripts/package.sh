#!/usr/bin/env bash
# Builds the panel and the device simulator optimised and packs them, as one folder
# that runs wherever it is unpacked, into a .tar.gz; prints the archive's path.
#   scripts/package.sh [build folder]   (default: build-package)
# Unpack it where you can write, then start ruziro-rudi-<version>/ruziro-rudi.sh;
# install-desktop-entry.sh in that folder adds the panel to the application menu.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"

bash "$root/scripts/setup.sh"
cmake -S "$root" --preset release -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target ruziro-rudi ruziro-rudi-sim
cd "$build"
cpack -G TGZ >/dev/null
archive="$build/$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' CPackConfig.cmake).tar.gz"
if [ ! -f "$archive" ]; then
    echo "package.sh: cpack made no $archive" >&2
    exit 1
fi
echo "$archive"
