#!/bin/sh
# Starts lumahost-demo for its systemd units with the settings of the file named by $1 (the
# system service: /etc/default/lumahost-demo). The file is read as shell, so that
# LUMAHOST_OPTIONS may quote an argument holding spaces, as in
#   LUMAHOST_OPTIONS='--scanner "airscan:e0:Ufficio 2" --mode Gray'
# (systemd's own $VARIABLE would split it at every space).
set -eu

settings=${1:?which settings file}
program=$(dirname "$(readlink -f "$0")")/../../bin/lumahost-demo
LUMAHOST_OPTIONS=
if [ -r "$settings" ]; then
    . "$settings"
fi
eval "set -- $LUMAHOST_OPTIONS"
exec "$program" --port "${LUMAHOST_PORT:-8090}" --listen "${LUMAHOST_LISTEN:-127.0.0.1}" \
    --dir "${LUMAHOST_DIR:?the scan folder}" "$@"
