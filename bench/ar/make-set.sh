#!/usr/bin/env bash
# Makes (or brings up to date) the marker recognition benchmark's test set in SET:
#   SET/demo/markers/        the demo catalogue's 14 markers, as the app has them
#   SET/distractors/         a seeded catalogue of made-up products and their
#                            markers, made by the demo's own media script at 512 px
#   SET/backgrounds.txt      the background photographs (Debian wallpaper packages)
#   SET/frames/, manifest.json    the frames and their ground truth
#   SET/track/               a smooth sequence of one marker for the tracker
#
#   make-set.sh SET [--distractors N] [--outside N] [--frames N] [--track-frames N]
#               [--seed N] [--tool AR_FRAMES]
#
# Defaults: 9986 distractors (with the demo's 14, a database of 10,000), 50
# more kept out of every database, 300 frames, 300 tracking frames, seed 1, and
# build/default/bench/ar/ar_frames. Markers already made are kept (the media
# script's manifest), so a second run costs only the frames, and nothing when
# the frames' recipe is unchanged. BRINDLE_JOBS sets the parallel jobs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
media=$repo/server/demo/generate-media.sh

usage() {
    echo "usage: $(basename "$0") SET [--distractors N] [--outside N] [--frames N] [--track-frames N] [--seed N] [--tool AR_FRAMES]" >&2
    exit 2
}
[[ $# -ge 1 && $1 != -* ]] || usage
set_dir=$1
shift
distractors=9986 outside=50 frames=300 track=300 seed=1
tool=$repo/build/default/bench/ar/ar_frames
number() { [[ $1 =~ ^[0-9]+$ ]] || usage; }
while [[ $# -gt 0 ]]; do
    [[ $# -ge 2 ]] || usage
    case $1 in
    --distractors) number "$2"; distractors=$2 ;;
    --outside) number "$2"; outside=$2 ;;
    --frames) number "$2"; frames=$2 ;;
    --track-frames) number "$2"; track=$2 ;;
    --seed) number "$2"; seed=$2 ;;
    --tool) tool=$2 ;;
    *) usage ;;
    esac
    shift 2
done
[[ -x $tool ]] || { echo "make-set: no ar_frames at $tool (build the ar_frames target, or give --tool)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "make-set: python3 is needed" >&2; exit 1; }

# Photographs only (the wallpaper packages also hold drawings and gradients).
photos=(
    /usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg
    /usr/share/backgrounds/Dragonfly_by_Bolly.jpg
    /usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg
    /usr/share/backgrounds/Picture_0B_by_freespace.jpg
    /usr/share/backgrounds/Picture_1A_by_freespace.jpg
    /usr/share/backgrounds/Wine_by_Jakkub_Mede.jpg
    /usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg
    /usr/share/backgrounds/analogpattern_by_Peter_Nerlich.jpg
    /usr/share/backgrounds/free_by_Peter_Nerlich.jpg
    /usr/share/backgrounds/friends_by_Aitzol_Berasategi.jpg
    /usr/share/backgrounds/life_by_Aitzol_Berasategi.jpg
    /usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg
    /usr/share/backgrounds/seeding_by_Clements_Engelhardt.jpg
    /usr/share/backgrounds/sunset_by_Aitzol_Berasategi.jpg
    /usr/share/backgrounds/mate/nature/Aqua.jpg
    /usr/share/backgrounds/mate/nature/Blinds.jpg
    /usr/share/backgrounds/mate/nature/Dune.jpg
    /usr/share/backgrounds/mate/nature/FreshFlower.jpg
    /usr/share/backgrounds/mate/nature/Garden.jpg
    /usr/share/backgrounds/mate/nature/GreenMeadow.jpg
    /usr/share/backgrounds/mate/nature/LadyBird.jpg
    /usr/share/backgrounds/mate/nature/RainDrops.jpg
    /usr/share/backgrounds/mate/nature/Storm.jpg
    /usr/share/backgrounds/mate/nature/TwoWings.jpg
    /usr/share/backgrounds/mate/nature/Wood.jpg
    /usr/share/backgrounds/mate/nature/YellowFlower.jpg
)

mkdir -p "$set_dir/distractors"
set_dir=$(cd "$set_dir" && pwd)

found=()
for p in "${photos[@]}"; do
    if [[ -r $p ]]; then found+=("$p"); else echo "make-set: no photograph $p (scripts/deps/bench-ar.txt)" >&2; fi
done
((${#found[@]} >= 5)) || { echo "make-set: fewer than 5 background photographs; install scripts/deps/bench-ar.txt" >&2; exit 1; }
printf '%s\n' "${found[@]}" >"$set_dir/backgrounds.txt"

bash "$media" --markers-only "$set_dir/demo"
total=$((distractors + outside))
python3 "$here/distractor-catalogue.py" "$total" "$seed" >"$set_dir/distractors/catalogue.json.part"
mv -f "$set_dir/distractors/catalogue.json.part" "$set_dir/distractors/catalogue.json"
bash "$media" --markers-only --marker-size 512 "$set_dir/distractors" "$set_dir/distractors/catalogue.json"

# The frames are made again only when their recipe changed.
recipe=$(printf '%s\n' "distractors=$distractors outside=$outside frames=$frames track=$track seed=$seed" \
    "$(sha256sum "$tool" "$set_dir/backgrounds.txt" | cut -d' ' -f1)" \
    "$(cat "$set_dir/demo/.media-manifest" "$set_dir/distractors/.media-manifest" | sha256sum)")
if [[ -r $set_dir/frames.recipe && $(cat "$set_dir/frames.recipe") == "$recipe" && -r $set_dir/manifest.json ]]; then
    echo "make-set: frames up to date in $set_dir"
    exit 0
fi
rm -rf "$set_dir/frames" "$set_dir/track" "$set_dir/frames.recipe"
"$tool" --out "$set_dir" --demo "$set_dir/demo/markers" --distractors "$set_dir/distractors/markers" \
    --count "$total" --outside "$outside" --backgrounds "$set_dir/backgrounds.txt" \
    --frames "$frames" --track-frames "$track" --seed "$seed"
printf '%s\n' "$recipe" >"$set_dir/frames.recipe"
