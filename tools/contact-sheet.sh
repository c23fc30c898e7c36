#!/bin/sh
# Makes a contact sheet of the generated pictures (textures, masks, overlay frames, lightmaps
# and the look-up strip) so the art can be looked at in one image.
# Usage: tools/contact-sheet.sh [RUN_DIR] [OUTPUT.png]   (defaults: build/run, build/contact-sheet.png)
# Lightmaps are shown through build/tools/tarvex_exr_preview (ImageMagick reads no EXR here).
set -eu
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
montage -label '%t' "$tmp"/*.png -tile 8x -geometry 192x192+6+14 -background '#101018' \
  -fill '#cccccc' -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 11 "$out"
echo "$out"
