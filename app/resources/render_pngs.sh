#!/bin/sh
# Renders the SVG artwork into the PNG files the panel loads (decoding a PNG at start-up is
# much cheaper than rendering SVG). Run after changing an SVG; needs ImageMagick.
set -eu
cd "$(dirname "$0")"
render() { convert -background none -density 384 "$1.svg" -resize "$2x$2" "png32:$1_$2.png"; }
# Button pictures also at twice their size, for screens scaled to 200 %: Qt picks up a
# name@2x.png beside name.png by itself.
render_2x() {
    convert -background none -density 768 "$1.svg" -resize "$(($2 * 2))x$(($2 * 2))" \
        -strip "png32:$1_$2@2x.png"
}
for picture in options:32 refresh:32 fetch:32 tray:32 exit:24 scanner:48; do
    render_2x "${picture%:*}" "${picture#*:}"
done
render options 32
render refresh 32
render fetch 32
render tray 32
render exit 24
for size in 16 22 24 32 48; do render scanner "$size"; done
