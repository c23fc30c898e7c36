#!/bin/sh
# Makes a contact sheet of the generated pictures (textures, masks, overlay frames, lightmaps
# and the colour-grade strip) so the art can be looked at in one image.
# Usage: tools/contact-sheet.sh [RUN_DIR] [OUTPUT.png]   (defaults: build/run, build/contact-sheet.png)
#        tools/contact-sheet.sh --list LIST OUTPUT.png [COLUMNS] [CELL]
# The second form lays out any pictures: LIST holds one "FILE LABEL" line each (the label may hold
# spaces), COLUMNS defaults to 8 and CELL, the size of each picture, to 192x192.
# Lightmaps are shown through build/tools/tarvex_exr_preview (ImageMagick reads no EXR here).
set -eu

# sheet LIST OUTPUT COLUMNS CELL: one montage of the listed pictures, each labelled under it.
sheet() {
  list=$1 out=$2 columns=$3 cell=$4
  set --
  while read -r file label; do
    # montage reads % as the start of an escape in labels.
    set -- "$@" -label "$(printf '%s' "$label" | sed 's/%/%%/g')" "$file"
  done < "$list"
  montage "$@" -tile "${columns}x" -geometry "$cell+6+14" -background '#101018' \
    -fill '#cccccc' -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 11 "$out"
}

if [ "${1:-}" = --list ]; then
  [ $# -ge 3 ] || { echo "usage: $0 --list LIST OUTPUT.png [COLUMNS] [CELL]" >&2; exit 2; }
  sheet "$2" "$3" "${4:-8}" "${5:-192x192}"
  echo "$3"
  exit 0
fi

run=${1:-build/run}
out=${2:-build/contact-sheet.png}
preview=${EXR_PREVIEW:-build/tools/tarvex_exr_preview}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Pictures with an alpha mask are shown over a grey check so the mask reads.
for f in "$run"/textures/*.jpg "$run"/textures/overlays/*.jpg; do
  base=${f%.jpg}
  name=$(basename "$base")
  case "$f" in */overlays/*) name="overlays_$name" ;; esac
  if [ -f "${base}_alpha.png" ]; then
    convert "$f" "${base}_alpha.png" -alpha off -compose CopyOpacity -composite \
      \( -size 256x256 pattern:checkerboard -fill '#444' -opaque white \) +swap \
      -resize 256x256 -gravity center -compose over -composite "$tmp/$name.png" 2>/dev/null ||
      convert "$f" -resize 256x256 "$tmp/$name.png"
  else
    convert "$f" -resize 256x256 "$tmp/$name.png"
  fi
done
for f in "$run"/textures/lightmaps/*; do
  name=$(basename "$f")
  "$preview" "$f" "$tmp/lightmap_${name%.*}.png"
done
convert "$run/textures/color_lut_one.png" -filter point -resize 256x16! "$tmp/zz_lut.png"
for f in "$tmp"/*.png; do
  name=$(basename "$f")
  printf '%s %s\n' "$f" "${name%.png}"
done > "$tmp/list"
sheet "$tmp/list" "$out" 8 192x192
echo "$out"
