#!/usr/bin/env bash
# Loopback benchmark of brindle-server: requests per second and 99th-percentile
# latency of the product list, one product and the token endpoint, under wrk
# with 50 connections.
#
#   bench/server/run.sh [SERVER_BINARY]
#
# Without an argument the newest build/*/server/brindle-server is used.
# Environment: BENCH_SECONDS (per endpoint, default 10), BENCH_CONNECTIONS
# (default 50), BENCH_THREADS (wrk threads, default 2), BENCH_PORT (default: a
# free port), BENCH_KEEP=1 keeps the scratch folder (database, media, log).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
here=$root/bench/server
seconds=${BENCH_SECONDS:-10}
connections=${BENCH_CONNECTIONS:-50}
threads=${BENCH_THREADS:-2}

die() {
    echo "bench/server: $*" >&2
    exit 1
}

for tool in wrk curl jq; do
    command -v "$tool" >/dev/null || die "$tool is missing (Debian package $tool)"
done

server=${1:-}
if [[ -z $server ]]; then
    for candidate in "$root"/build/*/server/brindle-server; do
        [[ -x $candidate && ( -z $server || $candidate -nt $server ) ]] && server=$candidate
    done
fi
[[ -n $server && -x $server ]] ||
    die "no brindle-server binary; build it (ninja -C build/<dir> brindle-server) or pass its path"

free_port() {
    if command -v python3 >/dev/null; then
        python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
    else
        echo 18787
    fi
}
port=${BENCH_PORT:-$(free_port)}
base=http://127.0.0.1:$port

scratch=$(mktemp -d /tmp/brindle-bench.XXXXXX)
server_pid=""
cleanup() {
    if [[ -n $server_pid ]] && kill -0 "$server_pid" 2>/dev/null; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    if [[ ${BENCH_KEEP:-0} == 1 ]]; then
        echo "bench/server: scratch kept in $scratch"
    else
        rm -rf "$scratch"
    fi
}
trap cleanup EXIT

echo "bench/server: starting $server --demo on $base"
"$server" --demo --db "$scratch/bench.db" --listen "127.0.0.1:$port" --public-url "$base" \
    --media-dir "$scratch/media" --outbox "$scratch/outbox" \
    --write-app-settings "$scratch/AppSettings.json" >"$scratch/server.log" 2>&1 &
server_pid=$!

# The settings file appears once the server listens (after seeding the demo
# catalogue, which includes making its media).
for ((waited = 0; waited < 300; waited++)); do
    [[ -s $scratch/AppSettings.json ]] && break
    kill -0 "$server_pid" 2>/dev/null || {
        tail -n 20 "$scratch/server.log" >&2
        die "the server stopped before listening (log above)"
    }
    sleep 1
done
[[ -s $scratch/AppSettings.json ]] || die "the server did not listen within 300 s"

client_id=$(jq -r '.ApiKey // empty' "$scratch/AppSettings.json")
client_secret=$(jq -r '.SecretAppID // empty' "$scratch/AppSettings.json")
[[ -n $client_id && -n $client_secret ]] || die "the written settings carry no client identifier or secret"

# The demo account that signs in: the first one of the catalogue.
catalogue=$root/server/demo/catalogue.json
BRINDLE_BENCH_TOKEN_FORM=$(jq -r --arg id "$client_id" --arg secret "$client_secret" '
    .accounts[0] as $a |
    "grant_type=password&username=\($a.username | @uri)&password=\($a.password | @uri)" +
    "&client_id=\($id | @uri)&client_secret=\($secret | @uri)"' "$catalogue")
export BRINDLE_BENCH_TOKEN_FORM

# The form goes through standard input (without a trailing newline), not argv.
token_answer=$(printf '%s' "$BRINDLE_BENCH_TOKEN_FORM" | curl -sS --max-time 30 -X POST \
    -H 'Content-Type: application/x-www-form-urlencoded' --data-binary @- "$base/oauth/v2/token" || true)
access_token=$(jq -r '.access_token // empty' <<<"$token_answer" 2>/dev/null || true)
[[ -n $access_token ]] || die "the password grant gave no access token (error: $(jq -r '.error // "no JSON answer"' <<<"$token_answer" 2>/dev/null || echo 'no JSON answer'))"

product_id=$(jq -r '.products[0].productId' "$catalogue")
# The app sends the content paths with two slashes after the host.
list_url="$base//api/v2/products/en-GB"
product_url="$base//api/v2/product/$product_id/en-GB"
token_url="$base/oauth/v2/token"

# Each endpoint must answer 200 before it is measured, or the figures would be
# those of an error answer.
for url in "$list_url" "$product_url"; do
    status=$(curl -s -o /dev/null -w '%{http_code}' --max-time 30 \
        -H "Authorization: Bearer $access_token" "$url")
    [[ $status == 200 ]] || die "GET ${url#"$base"} answered $status"
done

results=()
measure() { # name, wrk arguments...
    local name=$1 output rps p99 bad
    shift
    echo "bench/server: $name: $connections connections, $seconds s"
    output=$(wrk --latency --timeout 10s -t "$threads" -c "$connections" -d "${seconds}s" "$@")
    rps=$(awk '/^Requests\/sec:/ { print $2 }' <<<"$output")
    p99=$(awk '$1 == "99%" { print $2 }' <<<"$output")
    bad=$(awk '/Non-2xx or 3xx responses:/ { print $NF }' <<<"$output")
    errors=$(awk '/Socket errors:/ { sub(/^ *Socket errors: */, ""); print }' <<<"$output")
    results+=("$(printf '%-26s %12s %10s %10s  %s' "$name" "${rps:-?}" "${p99:-?}" "${bad:-0}" "${errors:-}")")
}

auth=(-H "Authorization: Bearer $access_token")
measure "GET product list" "${auth[@]}" "$list_url"
measure "GET one product" "${auth[@]}" "$product_url"
measure "POST token (password)" -s "$here/token.lua" "$token_url"

echo
printf '%-26s %12s %10s %10s  %s\n' "endpoint" "requests/s" "p99" "non-2xx" "socket errors"
printf '%s\n' "${results[@]}"
echo "(loopback, $(nproc) cores, wrk -t $threads -c $connections -d ${seconds}s; server: $server)"
