#!/bin/sh
# Starts the packaged Lumadesk panel from a folder of the user's own.
#
# The panel stores the images it fetches beside its executable, and the folder of the packaged
# one (/usr/lib/lumadesk) is not writable. So every user gets a copy of the panel in
# ~/Lumadesk (or $LUMADESK_FOLDER), made on the first start and renewed after the package is
# upgraded, and the panel runs from there; the fetched images land in that folder. A link
# would not do: the panel finds its folder through the executable's real path.
#
# The panel runs whatever lies in that folder, so the folder must be the user's own: an
# absolute path whose last component is no link, owned by the user and writable by nobody
# else. Anything else is refused; from a menu, where standard error goes nowhere, the refusal
# also comes as a desktop notification.
set -eu

packaged=$(dirname "$(readlink -f "$0")")/../lib/lumadesk/lumadesk
folder=${LUMADESK_FOLDER:-$HOME/Lumadesk}
copy=$folder/lumadesk
# Marks the folder's panel as a copy of the packaged one, so that an upgrade may replace it.
marker=$folder/.lumadesk-packaged

refuse() {
    echo "lumadesk: $*" >&2
    if [ ! -t 2 ] && command -v notify-send >/dev/null 2>&1; then
        notify-send --app-name=Lumadesk --urgency=critical --icon=lumadesk \
            "Lumadesk non si avvia" "$*" >/dev/null 2>&1 || true
    fi
    exit 1
}

# Owner, permission bits and type, without following a link at the last component.
describe() {
    stat -c '%u %a %F' -- "$1"
}

check_folder() {
    if [ -L "$folder" ]; then
        refuse "$folder is a link; set LUMADESK_FOLDER to a folder of your own"
    fi
    set -- $(describe "$folder")
    if [ "$1" != "$(id -u)" ] || [ "$3" != "directory" ]; then
        refuse "$folder is not a folder of your own; set LUMADESK_FOLDER to one"
    fi
    # Group or others may write: they could swap the panel or plant files it reads at start.
    if [ $((0$2 & 022)) -ne 0 ]; then
        refuse "$folder may be written by other users (mode $2); run \"chmod go-w '$folder'\" or set LUMADESK_FOLDER to another folder"
    fi
}

case $folder in
/*) ;;
*) refuse "LUMADESK_FOLDER must be an absolute path, not '$folder'" ;;
esac
if [ ! -x "$packaged" ]; then
    refuse "the packaged panel $packaged is missing"
fi
if [ ! -e "$folder" ] && [ ! -L "$folder" ]; then
    # The parents are the user's business; the folder itself is made private.
    mkdir -p -- "$(dirname -- "$folder")"
    mkdir -m 700 -- "$folder" 2>/dev/null || [ -d "$folder" ]
fi
check_folder

# First starts and upgrades take turns: the lock is on the folder itself, so nothing is
# created for it.
exec 9<"$folder"
flock 9
check_folder
if [ -e "$copy" ] && [ ! -e "$marker" ] && ! cmp -s "$packaged" "$copy"; then
    refuse "$copy is not a copy of the packaged panel (a folder installed by hand?); start it directly, or set LUMADESK_FOLDER to another folder"
fi
if ! cmp -s "$packaged" "$copy" 2>/dev/null; then
    # Copied under a fresh name that mktemp creates exclusively (no link can stand there) and
    # renamed over the panel, so a panel that is running keeps its file.
    temporary=$(mktemp -- "$folder/.lumadesk.XXXXXX")
    trap 'rm -f -- "$temporary"' EXIT
    cat -- "$packaged" >"$temporary"
    chmod 755 -- "$temporary"
    mv -f -- "$temporary" "$copy"
    # The marker is made the same way: an existing name is replaced, never written through.
    temporary=$(mktemp -- "$folder/.lumadesk.XXXXXX")
    mv -f -- "$temporary" "$marker"
    trap - EXIT
fi
exec 9<&-
exec "$copy" "$@"
