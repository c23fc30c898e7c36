#!/bin/sh
# Plays the show as a viewer sees it and puts it on paper: the real program (RUN_DIR/tarvex) under
# Xvfb with OpenAL's null output, the launcher answered with Enter through xdotool, a screenshot
# of the screen every second, then one contact sheet per part with each frame's show time and
# brightness under it. Brightness is measured on luminance as ImageMagick's -colorspace Gray gives
# it (0-255): the mean, and the shares of pixels at 160 or more (washed out) and at 16 or below
# (black). OUT_DIR receives frames/ (the screenshots), frames.csv (one line a frame), summary.txt
# (the same per part), part1.png ... part6.png (the sheets) and the program's stdout.txt.
#
# Usage: tools/show-sheet.sh [RUN_DIR] [OUT_DIR]   (defaults: build/run, build/show-sheet)
# Environment:
#   SHEET_FROM, SHEET_TO  show seconds to take screenshots in (default: all of it); the program
#                         is ended after SHEET_TO, so checking part four needs 126 s, not 215 s
#   SHEET_INTERVAL        seconds between screenshots (1)
#   SHEET_DISPLAY         first X display number xvfb-run tries (99)
#   SHEET_COLUMNS         frames a row on the sheets (6)
#
# The show's clock is its music, which starts as soon as the set-ups are done; they fill log.txt
# throughout, so the last line written before it falls quiet marks show time 0. The program ends itself
# at the end of the timeline (210 s); summary.txt gives the show time it ended at as a check.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --inside ]; then
  # Runs under xvfb-run: plays the show and takes the screenshots.
  run=$2 out=$3
  from=${SHEET_FROM:-0} to=${SHEET_TO:-100000} interval=${SHEET_INTERVAL:-1}
  now() { date +%s.%N; }
  calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
  cd "$run"
  rm -f log.txt
  ALSOFT_DRIVERS=null ./tarvex > "$out/stdout.txt" 2>&1 &
  pid=$!
  # The launcher shows no title bar; its window class finds it. The key goes in a call of its own:
  # chained to the focus, xdotool would search for the dialog again after Enter had closed it.
  xdotool search --sync --onlyvisible --class Tarvex windowfocus --sync > /dev/null && xdotool key Return

  # Show time 0: the last line written to the log once the log has been quiet for two seconds.
  last="" quiet=0
  while [ "$quiet" -lt 20 ]; do
    kill -0 "$pid" 2>/dev/null || { echo "show-sheet: the program ended during its set-up" >&2; exit 1; }
    stamp=$(stat -c %.9Y log.txt 2>/dev/null || echo none)
    if [ "$stamp" = "$last" ]; then quiet=$((quiet + 1)); else quiet=0 last=$stamp; fi
    sleep 0.1
  done
  t0=$last
  echo "$t0" > "$out/start"

  : > "$out/shots"
  k=0
  while kill -0 "$pid" 2>/dev/null; do
    target=$(calc "$t0 + $from + $k * $interval")
    wait=$(calc "$target - $(now)")
    case $wait in -*) ;; *) sleep "$wait" ;; esac
    t=$(calc "$(now) - $t0")
    if awk "BEGIN { exit !($t >= $to) }"; then
      kill "$pid" 2>/dev/null || true
      break
    fi
    # Uncompressed here, so the screenshot keeps to its time; packed into PNG afterwards.
    file=$(printf 'frames/t%07.2f.ppm' "$t")
    if import -window root "$out/$file" 2>/dev/null; then
      echo "$file $t" >> "$out/shots"
    fi
    # A slow screenshot skips the times it missed rather than running behind.
    k=$(awk "BEGIN { k = int(($t - $from) / $interval) + 1; print (k > $k + 1 ? k : $k + 1) }")
  done
  # Noticed within one interval of the program's end (or of ending it after SHEET_TO).
  calc "$(now) - $t0" > "$out/end"
  wait "$pid" 2>/dev/null || true
  exit 0
