#!/usr/bin/env bash
# The products panel opened with 1,000 products, against the reference back
# end (brindle-server --demo-products N), headless in virtual time:
#
#   tap -> cards   frames, virtual seconds and real milliseconds from the tap on
#                  the products tile to every card built (the list's answer)
#   -> last cover  the same from there to the last card's cover shown (covers
#                  arrive in card order, one request at a time), and the sum
#   covers         the texture memory the cards hold: for each card the cover's
#                  RGBA bytes, level 0 and its mip chain (every cover is a
#                  texture of its own; the client keeps no cache), as the
#                  driver reads the cards' sprites
#   peak RSS       the app's peak resident memory with the products shown
#                  and scrolled, beside that of the same sign-in without the
#                  panel (GNU time), so the panel's share shows as their
#                  difference
#   scroll         the wheel turned from the top of the list to its end, once
#                  every cover is shown: the frames, the mean and the worst
#                  real frame time; the list's length comes from the card
#                  template's height, spacing and padding, and the distance
#                  scrolled is read back
#
#   bench/menu/products.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/default; it needs brindle and brindle-server.
# BENCH_PRODUCTS: the catalogue size (default 1000). BENCH_MEDIA_DIR: a
# folder of demo media to copy instead of generating them (the e2e tests'
# build/<dir>/tests/e2e/demo-media). BENCH_DRAW=1 gives the runs the
# offscreen GL renderer, so frames also draw (and the covers are uploaded to
# it too). BENCH_NOTCHES_PER_FRAME: the wheel's speed (default 4).
# BENCH_KEEP=1 keeps the scratch folder.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
app=$build/apps/brindle/brindle
server=$build/server/brindle-server
for binary in "$app" "$server"; do
    [[ -x $binary ]] || { echo "bench/menu: $binary is missing; build it first" >&2; exit 1; }
done
products=${BENCH_PRODUCTS:-1000}
[[ $products =~ ^[0-9]+$ && $products -ge 14 ]] || {
    echo "bench/menu: BENCH_PRODUCTS must be a whole number from 14 (the catalogue's size)" >&2
    exit 2
}
catalogue=$root/server/demo/catalogue.json
export DEMO_PASSWORD
DEMO_PASSWORD=$(jq -r '.accounts[] | select(.username == "demo") | .password' "$catalogue")
# The list's viewport: the canvas height (1920) under the panel's header (200).
view_height=1720
# The wheel's speed: notches a frame, 60 canvas units each (4: 240 a frame,
# 14,400 a second, a brisk fling).
notches_per_frame=${BENCH_NOTCHES_PER_FRAME:-4}
# A cover as the cards hold it (1024 x 768 on the server, 640 on its long side).
cover_rect='[0,0,640,480]'
timer=()
[[ -x /usr/bin/time ]] && timer=(/usr/bin/time -f "peak-rss-kib %M")

scratch=$(mktemp -d /tmp/brindle-bench-products.XXXXXX)
server_pid=""
cleanup() {
    if [[ -n $server_pid ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    if [[ ${BENCH_KEEP:-0} == 1 ]]; then
        echo "bench/menu: kept $scratch" >&2
    else
        rm -rf "$scratch"
    fi
}
trap cleanup EXIT

if [[ -n ${BENCH_MEDIA_DIR:-} ]]; then
    # A copy: the server adds the copies' markers to its media folder.
    cp -r "$BENCH_MEDIA_DIR" "$scratch/media"
fi
"$server" --demo --demo-products "$products" --password-cost min --listen 127.0.0.1:0 \
    --write-app-settings "$scratch/settings.json" --db "$scratch/server.db" \
    --media-dir "$scratch/media" --outbox "$scratch/outbox" --upload-dir "$scratch/uploads" \
    >"$scratch/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 6000); do
    [[ -s $scratch/settings.json ]] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -s $scratch/settings.json ]] || {
    tail -n 20 "$scratch/server.log" >&2
    echo "bench/menu: the server did not start" >&2
    exit 1
}

