#!/bin/sh
# Renders the SVG artwork into the PNG files the panel loads (decoding a PNG at start-up is
# much cheaper than rendering SVG). Run after changing an SVG; needs ImageMagick.
set -eu
cd "$(dirname "$0")"
render() { convert -background none -density 384 "$1.svg" -resize "$2x$2" "png32:$1_$2.png"; }
render options 32
render refresh 32
render fetch 32
render tray 32
render exit 24
for size in 16 22 24 32 48; do render scanner "$size"; done
