#!/bin/sh
# Turns product_logo.svg into the three fixed logo GIFs. A GIF has one transparent
# colour and no partial alpha, so the smoothed edges are blended over the button-face
# grey the logos stand on, and only the untouched background turns transparent.
# Needs ImageMagick and rsvg-convert (librsvg2-bin).
set -e
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
logo() { # width height output
    rsvg-convert -w "$1" -h "$2" -o "$work/logo.png" product_logo.svg
    convert "$work/logo.png" \( +clone -background '#efefef' -alpha remove \) \
        \( "$work/logo.png" -alpha extract -threshold 0 \) -delete 0 \
        -alpha off -compose CopyOpacity -composite "$3"
}
logo 250 66 preview_logo.gif
logo 100 26 small_logo.gif
convert small_logo.gif -rotate -90 upright_logo.gif
