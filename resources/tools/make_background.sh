#!/bin/sh
# Renders the canvas backdrop (images/background.jpg): a dark blue-black studio scene
# with soft out-of-focus light, drawn from fixed shapes and seeded noise only, so the
# same ImageMagick version always writes the same bytes.
# Usage: resources/tools/make_background.sh [output.jpg]
set -eu

out=${1:-"$(dirname "$0")/../images/background.jpg"}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

W=1440
H=900

# Base: a vertical fall from deep navy to near black.
convert -size ${W}x${H} gradient:'#0b1734-#03060f' "$tmp/base.png"

# Out-of-focus lights: a few large discs in cyan and amber, blurred far past their edges.
convert -size ${W}x${H} xc:black \
    -fill '#1b6d94' -draw 'circle 260,760 260,560' \
    -fill '#0f4a6e' -draw 'circle 640,820 640,700' \
    -fill '#7a4a16' -draw 'circle 1040,180 1040,20' \
    -fill '#5a3812' -draw 'circle 1300,340 1300,250' \
    -fill '#123a66' -draw 'circle 820,420 820,300' \
    -blur 0x90 "$tmp/lights.png"

# A faint diagonal sheen, as from a window out of shot.
convert -size ${W}x${H} xc:black \
    -fill '#1a2a4a' -draw 'polygon 300,0 620,0 1180,900 860,900' \
    -blur 0x120 "$tmp/sheen.png"

# Fine grain so the dark gradient does not band once scaled.
convert -size ${W}x${H} xc:gray50 -seed 1907 +noise Gaussian \
    -colorspace Gray -evaluate multiply 0.5 "$tmp/grain.png"

convert "$tmp/base.png" \
    "$tmp/lights.png" -compose screen -composite \
    "$tmp/sheen.png" -compose screen -composite \
    "$tmp/grain.png" -compose softlight -composite \
    -strip -interlace none -sampling-factor 4:2:0 -quality 62 \
    "$out"

echo "wrote $out ($(wc -c < "$out") bytes)"