fi

run=$(cd "${1:-build/run}" && pwd)
out=${2:-build/show-sheet}
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$out/frames" "$out"/part*.png
mkdir -p "$out/frames"
xvfb-run -n "${SHEET_DISPLAY:-99}" -a -s "-screen 0 1280x720x24" "$0" --inside "$run" "$out"

# The "Part" track's keys (row, value) from its file: a count, then per key a 32-bit row, a
# 32-bit float and a type byte, little-endian.
od -A n -v -t u1 -w1 "$run/sync/sync_Part.track" | awk '
  { b[NR - 1] = $1 }
  function u32(o) { return b[o] + 256 * (b[o + 1] + 256 * (b[o + 2] + 256 * b[o + 3])) }
  function f32(o,   bits, e, m) {
    bits = u32(o); e = int(bits / 8388608) % 256; m = bits % 8388608
    return (bits >= 2147483648 ? -1 : 1) * (e == 0 ? m / 8388608 * 2 ^ -126 : (1 + m / 8388608) * 2 ^ (e - 127))
  }
  END { n = u32(0); for (i = 0; i < n; ++i) print u32(4 + 9 * i), f32(8 + 9 * i) }' > "$out/part-keys"

while read -r file t; do
  convert "$out/$file" "$out/${file%.ppm}.png" && rm "$out/$file"
done < "$out/shots"
sed -i 's/\.ppm /.png /' "$out/shots"

# Per frame: its part (the track is read at the frame's row, 64/3 rows a second) and brightness.
echo "time,part,mean_luminance,share_160_up,share_16_down,file" > "$out/frames.csv"
while read -r file t; do
  part=$(awk -v row="$(awk "BEGIN { print $t * 64 / 3 }")" '$1 <= row { p = $2 } END { print p + 0 }' "$out/part-keys")
  convert "$out/$file" -colorspace Gray -depth 8 -format %c histogram:info:- | awk -v t="$t" -v p="$part" -v f="$file" '
    { n = $1 + 0; v = $2; sub(/^\(/, "", v); v += 0
      all += n; sum += n * v; if (v >= 160) hi += n; if (v <= 16) lo += n }
    END { printf "%.2f,%d,%.1f,%.2f,%.2f,%s\n", t, p, sum / all, 100 * hi / all, 100 * lo / all, f }'
done < "$out/shots" >> "$out/frames.csv"

{
  echo "show started (log quiet) at $(cat "$out/start") s since the epoch; the program ended by show time $(cat "$out/end") s"
  echo "part frames mean_luminance share_160_up(mean,max) share_16_down(mean,max)  (shares in % of pixels)"
  awk -F, 'NR > 1 { n[$2]++; l[$2] += $3; h[$2] += $4; d[$2] += $5
                    if ($4 > hm[$2]) hm[$2] = $4; if ($5 > dm[$2]) dm[$2] = $5 }
           END { for (p = 1; p <= 7; ++p) if (n[p])
                   printf "%d %d %.1f %.2f %.2f %.2f %.2f\n", p, n[p], l[p] / n[p], h[p] / n[p], hm[p], d[p] / n[p], dm[p] }' "$out/frames.csv"
} > "$out/summary.txt"

for p in 1 2 3 4 5 6; do
  awk -F, -v p="$p" -v dir="$out" 'NR > 1 && $2 == p {
      printf "%s/%s %.1f s  L %.0f  >=160 %.1f%%  <=16 %.1f%%\n", dir, $6, $1, $3, $4, $5 }' \
    "$out/frames.csv" > "$out/list$p"
  if [ -s "$out/list$p" ]; then
    "$here/contact-sheet.sh" --list "$out/list$p" "$out/part$p.png" "${SHEET_COLUMNS:-6}" 320x180 > /dev/null
  fi
  rm -f "$out/list$p"
done
cat "$out/summary.txt"
echo "$out"
