#!/bin/sh
# Makes a scanned-looking A4 page at 300 dpi (2480 x 3508): paper tone with noise, a
# photo-like block, text lines and a coloured stamp; then the same page in greyscale. The noise
# differs from one build to the next; the benchmark compares both decoders on the same file.
set -e
colour=$1
grey=$2
"${CONVERT:-convert}" -size 2480x3508 xc:'#f3efe6' -attenuate 0.4 +noise Gaussian \
    \( -size 1600x900 plasma:'#4a7bb0'-'#e0b070' -blur 0x2 \) -geometry +440+400 -composite \
    -fill '#202020' \
    -draw "rectangle 300,1500 2180,1530" -draw "rectangle 300,1600 2000,1630" \
    -draw "rectangle 300,1700 2100,1730" -draw "rectangle 300,1800 1900,1830" \
    -draw "rectangle 300,1900 2150,1930" -draw "rectangle 300,2000 1700,2030" \
    -fill none -stroke '#c03030' -strokewidth 12 -draw "circle 1900,3000 1900,2750" \
    -quality 90 -sampling-factor 2x2 "$colour"
"${CONVERT:-convert}" "$colour" -colorspace Gray -type Grayscale -quality 90 "$grey"
