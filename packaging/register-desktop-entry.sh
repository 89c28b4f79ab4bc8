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
    command -v gtk-update-icon-cache >/dev/null 2>&1 && gtk-update-icon-cache -q -t "$icons" 2>/dev/null || true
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

fail() {
    echo "register-desktop-entry.sh: $*" >&2
    exit 1
}

if [ ! -x "$here/lumadesk" ]; then
    fail "no lumadesk program beside this script"
fi
# The panel stores fetched images beside its executable, so its folder must be writable.
if [ ! -w "$here" ]; then
    echo "register-desktop-entry.sh: warning: $here is not writable; fetched images cannot be stored" >&2
fi
# A desktop entry is UTF-8 text of one line per key: a folder name outside that cannot be named.
newline='
'
case $here in
*"$newline"*) fail "the folder's name holds a line break, which a desktop entry cannot carry" ;;
esac
if ! printf '%s' "$here" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
    fail "the folder's name is not UTF-8, which a desktop entry needs"
fi

# Exec names the program as one quoted argument: inside the quotes ", `, $ and \ take a
# backslash; then every backslash is doubled, as in any string value, and % is doubled so that
# it is no field code. Path is a plain string value: only the backslash is doubled.
exec_value=$(printf '%s' "$here/lumadesk" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
case $here in
*%*) echo "register-desktop-entry.sh: warning: GLib (GNOME and others) looks for the program under its" \
         "path with % doubled before it reads the entry, so those desktops do not list it" >&2 ;;
esac
path_value=$(printf '%s' "$here" | sed -e 's/\\/\\\\/g')

mkdir -p "$data/applications"
# The entry is written aside and renamed into place last; a failure leaves nothing behind.
draft=$(mktemp "$data/applications/.lumadesk.desktop.XXXXXX")
trap 'rm -f "$draft"' EXIT
while IFS= read -r line; do
    case $line in
    Exec=*) printf 'Exec="%s"\n' "$exec_value" ;;
    *) printf '%s\n' "$line" ;;
    esac
done < "$here/share/lumadesk.desktop" > "$draft"
printf 'Path=%s\n' "$path_value" >> "$draft"
chmod 644 "$draft"

for icon in "$here"/share/icons/hicolor/*/apps/lumadesk.*; do
    [ -e "$icon" ] || continue
    size_dir=$(basename "$(dirname "$(dirname "$icon")")")
    mkdir -p "$icons/$size_dir/apps"
    cp "$icon" "$icons/$size_dir/apps/"
done
mv "$draft" "$entry"
refresh_caches
echo "Registered $here/lumadesk as \"Pannello di ORVEX Lumadesk\" ($entry)"
