#!/bin/sh
# Renders each part's scenes from their cameras at a few times with tarvex_scene_preview and
# puts them on one sheet, to check framing and art without the show.
# Usage: tools/preview-scenes.sh [RUN_DIR] [OUTPUT.png]   (defaults: build/run, build/scene-previews.png)
set -eu
run=${1:-build/run}
out=${2:-build/scene-previews.png}
preview=${SCENE_PREVIEW:-build/tools/tarvex_scene_preview}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
n=0
render() {  # label scene camera time fov [extra...]
  label=$1 scene=$2 cam=$3 t=$4 fov=$5; shift 5
  n=$((n + 1))
  "$preview" "$run" "$scene" "$cam" "$t" "$fov" "$(printf '%s/%02d_%s.png' "$tmp" "$n" "$label")" "$@"
}
render p1_t3 scene1u.fbx Camera 3 40.71
render p1_t12 scene1u.fbx Camera 12 40.71
render p1_t21 scene1u.fbx Camera 21 40.71
i=1
for t in 3 9 13.5 16.8 21 27 33 39 45; do
  render "p2_cam$i" scene2.fbx "Camera_($i)" "$t" "$([ $i = 1 ] && echo 53 || echo 60)" scene2b.fbx
  i=$((i + 1))
done
render p3_t4 scene3.fbx Camera 4 40
render p3_t20 scene3.fbx Camera 20 40
render p4_cam1 scene4.fbx "Camera_(1)" 10 60
render p4_cam2 scene4.fbx "Camera_(2)" 25 60
i=1
for t in 2 8 14 20 26 60; do
  render "p6_cam$i" scene5.fbx "Camera_($i)" "$t" 34.71
  i=$((i + 1))
done
montage -label '%t' "$tmp"/*.png -tile 4x -geometry 400x225+4+14 -background '#101018' -fill '#cccccc' \
  -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 11 "$out"
echo "$out"
