#!/usr/bin/env bash
# Compares two folders of test pictures (the PNGs the GUI tests write into the build tree):
# per picture the mean difference per channel in levels of 255 and the largest mean
# difference of any 16 x 16 pixel region. Flags pictures over 2 (mean) or 8 (region), and
# pictures whose sizes differ or that exist on one side only. Not a test: it prints figures.
#
# usage: compare_pictures.sh BEFORE_FOLDER AFTER_FOLDER
set -uo pipefail
before="$1"
after="$2"
command -v convert > /dev/null || { echo "missing ImageMagick (convert)"; exit 1; }

flagged=0
while IFS= read -r -d '' file; do
    name="${file#"$before"/}"
    other="$after/$name"
    if [ ! -f "$other" ]; then
        echo "only before: $name"
        continue
    fi
    size_a="$(identify -format '%wx%h' "$file")"
    size_b="$(identify -format '%wx%h' "$other")"
    if [ "$size_a" != "$size_b" ]; then
        echo "SIZE $size_a -> $size_b: $name"
        flagged=$((flagged + 1))
        continue
    fi
    read -r mean region < <(convert "$file" "$other" -alpha off -compose difference -composite \
        \( +clone -format '%[fx:255*max(mean.r,max(mean.g,mean.b))] ' -write info: +delete \) \
        -scale 6.25% -format '%[fx:255*max(maxima.r,max(maxima.g,maxima.b))]\n' info:)
    verdict="ok"
    if awk -v m="$mean" -v r="$region" 'BEGIN { exit !(m >= 2 || r > 8) }'; then
        verdict="OVER"
        flagged=$((flagged + 1))
    fi
    printf '%-5s mean %6.3f  region %7.3f  %s\n' "$verdict" "$mean" "$region" "$name"
done < <(find "$before" -name '*.png' -print0 | sort -z)

while IFS= read -r -d '' file; do
    name="${file#"$after"/}"
    [ -f "$before/$name" ] || echo "only after: $name"
done < <(find "$after" -name '*.png' -print0 | sort -z)

echo "$flagged picture(s) over the limits"
