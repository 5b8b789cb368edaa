#!/usr/bin/env bash
# Writes every picture, video and sound that the demo catalogue names into
# OUTDIR, with Debian tools only (ImageMagick, ffmpeg, jq, DejaVu fonts).
#
#   generate-media.sh [--markers-only] [--marker-size N] OUTDIR [CATALOGUE]
#
# --markers-only makes only the products' marker pictures; --marker-size N
# makes them N x N (64 to 1024) instead of 1024 x 1024, much faster: the
# recognition benchmark's thousands of distractor markers use both.
#
# The output is deterministic: each file's random choices are seeded from its
# name, and the encoders run bit-exact. OUTDIR/.media-manifest keeps digests
# of each file's recipe and content, so a repeated run only rebuilds what
# changed or was damaged.
# Environment: BRINDLE_JOBS (parallel jobs, default nproc), BRINDLE_FONT_DIR.
set -euo pipefail

usage() {
    echo "usage: $(basename "$0") [--markers-only] [--marker-size N] OUTDIR [CATALOGUE]" >&2
    exit 2
}
markers_only=0
marker_size=1024
while [[ $# -gt 0 && $1 == --* ]]; do
    case $1 in
    --markers-only) markers_only=1 ;;
    --marker-size)
        [[ $# -ge 2 && $2 =~ ^[0-9]{2,4}$ ]] && ((10#$2 >= 64 && 10#$2 <= 1024)) || usage
        marker_size=$((10#$2))
        shift
        ;;
    *) usage ;;
    esac
    shift
done
[[ $# -ge 1 && $# -le 2 ]] || usage

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$1
catalogue=${2:-$here/catalogue.json}
jobs=${BRINDLE_JOBS:-$(nproc)}
font_dir=${BRINDLE_FONT_DIR:-/usr/share/fonts/truetype/dejavu}
font_bold=$font_dir/DejaVuSans-Bold.ttf
font_regular=$font_dir/DejaVuSans.ttf
font_serif=$font_dir/DejaVuSerif-Bold.ttf
font_mono=$font_dir/DejaVuSansMono-Bold.ttf

die() {
    echo "generate-media: $*" >&2
    exit 1
}

check_tools() {
    local missing=()
    command -v convert >/dev/null || missing+=("convert (Debian package imagemagick)")
    command -v ffmpeg >/dev/null || missing+=("ffmpeg (Debian package ffmpeg)")
    command -v jq >/dev/null || missing+=("jq (Debian package jq)")
    command -v sha256sum >/dev/null || missing+=("sha256sum (Debian package coreutils)")
    local f
    for f in "$font_bold" "$font_regular" "$font_serif" "$font_mono"; do
        [[ -r $f ]] || missing+=("$f (Debian package fonts-dejavu-core)")
    done
    if command -v ffmpeg >/dev/null; then
        local encoders
        encoders=$(ffmpeg -hide_banner -encoders 2>/dev/null)
        grep -q ' libx264 ' <<<"$encoders" || missing+=("ffmpeg's libx264 encoder")
        grep -q ' libmp3lame ' <<<"$encoders" || missing+=("ffmpeg's libmp3lame encoder")
    fi
    if ((${#missing[@]})); then
        printf 'generate-media: missing %s\n' "${missing[@]}" >&2
        echo "generate-media: install them with: apt-get install -y imagemagick ffmpeg jq fonts-dejavu-core" >&2
        exit 1
    fi
}

# --- deterministic random numbers -------------------------------------------
# A Park-Miller generator in shell arithmetic, so that the output does not
# depend on the shell's own $RANDOM implementation.
RNG=1
R=0
seed_from() {
    local sum
    sum=$(printf '%s' "$1" | cksum)
    RNG=$((${sum%% *} % 2147483646 + 1))
}
rnd() { # R = uniform integer in [0, $1)
    RNG=$((RNG * 48271 % 2147483647))
    R=$((RNG % $1))
}
range() { # R = uniform integer in [$1, $2]
    rnd $(($2 - $1 + 1))
    R=$((R + $1))
}
colour() { # R = a random colour "#rrggbb" with each channel in [$1, $2]
    local r g b
    range "$1" "$2"; r=$R
    range "$1" "$2"; g=$R
    range "$1" "$2"; b=$R
    printf -v R '#%02x%02x%02x' "$r" "$g" "$b"
}

# Text for -annotate: ImageMagick expands % escapes and reads a file for a
# leading @, so both are neutralised.
im_text() {
    local s=${1//\\/\\\\}
    s=${s//%/%%}
    [[ $s == @* ]] && s=" $s"
    printf '%s' "$s"
}

# Palette shared by a product's marker and cover (seeded by the product name).
palette() {
    seed_from "palette:$1"
    colour 20 120; P_DARK=$R
    colour 140 255; P_LIGHT=$R
    colour 60 230; P_ACCENT=$R
    colour 0 255; P_EXTRA=$R
}

encode_jpeg() { # convert arguments..., output last
    convert "$@"
}

# --- pictures -----------------------------------------------------------------

# Packaging picture: dense, seeded detail (shapes, a cell code, a bar code,
# text) so that every marker has many corners and none resembles another.
make_marker() {
    local file=$1 name_en=$2 name_el=$3 id=$4 info=$5 tmp=$6
    palette "$name_en"
    seed_from "$file"
    local s=1024 draw="" i x y w h c
    # Scattered quads, triangles and rings.
    for ((i = 0; i < 45; i++)); do
        colour 0 255; c=$R
        range 0 $s; x=$R; range 0 $s; y=$R; range 20 110; w=$R; range 20 110; h=$R
        rnd 3
        case $R in
        0) draw+="fill $c stroke none polygon $x,$y $((x + w)),$((y + h / 3)) $((x + w - w / 4)),$((y + h)) $((x - w / 5)),$((y + h - h / 3)) " ;;
        1) draw+="fill $c stroke none polygon $x,$y $((x + w)),$((y + h / 2)) $((x + w / 3)),$((y + h)) " ;;
        2) draw+="fill none stroke $c stroke-width $((w / 10 + 2)) circle $x,$y $((x + w / 2)),$y " ;;
        esac
    done
    # Checkered cell code in a seeded corner: many sharp, high-contrast corners.
    local cell=18 n=12 ox oy col row
    rnd 2; ox=$((R ? s - 40 - n * cell : 40))
    oy=300
    draw+="fill white stroke none rectangle $((ox - 10)),$((oy - 10)) $((ox + n * cell + 10)),$((oy + n * cell + 10)) "
    for ((row = 0; row < n; row++)); do
        for ((col = 0; col < n; col++)); do
            rnd 2
            ((R)) && draw+="fill black rectangle $((ox + col * cell)),$((oy + row * cell)) $((ox + col * cell + cell - 1)),$((oy + row * cell + cell - 1)) "
        done
    done
    # Seeded star badge.
    local points spikes cx=$((s / 2)) cy=560 r1=150 r2 a px py
    range 5 11; spikes=$R
    range 60 110; r2=$R
    points=""
    for ((i = 0; i < spikes * 2; i++)); do
        a=$((i * 3141593 / spikes)) # angle in micro-radians
        if ((i % 2)); then w=$r2; else w=$r1; fi
        px=$(awk -v a="$a" -v r="$w" -v c="$cx" 'BEGIN { printf "%d", c + r * cos(a / 1e6) }')
        py=$(awk -v a="$a" -v r="$w" -v c="$cy" 'BEGIN { printf "%d", c + r * sin(a / 1e6) }')
        points+="$px,$py "
    done
    draw+="fill $P_ACCENT stroke $P_DARK stroke-width 8 polygon $points "
    # Bar code along the bottom.
    x=120
    while ((x < s - 120)); do
        range 3 14; w=$R
        draw+="fill black stroke none rectangle $x,900 $((x + w)),990 "
        range 4 12; x=$((x + w + R))
    done
    draw+="fill white stroke none rectangle 110,880 $((s - 110)),895 "
    # Diagonal stripes across the top band.
    for ((x = -200; x < s; x += 48)); do
        draw+="fill $P_EXTRA polygon $x,0 $((x + 24)),0 $((x + 224)),200 $((x + 200)),200 "
    done
    # A nutrition-style table: ruled lines and figures, as on real packaging.
    local row_y table=()
    draw+="fill #ffffffe0 stroke black stroke-width 3 rectangle 690,600 980,780 stroke-width 1 "
    for ((row_y = 630; row_y < 780; row_y += 30)); do
        draw+="line 690,$row_y 980,$row_y "
    done
    draw+="line 860,600 860,780 stroke none "
    local labels=("per 100 g" "energy" "fat" "carbohydrate" "protein" "salt")
    for ((i = 0; i < 6; i++)); do
        range 1 999; w=$R
        table+=(-annotate +700+$((605 + i * 30)) "${labels[$i]}" -annotate +870+$((605 + i * 30)) "$((w / 10)).$((w % 10))")
    done
    local wrapped small
    wrapped=$(printf '%s' "$name_en" | fold -s -w 22)
    small=$(printf '%s' "$info" | fold -s -w 28 | head -n 7)
    # A smaller marker has its fractal made at its own size (the fractal's
    # cost grows with its area) and the layout, drawn at full size, scaled down.
    local texture=(-size ${s}x${s} -seed "$RNG" plasma:fractal) finish=()
    if ((marker_size != s)); then
        texture=(-size ${marker_size}x${marker_size} -seed "$RNG" plasma:fractal -resize ${s}x${s})
        finish=(-resize ${marker_size}x${marker_size})
    fi
    # The fractal texture is recoloured into the product's palette, so that
    # markers differ in colour as well as in layout.
    convert "${texture[@]}" -colorspace gray -colorspace sRGB -normalize \
        +level-colors "$P_DARK,$P_LIGHT" \
        -draw "$draw" \
        -fill "$P_DARK" -draw "rectangle 0,200 $s,320" \
        -font "$font_bold" -pointsize 44 -fill white -stroke black -strokewidth 2 \
        -gravity north -annotate +0+207 "$(im_text "$wrapped")" \
        -stroke none -fill '#ffffffd0' -draw "rectangle 60,800 $((s - 60)),860" \
        -font "$font_serif" -pointsize 32 -fill "$P_DARK" \
        -gravity south -annotate +0+170 "$(im_text "$name_el")" \
        -font "$font_mono" -pointsize 28 -fill black -gravity southwest \
        -annotate +120+4 "$(printf 'BRD-%04d-%06d' "$id" "$RNG")" \
        -gravity northwest -font "$font_regular" -pointsize 18 "${table[@]}" \
        -fill '#ffffffe0' -draw "rectangle 30,600 350,790" -fill black \
        -annotate +40+610 "$(im_text "$small")" \
        -gravity center -font "$font_bold" -pointsize 90 -fill white -stroke black -strokewidth 3 \
        -annotate +0+48 "$(printf '%02d' "$id")" "${finish[@]}" \
        -type TrueColor -quality 90 -sampling-factor 4:2:0 -strip "jpeg:$tmp"
}

make_cover() {
    local file=$1 name_en=$2 name_el=$3 discount=$4 tmp=$5
    palette "$name_en"
    seed_from "$file"
    local draw="" i x y r c
    for ((i = 0; i < 14; i++)); do
        colour 120 255; c=$R
        range 0 1024; x=$R; range 0 768; y=$R; range 30 160; r=$R
        draw+="fill ${c}80 stroke none circle $x,$y $((x + r)),$y "
    done
    local badge=()
    if ((discount > 0)); then
        badge=(-fill "$P_ACCENT" -stroke white -strokewidth 6 -draw "circle 880,140 880,250"
            -stroke none -fill white -font "$font_bold" -pointsize 64 -gravity northwest
            -annotate +800+105 "$(im_text "-$discount%")")
    fi
    convert -size 1024x768 "gradient:$P_LIGHT-$P_DARK" -draw "$draw" \
        -fill "${P_DARK}cc" -draw "roundrectangle 60,460 964,720 30,30" \
        -font "$font_bold" -pointsize 52 -fill white -gravity northwest \
        -annotate +90+490 "$(im_text "$(printf '%s' "$name_en" | fold -s -w 30)")" \
        -font "$font_regular" -pointsize 36 -fill "$P_LIGHT" \
        -annotate +90+640 "$(im_text "$name_el")" \
        "${badge[@]}" -quality 88 -strip "jpeg:$tmp"
}

make_creator() {
    local file=$1 name_en=$2 tmp=$4
    seed_from "$file"
    colour 30 140
    local bg=$R initials
    initials=$(printf '%s' "$name_en" | awk '{ for (i = 1; i <= NF && i <= 2; i++) printf "%s", substr($i, 1, 1) }')
    convert -size 512x512 "radial-gradient:white-$bg" \
        -fill none -stroke white -strokewidth 14 -draw "circle 256,256 256,40" \
        -stroke none -fill white -font "$font_serif" -pointsize 190 -gravity center \
        -annotate +0-20 "$(im_text "$initials")" \
        -font "$font_regular" -pointsize 30 -annotate +0+160 "$(im_text "$name_en")" \
        -quality 88 -strip "jpeg:$tmp"
}

make_shop() {
    local file=$1 name_en=$2 name_el=$3 address=$4 tmp=$5
    seed_from "$file"
    local wall awning draw="" x y i c
    colour 150 240; wall=$R
    colour 40 200; awning=$R
    # Building with a window grid and a striped awning.
    draw+="fill $wall rectangle 80,120 944,640 "
    for ((y = 150; y < 330; y += 90)); do
        for ((x = 120; x < 900; x += 130)); do
            draw+="fill #2b3d52 rectangle $x,$y $((x + 80)),$((y + 60)) fill #ffffff40 rectangle $x,$y $((x + 38)),$((y + 60)) "
        done
    done
    for ((i = 0; i < 12; i++)); do
        x=$((80 + i * 72))
        ((i % 2)) && c=white || c=$awning
        draw+="fill $c polygon $x,400 $((x + 72)),400 $((x + 82)),460 $((x + 10)),460 "
    done
    draw+="fill #1d2b38 rectangle 140,480 560,640 fill #1d2b38 rectangle 640,480 860,640 "
    draw+="fill #f5d76e rectangle 660,500 840,620 "
    convert -size 1024x640 gradient:'#8ec5fc'-'#e0f0ff' -draw "$draw" \
        -fill "$awning" -draw "rectangle 240,345 784,395" \
        -font "$font_bold" -pointsize 36 -fill white -gravity north \
        -annotate +0+350 "$(im_text "$name_en")" \
        -font "$font_regular" -pointsize 26 -fill '#1d2b38' -gravity northwest \
        -annotate +140+60 "$(im_text "$name_el · $address")" \
        -quality 88 -strip "jpeg:$tmp"
}

make_picture() {
    local file=$1 title_en=$2 title_el=$3 product=$4 tmp=$5
    palette "$product"
    seed_from "$file"
    local draw="" i x y h c prev sun
    # Rolling hills and a sun: a simple seeded landscape behind the title.
    colour 200 255; sun=$R
    range 120 900; x=$R
    draw+="fill $sun circle $x,200 $((x + 70)),200 "
    for ((i = 0; i < 3; i++)); do
        colour 30 180; c=$R
        prev=""
        for ((x = 0; x <= 1024; x += 64)); do
            range $((360 + i * 90)) $((460 + i * 90)); h=$R
            prev+="$x,$h "
        done
        draw+="fill $c polygon 0,768 $prev 1024,768 "
    done
    convert -size 1024x768 "gradient:$P_LIGHT-white" -draw "$draw" \
        -fill '#00000080' -draw "rectangle 0,600 1024,768" \
        -font "$font_bold" -pointsize 56 -fill white -gravity southwest \
        -annotate +50+80 "$(im_text "$title_en")" \
        -font "$font_regular" -pointsize 32 -annotate +50+30 "$(im_text "$title_el · $product")" \
        -quality 88 -strip "jpeg:$tmp"
}

# --- video and sound ------------------------------------------------------------

make_video() {
    local file=$1 title_en=$2 duration=$3 tmp=$4 work=$5
    seed_from "$file"
    ((duration < 2)) && duration=2
    ((duration > 4)) && duration=4
    local source hue
    rnd 3
    case $R in
    0) source="mandelbrot=size=480x480:rate=25:start_scale=2.5:end_scale=0.4" ;;
    1) rnd 1000000; source="life=size=120x120:rate=25:mold=10:ratio=0.3:seed=$R:life_color=#ffcc33:death_color=#203040:mold_color=#805020,scale=480:480:flags=neighbor" ;;
    2)
        # Rules whose patterns stay busy instead of settling into stripes.
        local rules=(30 45 73 90 105 110 150)
        rnd ${#rules[@]}
        source="cellauto=size=160x160:rate=25:rule=${rules[$R]}:random_fill_ratio=0.5:seed=$RNG,scale=480:480:flags=neighbor,format=rgb24,colorchannelmixer=rr=0.95:gg=0.7:bb=0.35"
        ;;
    esac
    range 0 359; hue=$R
    printf '%s' "$title_en" >"$work/title.txt"
    ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "$source" -t "$duration" \
        -vf "hue=h=$hue+t*40,drawbox=y=400:w=480:h=80:color=black@0.6:t=fill,drawtext=fontfile=$font_bold:textfile=$work/title.txt:expansion=none:fontcolor=white:fontsize=34:x=(w-text_w)/2:y=422" \
        -c:v libx264 -preset veryfast -crf 32 -maxrate 500k -bufsize 1000k -pix_fmt yuv420p -threads 1 -movflags +faststart \
        -an -map_metadata -1 -fflags +bitexact -flags:v +bitexact -f mp4 "$tmp"
}

# A short melody on a pentatonic scale, each note a decaying sine with a soft
# octave above it.
make_sound() {
    local file=$1 duration=$2 tmp=$3
    seed_from "$file"
    ((duration < 1)) && duration=1
    local scale=(0 2 4 7 9 12 14 16) base notes expr="" i start len semitone
    range 196 330; base=$R
    range 3 6; notes=$((duration * R))
    len=$(awk -v d="$duration" -v n="$notes" 'BEGIN { printf "%.4f", d / n }')
    for ((i = 0; i < notes; i++)); do
        rnd ${#scale[@]}; semitone=${scale[$R]}
        start=$(awk -v l="$len" -v i="$i" 'BEGIN { printf "%.4f", l * i }')
        local f
        f=$(awk -v b="$base" -v s="$semitone" 'BEGIN { printf "%.3f", b * 2 ^ (s / 12) }')
        expr+="between(t,$start,$start+$len)*exp(-4*(t-$start)/$len)*(0.6*sin(2*PI*$f*t)+0.2*sin(4*PI*$f*t))+"
    done
    expr+="0"
    ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
        -i "aevalsrc=exprs='$expr':s=44100:d=$duration:c=mono" \
        -c:a libmp3lame -b:a 96k -ac 1 -map_metadata -1 -fflags +bitexact -flags:a +bitexact \
        -id3v2_version 0 -write_xing 0 -f mp3 "$tmp"
}

# --- recipes --------------------------------------------------------------------

# One line per file: kind, file, duration, text 1, text 2, extra, note.
recipes() {
    jq -r '
      def en: if type == "object" then (.["en-GB"] // ([.[]][0]) // "") else (. // "") end;
      def el: if type == "object" then (.["el-GR"] // .["en-GB"] // "") else (. // "") end;
      def kind: if . == "image" or . == 0 then "picture" elif . == "video" or . == 1 then "video" else "" end;
      ( .products[]? | . as $p |
        ["marker", .image, 0, (.name | en), (.name | el), .productId, (.info | en)],
        ["cover", .cover, 0, (.name | en), (.name | el), (.discount // 0), ""],
        (select((.creatorImage // "") != "") | ["creator", .creatorImage, 0, (.creatorName | en), "", "", ""]),
        ( .productAssets[]? |
          (select((.type | kind) != "") |
            [(.type | kind), .url, (.duration // 0), (.title | en), (.title | el), ($p.name | en), ""]),
          (select(.hasAudio == true) | ["sound", .audioPath, (.duration // 0), "", "", "", ""]) ) ),
      ( .shops[]? | ["shop", .url, 0, (.name | en), (.name | el), (.address | en), ""] )
      | map(tostring) | @tsv' "$catalogue"
}

# Catalogue file names become paths under OUTDIR: refuse anything that could
# leave it or that does not fit the kind.
valid_path() {
    local kind=$1 file=$2
    [[ $file =~ ^[A-Za-z0-9_][A-Za-z0-9_./-]*$ ]] || return 1
    [[ $file != *..* && $file != */ ]] || return 1
    case $kind in
    video) [[ $file == *.mp4 ]] ;;
    sound) [[ $file == *.mp3 ]] ;;
    *) [[ $file == *.jpg || $file == *.jpeg ]] ;;
    esac
}

build_one() {
    local kind=$1 file=$2 duration=$3 text1=$4 text2=$5 extra=$6 note=$7
    local target=$out/$file work
    work=$(mktemp -d "$scratch/job.XXXXXX")
    local tmp=$work/output
    mkdir -p "$(dirname "$target")"
    case $kind in
    marker) make_marker "$file" "$text1" "$text2" "$extra" "$note" "$tmp" ;;
    cover) make_cover "$file" "$text1" "$text2" "$extra" "$tmp" ;;
    creator) make_creator "$file" "$text1" "$text2" "$tmp" ;;
    shop) make_shop "$file" "$text1" "$text2" "$extra" "$tmp" ;;
    picture) make_picture "$file" "$text1" "$text2" "$extra" "$tmp" ;;
    video) make_video "$file" "$text1" "$duration" "$tmp" "$work" ;;
    sound) make_sound "$file" "$duration" "$tmp" ;;
    esac
    [[ -s $tmp ]] || {
        echo "generate-media: $file: the encoder wrote nothing" >&2
        return 1
    }
    mv -f "$tmp" "$target"
    rm -rf "$work"
}

main() {
    check_tools
    [[ -r $catalogue ]] || die "cannot read the catalogue $catalogue"
    jq -e 'type == "object"' "$catalogue" >/dev/null 2>&1 || die "$catalogue is not a JSON object"
    mkdir -p "$out" || die "cannot create $out"
    out=$(cd "$out" && pwd)
    scratch=$(mktemp -d "$out/.generate.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT

    local lines
    lines=$(recipes) || die "cannot read the catalogue's media fields"
    local script_digest
    script_digest=$(sha256sum "${BASH_SOURCE[0]}" | cut -d' ' -f1)

    declare -A old=() seen=()
    local manifest=$out/.media-manifest name digest
    if [[ -r $manifest ]]; then
        while IFS=$'\t' read -r name digest; do old[$name]=$digest; done <"$manifest"
    fi

    local kind file duration text1 text2 extra note variant running=0 failed=0 built=0 kept=0
    : >"$scratch/manifest"
    while IFS=$'\t' read -r kind file duration text1 text2 extra note; do
        [[ -n $kind ]] || continue
        ((markers_only == 0)) || [[ $kind == marker ]] || continue
        if ! valid_path "$kind" "$file"; then
            echo "generate-media: refusing the $kind file name '$file'" >&2
            failed=1
            continue
        fi
        [[ -z ${seen[$file]:-} ]] || continue
        seen[$file]=1
        # A marker made at another size is another recipe.
        variant=""
        [[ $kind != marker || $marker_size == 1024 ]] || variant=$'\t'"size $marker_size"
        digest=$(printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s%s' "$script_digest" "$kind" "$file" \
            "$duration" "$text1" "$text2" "$extra" "$note" "$variant" | sha256sum | cut -d' ' -f1)
        # Kept only when both the recipe and the file's content are unchanged,
        # so a damaged or edited file is made again.
        if [[ ${old[$file]:-} == "$digest "* && -s $out/$file ]] &&
            [[ ${old[$file]} == "$digest $(sha256sum <"$out/$file" | cut -d' ' -f1)" ]]; then
            printf '%s\t%s\n' "$file" "${old[$file]}" >>"$scratch/manifest"
            kept=$((kept + 1))
            continue
        fi
        if ((running >= jobs)); then
            wait -n || failed=1
            running=$((running - 1))
        fi
        # set -e again: it is off inside the condition of an && list.
        (
            set -e
            build_one "$kind" "$file" "$duration" "$text1" "$text2" "$extra" "$note"
            printf '%s\t%s %s\n' "$file" "$digest" "$(sha256sum <"$out/$file" | cut -d' ' -f1)" >>"$scratch/manifest"
        ) &
        running=$((running + 1))
        built=$((built + 1))
    done <<<"$lines"
    while ((running > 0)); do
        wait -n || failed=1
        running=$((running - 1))
    done

    sort "$scratch/manifest" >"$scratch/manifest.sorted"
    mv -f "$scratch/manifest.sorted" "$manifest"
    ((failed == 0)) || die "some media could not be made (see above); $built attempted, $kept up to date"
    echo "generate-media: $built made, $kept up to date, in $out"
}

main
