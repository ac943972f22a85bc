#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it with
# the project's .clang-format. The version is pinned (Debian 12's clang-format 14):
# another version formats some lines differently.
#   scripts/format-check.sh           lists the files that differ, with the diff
#   scripts/format-check.sh --fix     formats them in place
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" --format
format=clang-format-14
cd "$root"

mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    "$format" -i "${files[@]}"
    exit 0
fi

differing=()
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    if ! difference="$("$format" "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" -)"; then
        echo "$difference"
        differing+=("$file")
    fi
done
if [ ${#differing[@]} -gt 0 ]; then
    echo "format-check: ${#differing[@]} file(s) differ from clang-format 14's layout: ${differing[*]}" >&2
    echo "format-check: bash scripts/format-check.sh --fix formats them" >&2
    exit 1
fi
echo "format-check: ${#files[@]} files as clang-format 14 lays them out"
