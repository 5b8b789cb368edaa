#!/usr/bin/env bash
# The sign-in chain against the reference back end at 14, 100 and 1,000
# products: from the tap on the login button to the main menu's view, the
# frames and virtual seconds it took, the floor of one frame per queued call
# (token, shop list, shop pictures, product list, one marker picture per
# product), and the worst main-thread frame in real milliseconds.
#
#   bench/menu/run.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/default; it needs brindle and brindle-server.
# BENCH_PRODUCTS overrides the list of catalogue sizes ("14 100 1000").
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/default}
app=$build/apps/brindle/brindle
server=$build/server/brindle-server
for binary in "$app" "$server"; do
    [[ -x $binary ]] || { echo "bench/menu: $binary is missing; build it first" >&2; exit 1; }
done
catalogue=$root/server/demo/catalogue.json
shops=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["shops"]))' "$catalogue")

scratch=$(mktemp -d /tmp/brindle-bench-menu.XXXXXX)
server_pid=""
cleanup() {
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

cat >"$scratch/sign-in.drv" <<'SCRIPT'
wait scene Main-New 15
wait value SceneManager.isLoading false 5
wait active LoginPanel.m_LoginPanel 5
type LoginPanel.m_UsernameField "demo"
type LoginPanel.m_PasswordField "Demo2024"
tap LoginPanel.m_LoginButton
wait active MainMenu.m_MainMenuPanel 600
expect count SavedData.ProductMarkers PRODUCTS
SCRIPT

printf '%-9s %8s %8s %10s %10s %14s\n' products frames floor virtual_s wall_s worst_frame_ms
for products in ${BENCH_PRODUCTS:-14 100 1000}; do
    run=$scratch/$products
    mkdir -p "$run/data"
    "$server" --demo --demo-products "$products" --password-cost min --listen 127.0.0.1:0 \
        --write-app-settings "$run/settings.json" --db "$run/server.db" --media-dir "$run/media" \
        --outbox "$run/outbox" --upload-dir "$run/uploads" >"$run/server.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 1 600); do
        [[ -s $run/settings.json ]] && break
        sleep 0.1
    done
    [[ -s $run/settings.json ]] || { echo "bench/menu: the server did not start" >&2; exit 1; }
    sed "s/PRODUCTS/$products/" "$scratch/sign-in.drv" >"$run/sign-in.drv"
    start=$(date +%s%N)
    (cd "$run" && "$app" --headless --data-dir "$run/data" --settings "$run/settings.json" \
        --script "$run/sign-in.drv") >"$run/out.txt" 2>&1 || {
        cat "$run/out.txt" >&2
        exit 1
    }
    wall_ms=$((($(date +%s%N) - start) / 1000000))
    # "driver: 7: wait active ...: held after F frames, S s (worst frame W ms, T ms in all)"
    line=$(grep -F 'wait active MainMenu.m_MainMenuPanel' "$run/out.txt" | grep 'held after')
    frames=$(sed -E 's/.*held after ([0-9]+) frames.*/\1/' <<<"$line")
    seconds=$(sed -E 's/.*frames, ([0-9.]+) s.*/\1/' <<<"$line")
    worst=$(sed -nE 's/.*worst frame ([0-9.]+) ms.*/\1/p' <<<"$line")
    floor=$((1 + 1 + shops + 1 + products))
    printf '%-9s %8s %8s %10s %10s %14s\n' "$products" "$frames" "$floor" "$seconds" "$((wall_ms / 1000)).$(printf %03d $((wall_ms % 1000)))" "${worst:-n/a}"
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
done
