#!/bin/sh
# Registers the panel that sits in this folder with the desktop of the user who runs it: a
# desktop entry and the icons go into the user's own data folder, so no administrator is needed.
#   ./register-desktop-entry.sh            register (again, after moving the folder)
#   ./register-desktop-entry.sh --remove   take the entry and the icons away
set -eu

here=$(cd "$(dirname "$0")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
entry="$data/applications/lumadesk.desktop"
icons="$data/icons/hicolor"

refresh_caches() {
    command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$data/applications" || true
    command -v gtk-update-icon-cache >/dev/null 2>&1 && gtk-update-icon-cache -q -t "$icons" || true
}

if [ "${1:-}" = "--remove" ]; then
    rm -f "$entry"
    for icon in "$here"/share/icons/hicolor/*/apps/lumadesk.*; do
        size_dir=$(basename "$(dirname "$(dirname "$icon")")")
        rm -f "$icons/$size_dir/apps/$(basename "$icon")"
    done
    refresh_caches
    echo "Removed the desktop entry of $here/lumadesk"
    exit 0
fi

if [ ! -x "$here/lumadesk" ]; then
    echo "register-desktop-entry.sh: no lumadesk program beside this script" >&2
    exit 1
fi
# The panel stores fetched images beside its executable, so its folder must be writable.
if [ ! -w "$here" ]; then
    echo "register-desktop-entry.sh: warning: $here is not writable; fetched images cannot be stored" >&2
fi

mkdir -p "$data/applications"
for icon in "$here"/share/icons/hicolor/*/apps/lumadesk.*; do
    size_dir=$(basename "$(dirname "$(dirname "$icon")")")
    mkdir -p "$icons/$size_dir/apps"
    cp "$icon" "$icons/$size_dir/apps/"
done

# Exec and Path name this folder, quoted as the desktop entry format asks.
quoted=$(printf '%s' "$here/lumadesk" | sed 's/["`$\\]/\\&/g')
sed -e "s|^Exec=.*|Exec=\"$quoted\"|" "$here/share/lumadesk.desktop" > "$entry.tmp"
printf 'Path=%s\n' "$here" >> "$entry.tmp"
mv "$entry.tmp" "$entry"
refresh_caches
echo "Registered $here/lumadesk as \"Pannello di ORVEX Lumadesk\" ($entry)"
