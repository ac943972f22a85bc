#!/bin/sh
# Puts the panel into the desktop's application menu: writes a desktop entry for
# this folder into the user's applications folder. Desktop entries need absolute
# paths, so the entry names this folder where it is now; after moving the folder,
# run this again.
#   ./install-desktop-entry.sh            write (or rewrite) the entry
#   ./install-desktop-entry.sh --remove   remove it
set -eu

here=$(cd "$(dirname "$0")" && pwd -P)
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
entry="$applications/ruziro-rudi.desktop"

case "${1:-}" in
"") ;;
--remove)
    rm -f "$entry"
    echo "Ярлык удалён: $entry"
    exit 0
    ;;
*)
    echo "Использование: $0 [--remove]" >&2
    exit 2
    ;;
esac

# A line break in the path cannot be written into the entry's Exec line.
case "$here" in
*'
'*)
    echo "Путь к папке содержит перевод строки; ярлык не создан: переименуйте папку." >&2
    exit 1
    ;;
esac

# Values are strings, where a backslash is written doubled. Exec is also split into
# arguments: the launcher's path goes in double quotes with " ` $ \ escaped, and a
# literal % is written %% (field codes start with %); the string rule comes last.
string_value() {
    printf '%s' "$1" | sed -e 's/\\/\\\\/g'
}
exec_argument() {
    printf '"%s"' "$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g' -e 's/\\/\\\\/g')"
}

EXEC_VALUE=$(exec_argument "$here/ruziro-rudi.sh")
PATH_VALUE=$(string_value "$here")
ICON_VALUE=$(string_value "$here/ruziro-rudi.png")
export EXEC_VALUE PATH_VALUE ICON_VALUE

mkdir -p "$applications"
temporary="$entry.tmp.$$"
trap 'rm -f "$temporary"' EXIT
# Plain text replacement: the values may hold characters that sed or awk's gsub
# would read as special.
awk '
function put(line, key, value,    at, out) {
    out = ""
    while ((at = index(line, key)) > 0) {
        out = out substr(line, 1, at - 1) value
        line = substr(line, at + length(key))
    }
    return out line
}
{
    line = put($0, "@EXEC@", ENVIRON["EXEC_VALUE"])
    line = put(line, "@PATH@", ENVIRON["PATH_VALUE"])
    print put(line, "@ICON@", ENVIRON["ICON_VALUE"])
}' "$here/ruziro-rudi.desktop.in" >"$temporary"
chmod 644 "$temporary"
mv -f "$temporary" "$entry"
trap - EXIT
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$applications" >/dev/null 2>&1 || true
fi
echo "Ярлык создан: $entry"

# The entry is written correctly, but GLib-based desktops look for the launcher
# under the path as written, %% included, and then refuse the entry.
case "$here" in
*%*) echo "Внимание: в пути к папке есть знак %; некоторые рабочие столы не запустят панель по ярлыку." >&2 ;;
esac

if [ ! -w "$here/profiles" ]; then
    echo "Внимание: в папку $here/profiles нельзя писать — профили не будут сохраняться." >&2
    echo "Распакуйте панель в папку, принадлежащую вам." >&2
fi
