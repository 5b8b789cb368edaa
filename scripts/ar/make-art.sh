#!/usr/bin/env bash
# Writes the scan scene's template art under resources/ar/ with ImageMagick.
#
#   scripts/ar/make-art.sh [OUTDIR]      (default resources/ar)
#
# Every picture is white on transparent (a few carry soft alpha), so the
# scene tints each one with its template's colour: one picture serves every
# colour scheme. Pictures are drawn at twice their size and reduced, for
# smooth edges. The turning snowflake and the swaying cutlery are flipbooks
# (the interface draws no rotated pictures), one picture per step.
#
# Packages: scripts/deps/ar-art.txt. The files are committed; run this again
# only after changing a recipe below. The same recipes write the same bytes.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$here/../../resources/ar}
# Grey-and-alpha PNGs without the time stamps ImageMagick would write.
png=(-strip -define png:exclude-chunks=date,time -define png:color-type=4)
R="stroke-linecap round stroke-linejoin round "

die() {
    echo "make-art: $*" >&2
    exit 1
}

command -v convert >/dev/null || die "missing convert (Debian package imagemagick); run scripts/install-deps.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A white picture whose alpha is the given expression of rad (0 at the centre,
# 1 at the edge of a SIZE-wide square).
radial() { # NAME SIZE EXPRESSION
    local name=$1 size=$2 half
    half=$(awk "BEGIN{print ($2-1)/2}")
    convert -size "${size}x${size}" xc:black -fx "rad=hypot(i-$half,j-$half)/($size/2); $3" \
        -alpha copy -fill white -colorize 100 "${png[@]}" "$out/$name.png"
}

# --- glows and rings -----------------------------------------------------------------

glows() {
    # glow: a soft round spot, the particles of the circles and the heart.
    radial glow 128 "max(0, exp(-pow(rad/0.42,2)) - 0.02)"
    # ring: a crisp band at 0.86 of the radius with a faint halo, the circles
    # template's ripples.
    radial ring 384 "min(1, exp(-pow((rad-0.86)/0.035,2)) + 0.35*exp(-pow((rad-0.86)/0.11,2)))"
    # aura: the glow that lies under the package, a wide ring fading inwards
    # to a haze and outwards to nothing.
    radial aura 256 "min(1, 0.9*exp(-pow((rad-0.72)/0.12,2)) + 0.25*exp(-pow(rad/0.55,2)))*(rad<1)"
}

# --- shapes ----------------------------------------------------------------------------

shape() { # NAME SIZE DRAW-ARGS...: drawn on a 2 x SIZE canvas in white
    local name=$1 size=$2
    shift 2
    convert -size $((size * 2))x$((size * 2)) xc:none -fill white -stroke white "$@" \
        -resize "${size}x${size}" "${png[@]}" "$out/$name.png"
}

shapes() {
    shape star 256 -strokewidth 40 \
        -draw "${R}polygon 256,60 316,196 462,208 352,304 384,450 256,374 128,450 160,304 50,208 196,196"
    # sparkle: a four-pointed twinkle over a small glow, for the star particles.
    convert -size 256x256 xc:black -fx \
        "ax=abs(i-127.5)/128; ay=abs(j-127.5)/128; min(1, exp(-pow(ax/0.05,2))*max(0,1-ay)^2 + exp(-pow(ay/0.05,2))*max(0,1-ax)^2 + 0.6*exp(-pow(hypot(ax,ay)/0.22,2)))" \
        -alpha copy -fill white -colorize 100 -resize 128x128 "${png[@]}" "$out/sparkle.png"
    shape heart 256 -strokewidth 24 \
        -draw "${R}path 'M 256,456 C 150,380 52,300 52,190 C 52,110 112,58 180,58 C 220,58 244,80 256,108 C 268,80 292,58 332,58 C 400,58 460,110 460,190 C 460,300 362,380 256,456 Z'"
    # play: a rounded triangle, a little right of the middle so it looks centred.
    shape play 128 -strokewidth 28 -draw "${R}polygon 100,66 200,128 100,190"
}

# --- the snowflake, turning ------------------------------------------------------------------
# Six arms with two pairs of branches; ten steps of 6 degrees make a whole
# turn of its sixfold shape.

snowflake() {
    convert -size 512x512 xc:none -fill none -stroke white -strokewidth 26 \
        -draw "${R}line 256,256 256,40" \
        -draw "${R}polyline 196,108 256,160 316,108" \
        -draw "${R}polyline 212,54 256,92 300,54" \
        -strokewidth 18 -draw "${R}line 256,200 226,178" -draw "${R}line 256,200 286,178" \
        "$scratch/arm.png"
    local step angle arms a
    for step in $(seq 0 9); do
        arms=()
        for a in 0 60 120 180 240 300; do
            angle=$((a + step * 6))
            arms+=(\( "$scratch/arm.png" -virtual-pixel transparent -distort SRT "256,256 1 $angle 256,256" \) -composite)
        done
        convert -size 512x512 xc:none "${arms[@]}" \
            -fill white -stroke none -draw "circle 256,256 256,226" \
            -resize 256x256 "${png[@]}" "$out/snowflake_$(printf %02d "$step").png"
    done
}

# --- fork and spoon, swaying -----------------------------------------------------------------
# Crossed over each other; the crossing opens and closes by 7 degrees a side
# over nine steps.

cutlery() {
    convert -size 640x640 xc:none -fill none -stroke white -strokewidth 34 \
        -draw "${R}line 320,600 320,300" \
        -fill white -draw "${R}roundrectangle 280,220 360,300 24,24" \
        -fill none -strokewidth 22 \
        -draw "${R}line 284,100 284,230" -draw "${R}line 309,100 309,230" \
        -draw "${R}line 331,100 331,230" -draw "${R}line 356,100 356,230" \
        "$scratch/fork.png"
    convert -size 640x640 xc:none -fill none -stroke white -strokewidth 34 \
        -draw "${R}line 320,600 320,300" \
        -fill white -strokewidth 6 -draw "ellipse 320,180 70,104 0,360" \
        "$scratch/spoon.png"
    local step open
    for step in $(seq 0 8); do
        open=$((30 + (step - 4) * 7 / 4))
        convert -size 640x640 xc:none \
            \( "$scratch/fork.png" -virtual-pixel transparent -distort SRT "320,380 1 -$open 320,330" \) -composite \
            \( "$scratch/spoon.png" -virtual-pixel transparent -distort SRT "320,380 1 $open 320,330" \) -composite \
            -resize 320x320 "${png[@]}" "$out/cutlery_$(printf %02d "$step").png"
    done
}

mkdir -p "$out"
glows
shapes
snowflake
cutlery