last=$((products - 1))
sign_in() {
    cat <<'SCRIPT'
wait scene Main-New 15
wait value SceneManager.isLoading false 5
wait active LoginPanel.m_LoginPanel 5
type LoginPanel.m_UsernameField "demo"
type LoginPanel.m_PasswordField "${DEMO_PASSWORD}"
tap LoginPanel.m_LoginButton
wait active MainMenu.m_MainMenuPanel 900
wait value LoadingScreenManager.m_LoadingActive false 10
frames 30
SCRIPT
}
open_products() {
    cat <<SCRIPT
tap MainMenu.m_OpenProductsButton
wait count ProductsPanel.m_Products $products 600
wait value ProductsPanel.m_Products[$last].m_ProductImage.sprite.rect $cover_rect 900
SCRIPT
    # Only the cards near the view show their faces (the list culls the rest);
    # every card's cover is read back from its sprite below.
    for ((i = 0; i < 2; i++)); do
        echo "expect active ProductsPanel.m_Products[$i].m_ProductImage"
    done
}
draw() { [[ ${BENCH_DRAW:-0} == 1 ]] && echo "screenshot \"$scratch/$1.png\"" || true; }

# Runs one start of the app on a fresh data folder; the output names its run.
run() {
    local name=$1
    rm -rf "$scratch/data-$name"
    (cd "$scratch" && "${timer[@]}" "$app" --headless --data-dir "$scratch/data-$name" \
        --settings "$scratch/settings.json" --script "$scratch/$name.drv") \
        >"$scratch/$name.out" 2>&1 || {
        tail -n 30 "$scratch/$name.out" >&2
        echo "bench/menu: the $name run failed" >&2
        exit 1
    }
}
# "driver: 12: wait ...: held after F frames, S s (worst frame W ms, T ms in all)"
held() { grep -F "wait $2" "$scratch/$1.out" | grep -F 'held after' | tail -n 1; }
frames_of() { sed -nE 's/.*held after ([0-9]+) frames.*/\1/p' <<<"$1"; }
seconds_of() { sed -nE 's/.*frames, ([0-9.]+) s.*/\1/p' <<<"$1"; }
ms_of() { sed -nE 's/.*, ([0-9.]+) ms in all.*/\1/p' <<<"$1"; }
peak_of() { sed -nE 's/^peak-rss-kib ([0-9]+)$/\1/p' "$scratch/$1.out" | tail -n 1; }
dumped() {
    awk -v p="$2 = " 'index($0, p) == 1 { v = substr($0, length(p) + 1) } END { print v }' \
        "$scratch/$1.out"
}

# 1. The sign-in alone: the memory the panel adds to, and the list's layout
# (card height, spacing, padding), from which the list's length follows.
{
    sign_in
    draw menu
    echo "dump ProductsPanel.m_ProductTemplate.LayoutElement.preferredHeight"
    echo "dump ProductsPanel.m_ProductsContainer.VerticalLayoutGroup.spacing"
    echo "dump ProductsPanel.m_ProductsContainer.VerticalLayoutGroup.padding"
} >"$scratch/menu.drv"
run menu
card_height=$(dumped menu ProductsPanel.m_ProductTemplate.LayoutElement.preferredHeight)
spacing=$(dumped menu ProductsPanel.m_ProductsContainer.VerticalLayoutGroup.spacing)
padding=$(dumped menu ProductsPanel.m_ProductsContainer.VerticalLayoutGroup.padding)
content_height=$(jq -n --argjson p "$padding" \
    "\$p.top + \$p.bottom + $products * $card_height + ($products - 1) * $spacing")
distance=$(jq -n "[$content_height - $view_height, 0] | max")
scroll_frames=$(jq -n "[($distance / (60 * $notches_per_frame)) | ceil, 1] | max")

