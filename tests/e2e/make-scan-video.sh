#!/usr/bin/env bash
# Makes the camera video the scan scripts point the app at: a photograph with
# a demo product's packaging held in front of it, tilted back and drifting a little
# as in a hand, after a few seconds of the photograph alone.
#   make-scan-video.sh MEDIA_DIR PRODUCT_NUMBER OUT.mp4
# MEDIA_DIR is the demo media folder (markers/product-NN.jpg). 640 x 480,
# 30 frames per second, 14 s; the packaging comes into view at 2.5 s.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: make-scan-video.sh MEDIA_DIR PRODUCT_NUMBER OUT.mp4" >&2
  exit 2
fi
marker="$1/markers/$(printf 'product-%02d.jpg' "$2")"
out="$3"
background=/usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg
for file in "$marker" "$background"; do
  if [ ! -r "$file" ]; then
    echo "make-scan-video.sh: cannot read $file" >&2
    exit 1
  fi
done
mkdir -p "$(dirname "$out")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The photograph cut to the frame, and the packaging at 260 px, tilted back
# by about 25 degrees (its top edge narrower), with a transparent surround.
convert "$background" -resize 640x480^ -gravity center -extent 640x480 "$work/back.png"
convert "$marker" -resize 260x260 -alpha set -virtual-pixel transparent \
  -distort Perspective '0,0 22,10  259,0 237,10  259,259 259,259  0,259 0,259' \
  "$work/pack.png"
# The packaging drifts by up to 40 px as in a hand; bit-exact encoding so
# reruns give the same bytes.
ffmpeg -hide_banner -loglevel error -y \
  -loop 1 -framerate 30 -i "$work/back.png" -loop 1 -framerate 30 -i "$work/pack.png" \
  -filter_complex "[0:v]format=yuv420p[bg];\
[bg][1:v]overlay=x='(W-w)/2+40*sin(0.7*t)':y='(H-h)/2+20*cos(0.5*t)':enable='gte(t,2.5)':format=yuv420[v]" \
  -map "[v]" -t 14 -r 30 -c:v libx264 -preset veryfast -threads 1 -pix_fmt yuv420p \
  -fflags +bitexact -flags:v +bitexact "$out"
