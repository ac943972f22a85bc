#!/bin/sh
# Starts the panel from its own folder. The panel keeps its profiles in profiles/
# beside its executable and looks for the operator's pictures in images/ of the
# folder it was started in; starting it from here makes both this folder's own,
# whatever folder the launcher is called from (also through a symbolic link).
here=$(dirname "$(readlink -f "$0")") || exit 1
cd "$here" || exit 1
exec ./ruziro-rudi "$@"
