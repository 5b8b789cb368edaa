#!/usr/bin/env bash
# Writes the block-stacking minigame's media under resources/minigame/ with
# Debian tools only: sox for the sounds, python3 for the block skins and
# ImageMagick for the thumbnails, the interface sprites and the effect ring.
#
#   scripts/minigame/make-media.sh [OUTDIR]      (default resources/minigame)
#
# Packages: scripts/deps/minigame-media.txt. The files are committed; run this
# again only after changing a recipe below. Pictures come out the same on
# every run (the skins are seeded, the sprites are drawn); the MP3 encoder may
# differ by a few bytes between versions of lame (sox runs in its repeatable
# mode, so its noise is the same every time).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$here/../../resources/minigame}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
# RGBA PNGs without the time stamps ImageMagick would write, so a run with the
# same recipes writes the same bytes.
png=(-strip -define png:exclude-chunks=date,time -define png:color-type=6)

die() {
    echo "make-media: $*" >&2
    exit 1
}

check_tools() {
    local missing=()
    command -v sox >/dev/null || missing+=("sox (Debian package sox)")
    sox -h 2>/dev/null | grep -q 'mp3' || missing+=("sox's MP3 writer (Debian package libsox-fmt-mp3)")
    command -v convert >/dev/null || missing+=("convert (Debian package imagemagick)")
    command -v python3 >/dev/null || missing+=("python3 (Debian package python3)")
    [[ -r $font ]] || missing+=("$font (Debian package fonts-dejavu-core)")
    if ((${#missing[@]})); then
        printf 'make-media: missing %s\n' "${missing[@]}" >&2
        die "install them with: scripts/install-deps.sh"
    fi
}

# --- sounds --------------------------------------------------------------------
# Mono, 44.1 kHz, MP3 (the engine decodes MP3 through mpg123). Each is built as
# float WAV parts in a scratch folder, mixed, normalised and encoded once.

sounds() {
    local dir=$out/sounds scratch
    mkdir -p "$dir"
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' RETURN
    local rate=(-r 44100 -c 1 -b 32 -e floating-point)

    # perfect: a bright rising chime, three bell partials per note on C6, E6,
    # G6 and C7, 70 ms apart, each dying away quickly, with a little room.
    local i=0 note delay
    for note in 1046.5 1318.5 1568 2093; do
        delay=$(awk "BEGIN{print $i*0.07}")
        sox -R -n "${rate[@]}" "$scratch/chime$i.wav" \
            synth 0.55 sine "$note" sine "$(awk "BEGIN{print $note*2.76}")" sine "$(awk "BEGIN{print $note*5.4}")" \
            remix 1v0.7,2v0.2,3v0.06 fade l 0.004 0.55 0.53 pad "$delay" 0
        i=$((i + 1))
    done
    sox -R -m "$scratch"/chime?.wav "$scratch/perfect.wav" reverb 30 50 60 gain -n -3
    sox -R "$scratch/perfect.wav" -C 128 "$dir/perfect.mp3" fade 0 -0 0.15

    # split: a short wooden chop, a knock of two damped wood modes over a
    # falling low thump and a click of band-passed noise.
    sox -R -n "${rate[@]}" "$scratch/knock.wav" synth 0.12 sine 820 sine 1390 remix 1v0.6,2v0.35 fade l 0.001 0.12 0.115
    sox -R -n "${rate[@]}" "$scratch/thump.wav" synth 0.2 sine 170-55 fade l 0.002 0.2 0.19 gain -2
    sox -R -n "${rate[@]}" "$scratch/click.wav" synth 0.03 brownnoise band 2400 1200 fade l 0 0.03 0.029 gain 6
    sox -R -m "$scratch/knock.wav" "$scratch/thump.wav" "$scratch/click.wav" "$scratch/split.wav" gain -n -2
    sox -R "$scratch/split.wav" -C 128 "$dir/split.mp3"

    # UI: a soft click, a 35 ms tick well under the others.
    sox -R -n "${rate[@]}" "$scratch/tick.wav" synth 0.035 sine 1650 sine 3300 remix 1v0.8,2v0.15 fade l 0.001 0.035 0.033
    sox -R -n "${rate[@]}" "$scratch/tock.wav" synth 0.035 pinknoise lowpass 3000 fade l 0 0.035 0.034 gain -14
    sox -R -m "$scratch/tick.wav" "$scratch/tock.wav" "$scratch/ui.wav" gain -n -9
    sox -R "$scratch/ui.wav" -C 128 "$dir/UI.mp3"
}

# --- skins and thumbnails ---------------------------------------------------------

skins() {
    python3 "$here/skins.py" "$out/skins"
    mkdir -p "$out/thumbnails"
    local skin name
    for skin in "$out"/skins/*.png; do
        name=$(basename "$skin" .png)
        # The whole tile at half size, on a rounded square (radius 40 of 256).
        convert "$skin" -resize 256x256 \
            \( -size 256x256 xc:none -fill white -draw "roundrectangle 0,0 255,255 40,40" \) \
            -alpha off -compose CopyOpacity -composite "${png[@]}" "$out/thumbnails/$name.png"
    done
}

# --- interface sprites ------------------------------------------------------------
# Drawn at 512 x 512 and reduced to 128 x 128 for smooth edges. Glyphs are white
# on transparent, so the scene tints them (Image.color) to the theme's colours;
# the coin, the star and the selection frame carry their own colours.

# Every stroke ends and turns round.
R="stroke-linecap round stroke-linejoin round "

glyph() { # NAME DRAW-ARGS...: a white glyph
    local name=$1
    shift
    convert -size 512x512 xc:none -fill white -stroke white "$@" \
        -resize 128x128 "${png[@]}" "$out/ui/$name.png"
}

# A round button of the screens' bottom bar whose picture the code swaps (the
# sound and AR toggles): the glyph in the theme's primary on a white disc with
# the card shadow, 192 x 192 for a 150-unit button.
button() { # NAME: turns ui/NAME.png (a white glyph) into ui/NAME_button.png
    local name=$1
    convert -size 768x768 xc:none \
        \( -size 768x768 xc:none -fill "#0b0e1a40" -draw "circle 384,400 384,70" -blur 0x18 \) -composite \
        -fill white -draw "circle 384,380 384,64" \
        \( "$out/ui/$name.png" -resize 400x400 -fill "#3d4bd8" -colorize 100 \) -gravity center -geometry +0-4 -composite \
        -resize 192x192 "${png[@]}" "$out/ui/${name}_button.png"
}

speaker=( -strokewidth 16
    -draw "${R}polygon 96,196 176,196 276,100 276,412 176,316 96,316")

sprites() {
    mkdir -p "$out/ui"
    local round=(-strokewidth 44)

    glyph play -strokewidth 48 -draw "${R}polygon 180,128 400,256 180,384"
    glyph sound_on "${speaker[@]}" -fill none "${round[@]}" -strokewidth 34 \
        -draw "${R}arc 236,176 396,336 -50,50" -draw "${R}arc 196,106 466,406 -52,52"
    glyph sound_off "${speaker[@]}" -fill none "${round[@]}" -strokewidth 36 \
        -draw "${R}line 336,196 452,312" -draw "${R}line 452,196 336,312"
    # AR: a cube in corner brackets; off adds a slash.
    local cube=(-fill none "${round[@]}" -strokewidth 30
        -draw "${R}polygon 256,140 362,200 362,320 256,380 150,320 150,200"
        -draw "${R}polyline 150,200 256,260 362,200" -draw "${R}line 256,260 256,380"
        -strokewidth 34
        -draw "${R}polyline 64,150 64,64 150,64" -draw "${R}polyline 362,64 448,64 448,150"
        -draw "${R}polyline 448,362 448,448 362,448" -draw "${R}polyline 150,448 64,448 64,362")
    glyph ar_on "${cube[@]}"
    glyph ar_off "${cube[@]}" -strokewidth 40 -draw "${R}line 96,416 416,96"
    glyph home -strokewidth 28 \
        -draw "${R}polygon 256,80 448,256 400,256 400,432 300,432 300,316 212,316 212,432 112,432 112,256 64,256"
    glyph back -fill none "${round[@]}" -strokewidth 52 \
        -draw "${R}polyline 300,110 154,256 300,402" -draw "${R}line 170,256 400,256"
    glyph shop -strokewidth 24 \
        -draw "${R}polygon 104,196 408,196 392,440 120,440" \
        -fill none "${round[@]}" -strokewidth 36 -draw "${R}arc 176,80 336,300 180,360"
    glyph help -fill none -strokewidth 40 -draw "${R}circle 256,256 256,52" \
        -fill white -stroke none -font "$font" -pointsize 300 -gravity center -annotate +0+12 "?"
    glyph retry -fill none "${round[@]}" -strokewidth 48 -draw "${R}arc 96,96 416,416 20,285" \
        -fill white -stroke white -strokewidth 12 \
        -draw "${R}polygon 378,132 318,30 270,170"
    local toggle
    for toggle in sound_on sound_off ar_on ar_off; do
        button "$toggle"
    done
    # The lock sits on a dark disc, so it reads on any thumbnail.
    convert -size 512x512 xc:none -fill "#1c2233c8" -draw "${R}circle 256,256 256,16" \
        -fill none -stroke white -strokewidth 40 -draw "${R}arc 166,96 346,316 180,360" \
        -draw "${R}line 166,206 166,240" -draw "${R}line 346,206 346,240" \
        -fill white -stroke none -draw "${R}roundrectangle 128,232 384,420 36,36" \
        -fill "#1c2233" -draw "${R}circle 256,306 256,334" -draw "${R}rectangle 244,316 268,376" \
        -resize 128x128 "${png[@]}" "$out/ui/lock.png"
    # star: the theme's accent with a lighter face.
    convert -size 512x512 xc:none -fill "#f2a93b" -stroke "#f2a93b" -strokewidth 36 \
        -draw "${R}polygon 256,56 315,190 460,204 350,300 382,444 256,370 130,444 162,300 52,204 197,190" \
        -fill "#ffd27a" -stroke none \
        -draw "${R}polygon 256,122 296,214 394,224 320,288 342,386 256,336 170,386 192,288 118,224 216,214" \
        -resize 128x128 "${png[@]}" "$out/ui/star.png"
    # coin: gold disc, darker rim, an embossed star and a highlight.
    convert -size 512x512 xc:none -fill "#c98216" -draw "${R}circle 256,256 256,24" \
        -fill "#f2a93b" -draw "${R}circle 256,248 256,40" \
        -fill none -stroke "#ffd27a" -strokewidth 14 -draw "${R}circle 256,248 256,88" \
        -fill "#ffe2a0" -stroke none \
        -draw "${R}polygon 256,132 290,212 376,218 310,274 330,358 256,314 182,358 202,274 136,218 222,212" \
        -fill none -stroke "#fff3d6" -strokewidth 18 -draw "${R}arc 84,76 428,420 200,250" \
        -resize 128x128 "${png[@]}" "$out/ui/coin.png"
    # selected: the shop item's frame in the theme's primary with a check badge.
    convert -size 512x512 xc:none -fill none -stroke "#3d4bd8" -strokewidth 28 \
        -draw "${R}roundrectangle 14,14 497,497 80,80" \
        -fill "#3d4bd8" -stroke white -strokewidth 12 -draw "${R}circle 420,92 420,20" \
        -fill none -stroke white -strokewidth 22 \
        -draw "${R}polyline 382,92 408,120 458,66" \
        -resize 256x256 "${png[@]}" "$out/ui/selected.png"
}

# --- the perfect-placement ring ------------------------------------------------------
# White, its alpha a soft band round 0.78 of the radius with a faint glow inside;
# the effect's material tints and fades it.

ring() {
    mkdir -p "$out/fx"
    convert -size 256x256 xc:black -fx \
        "rad=hypot(i-127.5,j-127.5)/128; min(1, exp(-pow((rad-0.78)/0.07,2)) + 0.18*exp(-pow((rad-0.6)/0.2,2))*(rad<0.78))" \
        -alpha copy -fill white -colorize 100 "${png[@]}" "$out/fx/ring.png"
}

check_tools
mkdir -p "$out"
case ${MEDIA:-all} in
sounds) sounds ;;
skins) skins ;;
sprites) sprites ;;
ring) ring ;;
all) sounds && skins && sprites && ring ;;
*) die "MEDIA is one of sounds, skins, sprites, ring, all" ;;
esac