# 2. The panel: its cards, their covers and what they hold, then the wheel
# from the top of the list to its end.
{
    sign_in
    open_products
    for ((i = 0; i < products; i++)); do
        echo "dump ProductsPanel.m_Products[$i].m_ProductImage.sprite.rect"
    done
    draw top
    echo "wheel ProductsPanel.m_ProductsScroll $((scroll_frames * notches_per_frame)) $scroll_frames"
    draw end
    echo "dump ProductsPanel.m_ProductsContainer.sizeDelta"
    echo "dump ProductsPanel.m_ProductsContainer.anchoredPosition"
} >"$scratch/products.drv"
run products
# Sum over the covers of every level's bytes (each level halves both sides,
# rounding down, never below 1).
read -r covers cover_bytes level0_bytes < <(
    grep -E '^ProductsPanel\.m_Products\[[0-9]+\]\.m_ProductImage\.sprite\.rect = ' \
        "$scratch/products.out" | sed 's/.* = //' | jq -rs '
        map(select(.[2] > 0 and .[3] > 0) | [(.[2] | floor), (.[3] | floor)]) as $sizes
        | def chain(w; h): if w == 1 and h == 1 then w * h * 4
            else w * h * 4 + chain([1, (w / 2 | floor)] | max; [1, (h / 2 | floor)] | max) end;
        [($sizes | length), ($sizes | map(chain(.[0]; .[1])) | add // 0),
         ($sizes | map(.[0] * .[1] * 4) | add // 0)] | @tsv')
laid_out=$(dumped products ProductsPanel.m_ProductsContainer.sizeDelta | jq '.[1]')
scrolled=$(dumped products ProductsPanel.m_ProductsContainer.anchoredPosition | jq '.[1]')
wheel=$(grep -F 'wheel turned for' "$scratch/products.out" | tail -n 1)

mib() { jq -n "$1 / 1048576 * 10 | round / 10"; }
mode="headless, no drawing"
[[ ${BENCH_DRAW:-0} == 1 ]] && mode="headless, drawing offscreen"
echo "products panel with $products products ($mode; virtual 1/60 s frames)"
cards=$(held products "count ProductsPanel.m_Products")
cover=$(held products "value ProductsPanel.m_Products[$last].m_ProductImage.sprite.rect")
printf '  tap -> cards:       %6s frames %8s s %10s ms\n' "$(frames_of "$cards")" \
    "$(seconds_of "$cards")" "$(ms_of "$cards")"
printf '  cards -> last cover: %5s frames %8s s %10s ms\n' "$(frames_of "$cover")" \
    "$(seconds_of "$cover")" "$(ms_of "$cover")"
printf '  tap -> last cover:  %6s frames %8s s %10s ms\n' \
    "$(($(frames_of "$cards") + $(frames_of "$cover")))" \
    "$(jq -n "$(seconds_of "$cards") + $(seconds_of "$cover")")" \
    "$(jq -n "($(ms_of "$cards") + $(ms_of "$cover")) * 10 | round / 10")"
printf '  covers shown: %s of %s; their textures hold %s MiB (level 0 alone %s MiB)\n' \
    "$covers" "$products" "$(mib "$cover_bytes")" "$(mib "$level0_bytes")"
if [[ ${#timer[@]} -gt 0 ]]; then
    menu_peak=$(peak_of menu)
    products_peak=$(peak_of products)
    printf '  peak RSS: %s MiB signed in, %s MiB with the panel shown and scrolled (+%s MiB)\n' \
        "$(mib "$menu_peak * 1024")" "$(mib "$products_peak * 1024")" \
        "$(mib "($products_peak - $menu_peak) * 1024")"
else
    echo "  peak RSS: n/a (no /usr/bin/time)"
fi
printf '  scroll: %s of %s units (list %s units, %s expected); %s\n' "$scrolled" \
    "$(jq -n "[$laid_out - $view_height, 0] | max")" "$laid_out" "$content_height" \
    "${wheel#*: wheel turned for }"
