#!/usr/bin/env bash
# Draws the launcher's banner (382 x 120) and the program's icon (128 x 128) with ImageMagick.
# The PNGs are committed; run this again only to change the pictures.
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

convert -size 382x120 gradient:'#0b1630'-'#3a1a4a' \
  -fill none -stroke '#4fd2ff' -strokewidth 2 \
  -draw 'polyline 0,112 60,100 120,108 180,70 240,82 300,44 382,56' \
  -stroke '#ff7ad9' -strokewidth 1 \
  -draw 'polyline 0,118 70,108 130,114 190,84 250,94 310,64 382,70' \
  -stroke none -fill '#eaf6ff' -font "$font" -pointsize 44 -gravity west -annotate +22-14 'TARVEX' \
  -fill '#9fb4d8' -pointsize 13 -annotate +25+24 'real-time engine' \
  -depth 8 -strip -define png:exclude-chunks=date,time PNG24:banner.png

convert -size 128x128 xc:none \
  -fill '#0b1630' -draw 'roundrectangle 4,4 123,123 22,22' \
  -fill none -stroke '#4fd2ff' -strokewidth 6 -draw 'polyline 24,92 52,56 76,76 104,34' \
  -stroke none -fill '#ff7ad9' -draw 'circle 104,34 111,34' \
  -fill '#eaf6ff' -font "$font" -pointsize 30 -gravity south -annotate +0+10 'TX' \
  -depth 8 -strip -define png:exclude-chunks=date,time PNG32:icon.png
