#!/usr/bin/env bash
# Loopback benchmark of brindle-server, with nginx serving the same bytes as
# the anchor in the same run.
#
#   bench/server/run.sh [SERVER_BINARY]                  catalogue, sign-ins, burst
#   bench/server/run.sh --soak [SECONDS] [SERVER_BINARY] long run, resident size
#
# Without a binary the newest build/*/server/brindle-server is used. Settings
# (environment): BENCH_THREADS (wrk threads, 4), BENCH_CONNECTIONS (50),
# BENCH_SECONDS (per run, 20), BENCH_REPEATS (3), BENCH_SOAK_CONNECTIONS (200),
# BENCH_SOAK_WARMUP (seconds, 10), BENCH_SERVER_ARGS (more options for the
# server under test, after the benchmark's own, so they win), BENCH_PORT,
# BENCH_KEEP=1 (keep the scratch folder: databases, logs, nginx config).
#
# Prints figures; exits 0 when it measured, whether or not the goals are met,
# and non-zero only when it could not measure.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
here=$root/bench/server
threads=${BENCH_THREADS:-4}
connections=${BENCH_CONNECTIONS:-50}
seconds=${BENCH_SECONDS:-20}
repeats=${BENCH_REPEATS:-3}
soak_connections=${BENCH_SOAK_CONNECTIONS:-200}
soak_warmup=${BENCH_SOAK_WARMUP:-10}
read -r -a extra_args <<<"${BENCH_SERVER_ARGS:-}"

# Goals for the catalogue answers.
goal_ratio=50 goal_p99_ms=5 goal_max_ms=100

die() {
    echo "bench/server: $*" >&2
    exit 1
}
say() { echo "bench/server: $*"; }

soak=""
if [[ ${1:-} == --soak ]]; then
    shift
    soak=600
    if [[ ${1:-} =~ ^[0-9]+$ ]]; then
        soak=$1
        shift
    fi
fi

for tool in wrk curl jq; do
    command -v "$tool" >/dev/null || die "$tool is missing (Debian package $tool)"
done
if [[ -z $soak ]]; then
    command -v nginx >/dev/null || die "nginx is missing (Debian package nginx-light, scripts/deps/bench-server.txt)"
fi

