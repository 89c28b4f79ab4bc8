#!/bin/sh
# Starts the packaged Lumadesk panel from a folder of the user's own.
#
# The panel stores the images it fetches beside its executable, and the folder of the packaged
# one (/usr/lib/lumadesk) is not writable. So every user gets a copy of the panel in
# ~/Lumadesk (or $LUMADESK_FOLDER), made on the first start and renewed after the package is
# upgraded, and the panel runs from there; the fetched images land in that folder. A link
# would not do: the panel finds its folder through the executable's real path.
set -eu

packaged=$(dirname "$(readlink -f "$0")")/../lib/lumadesk/lumadesk
folder=${LUMADESK_FOLDER:-$HOME/Lumadesk}
copy=$folder/lumadesk
# Marks the folder's panel as a copy of the packaged one, so that an upgrade may replace it.
marker=$folder/.lumadesk-packaged

if [ ! -x "$packaged" ]; then
    echo "lumadesk: the packaged panel $packaged is missing" >&2
    exit 1
fi
if [ -e "$copy" ] && [ ! -e "$marker" ] && ! cmp -s "$packaged" "$copy"; then
    echo "lumadesk: $copy is not a copy of the packaged panel (a folder installed by hand?);" \
         "start it directly, or set LUMADESK_FOLDER to another folder" >&2
    exit 1
fi
if ! cmp -s "$packaged" "$copy" 2>/dev/null; then
    mkdir -p "$folder"
    trap 'rm -f "$copy.new"' EXIT
    # Copied under a temporary name and renamed, so a panel that is running keeps its file.
    cp "$packaged" "$copy.new"
    chmod 755 "$copy.new"
    mv -f "$copy.new" "$copy"
    : > "$marker"
fi
exec "$copy" "$@"