server=${1:-}
if [[ -z $server ]]; then
    for candidate in "$root"/build/*/server/brindle-server; do
        [[ -x $candidate && (-z $server || $candidate -nt $server) ]] && server=$candidate
    done
fi
[[ -n $server && -x $server ]] ||
    die "no brindle-server binary; build it (ninja -C build/<dir> brindle-server) or pass its path"

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
command -v python3 >/dev/null || [[ -n ${BENCH_PORT:-} ]] || die "python3 is missing (it picks free ports); or set BENCH_PORT"
port=${BENCH_PORT:-$(free_port)}
base=http://127.0.0.1:$port

# The server (and nginx, its anchor) and wrk run on cores of their own, so
# that the load generator never takes a core from what it measures: with all
# of them on every core, the scheduler's slices show up as tens of
# milliseconds in the tail. BENCH_SERVER_CPUS and BENCH_CLIENT_CPUS are
# taskset(1) lists; by default wrk gets the last third of the cores.
cores=$(nproc)
if [[ -z ${BENCH_SERVER_CPUS:-} && -z ${BENCH_CLIENT_CPUS:-} && $cores -ge 6 ]]; then
    client_count=$((cores / 3))
    BENCH_SERVER_CPUS=0-$((cores - client_count - 1))
    BENCH_CLIENT_CPUS=$((cores - client_count))-$((cores - 1))
fi
on_server=() on_client=()
if [[ -n ${BENCH_SERVER_CPUS:-} ]]; then
    command -v taskset >/dev/null || die "taskset is missing (Debian package util-linux)"
    on_server=(taskset -c "$BENCH_SERVER_CPUS")
fi
[[ -z ${BENCH_CLIENT_CPUS:-} ]] || on_client=(taskset -c "$BENCH_CLIENT_CPUS")
server_core_count=$("${on_server[@]}" nproc)

scratch=$(mktemp -d /tmp/brindle-bench.XXXXXX)
server_pid="" nginx_pid="" background_pids=()
cleanup() {
    local pid
    for pid in "${background_pids[@]}" "$nginx_pid" "$server_pid"; do
        if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    if [[ ${BENCH_KEEP:-0} == 1 ]]; then
        say "scratch kept in $scratch"
    else
        rm -rf "$scratch"
    fi
}
trap cleanup EXIT

# --- The server under test -------------------------------------------------

# All wrk connections come from 127.0.0.1, so the server's cap on open
# connections per client address (256 by default) closes those over it. wrk
# opens a new connection as soon as it reads an answer that closes one (each
# connection's last kept-alive request), a moment before the server has let
# the old one go, so the cap is set to twice the connections wrk holds, and
# never below the default. It is set with the server's option when its usage
# names one; BENCH_CAP_OPTION names it otherwise.
usage=$("$server" --help 2>&1 || true)
cap_option=${BENCH_CAP_OPTION:-$(awk 'tolower($0) ~ /(per|each|one) (client )?address|per-address/ && $1 ~ /^--/ { print $1; exit }' <<<"$usage")}
if [[ -n $soak ]]; then
    cap=$((2 * soak_connections))
else
    cap=$((4 * connections))
fi
((cap >= 256)) || cap=256
cap_args=()
if [[ -n $cap_option ]]; then
    cap_args=("$cap_option" "$cap")
    cap_note="per-address connection cap raised to $cap ($cap_option $cap)"
else
    cap_note="per-address connection cap NOT raised: the server names no option for it (default 256); connections over it are closed and show as socket errors"
fi

server_args=(--demo --db "$scratch/bench.db" --listen "127.0.0.1:$port" --public-url "$base"
    --media-dir "$scratch/media" --outbox "$scratch/outbox"
    --write-app-settings "$scratch/AppSettings.json" "${cap_args[@]}" "${extra_args[@]}")
say "starting $server ${server_args[*]#"$scratch/"}"
say "$cap_note"
"${on_server[@]}" "$server" "${server_args[@]}" >"$scratch/server.log" 2>&1 &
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
auth=(-H "Authorization: Bearer $access_token")

# Each endpoint must answer 200 before it is measured, or the figures would be
# those of an error answer. The answers' bytes are what nginx serves.
mkdir -p "$scratch/www"
fetch() { # url, file
    local status
    status=$(curl -s -o "$2" -w '%{http_code}' --max-time 30 "${auth[@]}" "$1")
    [[ $status == 200 ]] || die "GET ${1#"$base"} answered $status"
}
fetch "$list_url" "$scratch/www/list.json"
fetch "$product_url" "$scratch/www/product.json"

# --- wrk runs and their figures --------------------------------------------

# Runs wrk, keeps its output in $scratch/runs/NAME and checks the server lived.
run_wrk() { # name, wrk arguments...
    local name=$1
    shift
    mkdir -p "$scratch/runs"
    "${on_client[@]}" wrk --latency --timeout 10s "$@" >"$scratch/runs/$name" 2>&1 || true
    kill -0 "$server_pid" 2>/dev/null || {
        tail -n 20 "$scratch/server.log" >&2
        die "the server stopped during $name (log above)"
    }
    grep -q '^Requests/sec:' "$scratch/runs/$name" || {
        cat "$scratch/runs/$name" >&2
        die "wrk measured nothing in $name (output above)"
    }
}

# One line of figures from a wrk output: req/s, p99 ms, avg ms, max ms,
# non-2xx count, socket errors as connect/read/write/timeout.
figures() { # file
    awk '
        function ms(v) {
            if (v ~ /us$/) return v * 0.001
            if (v ~ /ms$/) return v + 0
            if (v ~ /m$/) return v * 60000
            if (v ~ /s$/) return v * 1000
            return v + 0
        }
        /^Requests\/sec:/ { rps = $2 }
        $1 == "Latency" && NF >= 4 { avg = ms($2); max = ms($4) }
        $1 == "99%" { p99 = ms($2) }
        /Non-2xx or 3xx responses:/ { bad = $NF }
        /Socket errors:/ { gsub(/,/, ""); sock = $4 "/" $6 "/" $8 "/" $10 }
        END {
            printf "%s %.3f %.3f %.3f %d %s\n", rps, p99, avg, max, bad + 0, (sock == "" ? "0/0/0/0" : sock)
        }' "$1"
}

# Median, smallest and largest of numbers on standard input.
spread() {
    sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        print m, v[1], v[NR] }'
}

# Summary of the repeats of one target on one endpoint, from $scratch/fig/KEY:
# sets rps_med rps_min rps_max p99_med p99_worst max_worst bad sock.
summarise() { # key
    local f=$scratch/fig/$1
    read -r rps_med rps_min rps_max < <(awk '{ print $1 }' "$f" | spread)
    read -r p99_med _ p99_worst < <(awk '{ print $2 }' "$f" | spread)
    read -r _ _ max_worst < <(awk '{ print $4 }' "$f" | spread)
    bad=$(awk '{ n += $5 } END { print n + 0 }' "$f")
    sock=$(awk '{ split($6, s, "/"); for (i = 1; i <= 4; i++) t[i] += s[i] }
        END { print t[1] + 0 "/" t[2] + 0 "/" t[3] + 0 "/" t[4] + 0 }' "$f")
}

# A as a percentage of B, one decimal.
percent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a * 100 / b : 0) }'; }

verdict() { # awk condition on x, x
    awk -v x="$2" "BEGIN { exit !($1) }" && echo met || echo "not met"
}

# --- Soak --------------------------------------------------------------------

rss_kib() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$server_pid/status"; }

if [[ -n $soak ]]; then
    half=$((soak_connections / 2))
    wrk_threads=$((threads < half ? threads : half))
    say "soak: warm-up $soak_warmup s, then $soak s of wrk on the product list and one product together, $half connections each ($soak_connections in all)"
    run_wrk soak-warmup -t "$wrk_threads" -c "$soak_connections" -d "${soak_warmup}s" "${auth[@]}" "$list_url"
    rss_start=$(rss_kib)
    mkdir -p "$scratch/runs"
    "${on_client[@]}" wrk --latency --timeout 10s -t "$wrk_threads" -c "$half" -d "${soak}s" "${auth[@]}" "$list_url" \
        >"$scratch/runs/soak-list" 2>&1 &
    background_pids+=($!)
    "${on_client[@]}" wrk --latency --timeout 10s -t "$wrk_threads" -c "$half" -d "${soak}s" "${auth[@]}" "$product_url" \
        >"$scratch/runs/soak-product" 2>&1 &
    background_pids+=($!)
    samples=("$rss_start") rss_peak=$rss_start
    # Sampling the resident size every 10 s is the measurement itself.
    while kill -0 "${background_pids[0]}" 2>/dev/null || kill -0 "${background_pids[1]}" 2>/dev/null; do
        sleep 10
        kill -0 "$server_pid" 2>/dev/null || die "the server stopped during the soak"
        rss=$(rss_kib)
        samples+=("$rss")
        ((rss > rss_peak)) && rss_peak=$rss
    done
    wait "${background_pids[@]}" || true
    background_pids=()
    rss_end=$(rss_kib)
    for name in soak-list soak-product; do
        grep -q '^Requests/sec:' "$scratch/runs/$name" || die "wrk measured nothing in $name"
    done
    fetch "$list_url" /dev/null

    echo
    echo "soak: $soak s, $soak_connections connections from one address ($cap_note)"
    printf '%-14s %10s %9s %9s %8s %s\n' "endpoint" "req/s" "p99 ms" "max ms" "non-2xx" "socket errors c/r/w/t"
    total=0
    for name in list product; do
        read -r rps p99 _ max bad sock < <(figures "$scratch/runs/soak-$name")
        printf '%-14s %10.0f %9.2f %9.1f %8d %s\n' "$name" "$rps" "$p99" "$max" "$bad" "$sock"
        total=$(awk -v a="$total" -v b="$rps" 'BEGIN { print a + b }')
    done
    printf 'req/s over the soak, both together: %.0f\n' "$total"
    mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
    echo "resident size: start (after warm-up) $(mib "$rss_start"), end $(mib "$rss_end"), peak $(mib "$rss_peak")," \
        "growth $(mib $((rss_end - rss_start))) ($(awk -v a="$rss_start" -v b="$rss_end" 'BEGIN { printf "%+.1f", (b - a) * 100 / a }') %)"
    echo "samples every 10 s (MiB): $(printf '%s\n' "${samples[@]}" | awk '{ printf "%s%.1f", (NR > 1 ? " " : ""), $1 / 1024 }')"
    echo "(loopback, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; server: $server ${extra_args[*]})"
    exit 0
fi

# --- nginx, the anchor -------------------------------------------------------

nginx_port=$(free_port)
mkdir -p "$scratch/nginx"
user_line=""
[[ $(id -u) == 0 ]] && user_line="user root;" # the workers read the scratch folder
cat >"$scratch/nginx/nginx.conf" <<EOF
$user_line
worker_processes $server_core_count;
pid $scratch/nginx/nginx.pid;
error_log $scratch/nginx/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    types { application/json json; }
    default_type application/json;
    keepalive_timeout 65s;
    keepalive_requests 100000000;
    client_body_temp_path $scratch/nginx/body;
    proxy_temp_path $scratch/nginx/proxy;
    fastcgi_temp_path $scratch/nginx/fastcgi;
    uwsgi_temp_path $scratch/nginx/uwsgi;
    scgi_temp_path $scratch/nginx/scgi;
    server {
        listen 127.0.0.1:$nginx_port;
        root $scratch/www;
    }
}
EOF
nginx -p "$scratch/nginx" -e "$scratch/nginx/error.log" -c "$scratch/nginx/nginx.conf" -t \
    >"$scratch/nginx/check.log" 2>&1 || {
    cat "$scratch/nginx/check.log" >&2
    die "nginx rejected its configuration (above)"
}
"${on_server[@]}" nginx -p "$scratch/nginx" -e "$scratch/nginx/error.log" -c "$scratch/nginx/nginx.conf" -g 'daemon off;' \
    >"$scratch/nginx/stdout.log" 2>&1 &
nginx_pid=$!
nginx_base=http://127.0.0.1:$nginx_port
for ((waited = 0; waited < 100; waited++)); do
    curl -s -o /dev/null --max-time 1 "$nginx_base/list.json" && break
    kill -0 "$nginx_pid" 2>/dev/null || die "nginx stopped: $(tail -n 5 "$scratch/nginx/error.log")"
    sleep 0.1
done
for name in list product; do
    cmp -s <(curl -s --max-time 10 "$nginx_base/$name.json") "$scratch/www/$name.json" ||
        die "nginx does not serve the $name's bytes"
done

# --- Catalogue: nginx and the server in turn ---------------------------------

wrk_args=(-t "$threads" -c "$connections" -d "${seconds}s")
mkdir -p "$scratch/fig"
declare -A target_url=(
    [nginx/list]=$nginx_base/list.json [nginx/product]=$nginx_base/product.json
    [brindle/list]=$list_url [brindle/product]=$product_url)
say "catalogue: wrk ${wrk_args[*]}, $repeats repeats, nginx and brindle-server in turn"
for ((r = 1; r <= repeats; r++)); do
    # Alternating who goes first spreads load drift over both.
    order=(nginx brindle)
    ((r % 2 == 0)) && order=(brindle nginx)
    for endpoint in list product; do
        for target in "${order[@]}"; do
            key=$target-$endpoint
            say "  repeat $r: $target, $endpoint"
            run_wrk "$key-$r" "${wrk_args[@]}" "${auth[@]}" "${target_url[$target/$endpoint]}"
            figures "$scratch/runs/$key-$r" >>"$scratch/fig/$key"
        done
    done
done

# --- Sign-ins ----------------------------------------------------------------

# Hashes at once: the server's option if given, else its compiled-in default.
hashes=$(awk '{ for (i = 1; i < NF; i++) if ($i == "--hashes") h = $(i + 1) } END { print h }' <<<"${extra_args[*]}")
[[ -n $hashes ]] || hashes=$(grep -oP 'maxConcurrentHashes\{\K[0-9]+' "$root/server/core/ServerConfig.h" 2>/dev/null || echo 4)

say "sign-ins: one connection, ${seconds}s"
run_wrk token-1 -t 1 -c 1 -d "${seconds}s" -s "$here/token.lua" "$token_url"
say "sign-ins: $connections connections, ${seconds}s"
run_wrk token-n "${wrk_args[@]}" -s "$here/token.lua" "$token_url"
say "burst: sign-ins at $connections connections while the product list runs at $connections"
mkdir -p "$scratch/runs"
"${on_client[@]}" wrk --latency --timeout 10s "${wrk_args[@]}" -s "$here/token.lua" "$token_url" >"$scratch/runs/burst-token" 2>&1 &
background_pids+=($!)
run_wrk burst-list "${wrk_args[@]}" "${auth[@]}" "$list_url"
wait "${background_pids[@]}" || true
background_pids=()
grep -q '^Requests/sec:' "$scratch/runs/burst-token" || die "wrk measured nothing in the burst's sign-ins"

# --- Report ------------------------------------------------------------------

echo
echo "catalogue: wrk -t $threads -c $connections -d ${seconds}s, $repeats repeats each; req/s median (range), p99 median / worst"
printf '%-13s %-8s %-26s %-18s %9s %8s %-14s %s\n' "endpoint" "target" "req/s" "p99 ms" "max ms" "non-2xx" "socket c/r/w/t" "of nginx"
goals=()
for endpoint in list product; do
    label=$([[ $endpoint == list ]] && echo "product list" || echo "one product")
    summarise "nginx-$endpoint"
    nginx_rps=$rps_med
    for target in nginx brindle; do
        summarise "$target-$endpoint"
        ratio=$(percent "$rps_med" "$nginx_rps")
        printf '%-13s %-8s %-26s %-18s %9.1f %8d %-14s %s\n' "$label" "$target" \
            "$(printf '%.0f (%.0f-%.0f)' "$rps_med" "$rps_min" "$rps_max")" \
            "$(printf '%.2f / %.2f' "$p99_med" "$p99_worst")" "$max_worst" "$bad" "$sock" \
            "$([[ $target == brindle ]] && echo "$ratio %" || echo "")"
    done
    goals+=("$(printf 'goal %-13s >= %d %% of nginx: %5s %%  %s' "$label" "$goal_ratio" "$ratio" "$(verdict "x >= $goal_ratio" "$ratio")")")
    goals+=("$(printf 'goal %-13s p99 < %d ms:      %5.2f ms %s' "$label" "$goal_p99_ms" "$p99_med" "$(verdict "x < $goal_p99_ms" "$p99_med")")")
    goals+=("$(printf 'goal %-13s max < %d ms:    %5.1f ms %s' "$label" "$goal_max_ms" "$max_worst" "$(verdict "x < $goal_max_ms" "$max_worst")")")
    [[ $bad == 0 ]] || goals+=("note: $label: $bad answers of brindle-server were not 2xx")
done
printf '%s\n' "${goals[@]}"
echo "(p99 goal on the median of the repeats, max goal on the worst)"

echo
read -r one_rps one_p99 one_avg _ one_bad _ < <(figures "$scratch/runs/token-1")
read -r n_rps n_p99 _ n_max n_bad n_sock < <(figures "$scratch/runs/token-n")
bound=$(awk -v h="$hashes" -v t="$one_avg" 'BEGIN { printf "%.1f", (t > 0 ? h * 1000 / t : 0) }')
printf 'sign-in, 1 connection:    %7.1f req/s, one sign-in %.1f ms (mean), p99 %.1f ms, non-2xx %d\n' \
    "$one_rps" "$one_avg" "$one_p99" "$one_bad"
printf 'sign-ins, %d connections: %7.1f req/s, p99 %.1f ms, max %.1f ms, non-2xx %d, socket c/r/w/t %s\n' \
    "$connections" "$n_rps" "$n_p99" "$n_max" "$n_bad" "$n_sock"
printf '  bound: %d hashes at once / %.1f ms = %s req/s; reached %s %%\n' "$hashes" "$one_avg" "$bound" \
    "$(percent "$n_rps" "$bound")"
read -r b_rps b_p99 _ b_max b_bad b_sock < <(figures "$scratch/runs/burst-list")
read -r bt_rps bt_p99 _ _ bt_bad _ < <(figures "$scratch/runs/burst-token")
summarise brindle-list
printf 'burst: sign-ins %.1f req/s (p99 %.1f ms, non-2xx %d) while the product list served\n' "$bt_rps" "$bt_p99" "$bt_bad"
printf '  product list during the burst: %.0f req/s (%s %% of its quiet median %.0f), p99 %.2f ms, max %.1f ms, non-2xx %d, socket c/r/w/t %s\n' \
    "$b_rps" "$(percent "$b_rps" "$rps_med")" "$rps_med" \
    "$b_p99" "$b_max" "$b_bad" "$b_sock"
printf '  goal p99 < %d ms during the burst: %s; max < %d ms: %s\n' \
    "$goal_p99_ms" "$(verdict "x < $goal_p99_ms" "$b_p99")" "$goal_max_ms" "$(verdict "x < $goal_max_ms" "$b_max")"

echo
echo "($cap_note)"
echo "(loopback, $(nproc) cores: server and nginx on ${BENCH_SERVER_CPUS:-all}, wrk on ${BENCH_CLIENT_CPUS:-all}; load average $(cut -d" " -f1-3 /proc/loadavg) at the end; nginx worker_processes $server_core_count;"
echo " server: $server ${extra_args[*]})"
