#!/usr/bin/env bash
# Runs driver scripts through the real app, headless, against a back end that
# this run starts on a free loopback port, and checks that each script passes:
#   run-with-server.sh BRINDLE SERVER STAND_IN MEDIA_DIR BACK_END SCRIPT...
#       [CHECK.check...] [-- APP OPTION...]
# BACK_END is "demo" (brindle-server with its demo catalogue, its media taken
# from MEDIA_DIR) or a kind of the failing stand-in (STAND_IN: "closed",
# "garbage", "lists-garbage", "pictures-garbage", "lists-fail-later"). The
# scripts run one after the other on one data folder and one back end, as
# successive starts of the app, each with the APP OPTIONs after "--" (absolute
# paths: the app runs from the work folder). A CHECK file is bash that reads
# what the back end kept, run after every script passed (see "Checks" below).
# The scripts see:
#   OUTBOX                the server's mail folder (type-mail-code, mail)
#   SHOTS                 a folder for screenshots (BRINDLE_E2E_SHOTS, else the work folder's)
#   <USER>_PASSWORD       each demo account's password (DEMO_PASSWORD, ...)
#   NEW_PASSWORD, OTHER_PASSWORD  passwords for accounts and changes the scripts make
# None of these passwords may be found, after the runs, in any file under the
# data folder (the credential store keeps them encrypted), in the app's output
# or engine log, or in the server's log. BRINDLE_E2E_KEEP=1 keeps the work
# folder (data, logs, outbox) and prints where it is. BRINDLE_TOOL names the
# brindle-tool binary for the checks (TOOL, brindle_tool).
set -u
if [ $# -lt 6 ]; then
  echo "usage: run-with-server.sh BRINDLE SERVER STAND_IN MEDIA_DIR BACK_END SCRIPT..." \
    "[CHECK.check...] [-- APP OPTION...]" >&2
  exit 2
fi
# The app runs from the work folder: every path is made absolute first.
absolute() { case "$1" in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
bin="$(absolute "$1")"; server_bin="$(absolute "$2")"; stand_in="$(absolute "$3")"
media="$(absolute "$4")"; back_end="$5"; shift 5
scripts=()
checks=()
app_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --) shift; app_options=("$@"); break ;;
    *.check) checks+=("$(absolute "$1")") ;;
    *) scripts+=("$(absolute "$1")") ;;
  esac
  shift
done
if [ ${#scripts[@]} -eq 0 ]; then
  echo "run-with-server.sh: no script to run" >&2
  exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# The app looks for BlueZ on the system bus and a keyring on the session bus:
# a test run never reaches the machine's own (with-device-peers.sh gives it
# buses of its own).
if [ -z "${BRINDLE_E2E_PRIVATE_BUS:-}" ]; then
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent/brindle-test-system-bus"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/brindle-test-session-bus"
fi
catalogue="$root/server/demo/catalogue.json"

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  if [ "${BRINDLE_E2E_KEEP:-0}" = 1 ]; then
    echo "run-with-server.sh: the work folder is kept: $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

fail() {
  echo "run-with-server.sh: $*" >&2
  for log in "$work/server.log" "$work/stand-in.log"; do
    if [ -s "$log" ]; then
      echo "---- last lines of $(basename "$log")" >&2
      tail -n 20 "$log" >&2
    fi
  done
  exit 1
}

# Waits (real time) for a file the back end writes once it serves.
wait_for_file() {
  local file="$1" seconds="$2"
  local tries=$((seconds * 10))
  for _ in $(seq 1 "$tries"); do
    [ -s "$file" ] && return 0
    if [ -n "$server_pid" ] && ! kill -0 "$server_pid" 2>/dev/null; then
      return 1
    fi
    sleep 0.1
  done
  [ -s "$file" ]
}

# The passwords the scripts may type, exported by name; none of them is
# written on a command line.
secrets=()
while IFS=$'\t' read -r user password; do
  name="$(printf '%s' "$user" | tr '[:lower:]' '[:upper:]' | tr -c 'A-Z0-9\n' '_')_PASSWORD"
  export "$name=$password"
  secrets+=("$name")
done < <(jq -r '.accounts[] | [.username, .password] | @tsv' "$catalogue")
export NEW_PASSWORD="Fresh${RANDOM}Key7"
export OTHER_PASSWORD="Again${RANDOM}Key8"
secrets+=(NEW_PASSWORD OTHER_PASSWORD)

settings="$work/AppSettings.json"
export OUTBOX="$work/outbox"
# Screenshots go to BRINDLE_E2E_SHOTS when it is set, else into the work folder.
export SHOTS="${BRINDLE_E2E_SHOTS:-$work/shots}"
mkdir -p "$OUTBOX" "$work/data" "$SHOTS"
case "$back_end" in
  demo)
    "$server_bin" --demo --listen 127.0.0.1:0 --write-app-settings "$settings" \
      --db "$work/server.db" --media-dir "$media" --outbox "$OUTBOX" \
      --upload-dir "$work/uploads" --password-cost min >"$work/server.log" 2>&1 &
    server_pid=$!
    # Seconds when the media are there already; a fresh media folder is
    # generated first.
    wait_for_file "$settings" 600 || fail "brindle-server wrote no settings file"
    ;;
  closed | garbage | lists-garbage | pictures-garbage | lists-fail-later)
    if [ "$back_end" = closed ]; then
      "$stand_in" closed "$work/port" >"$work/stand-in.log" 2>&1 || fail "no closed port"
    else
      "$stand_in" "$back_end" "$work/port" >"$work/stand-in.log" 2>&1 &
      server_pid=$!
      wait_for_file "$work/port" 30 || fail "the stand-in back end did not start"
    fi
    port="$(cat "$work/port")"
    jq --arg host "http://127.0.0.1:$port" \
      '.RestHost = $host | .ApiKey = "stand-in-client" | .SecretAppID = "stand-in-secret"' \
      "$root/resources/settings/AppSettings.json" >"$settings" || fail "cannot write $settings"
    ;;
  *)
    echo "run-with-server.sh: unknown back end $back_end" >&2
    exit 2
    ;;
esac

run=0
for script in "${scripts[@]}"; do
  run=$((run + 1))
  out="$work/run-$run.out"
  echo "==== run $run: $(basename "$script")"
  (cd "$work" && "$bin" --headless --data-dir "$work/data" --settings "$settings" \
    --log "$work/engine-$run.log" "${app_options[@]}" --script "$script") >"$out" 2>&1
  status=$?
  cat "$out"
  if [ "$status" != 0 ]; then
    fail "run $run ($(basename "$script")) ended with status $status"
  fi
  grep -qF "every line ran and held" "$out" || fail "run $run did not report every line held"
done

# A secret in the clear: the file is named, the value never printed.
leaks=0
for name in "${secrets[@]}"; do
  value="${!name}"
  found="$(grep -rlF -- "$value" "$work/data" "$work"/run-*.out "$work"/engine-*.log \
    "$work/server.log" 2>/dev/null)"
  if [ -n "$found" ]; then
    echo "run-with-server.sh: \$$name is in the clear in:" >&2
    printf '%s\n' "$found" | sed 's/^/  /' >&2
    leaks=1
  fi
done
[ "$leaks" = 0 ] || fail "a password is stored or printed in the clear"

# Checks: what the back end kept, read after the runs. A check file is bash
# run here, in a subshell, with
#   DB, UPLOADS, WORK, DATA  the server's database and story uploads, the
#                            work folder and the app's data folder
#   sql QUERY                prints the rows (columns split by |) of the database
#   expect_sql QUERY WANT    the rows must read WANT exactly (lines by \n)
#   expect_same_file A B     the two files must hold the same bytes
#   dumped TARGET [RUN]      the JSON value that "dump TARGET" printed in run
#                            RUN (default: the last), "none" when it did not
#   app_option NAME          the value given to the app option NAME after "--"
#   TOOL                     the brindle-tool binary (BRINDLE_TOOL), empty
#                            when none was given
#   brindle_tool ARG...      runs it with ARGs (save-file dump "$DATA/gameData.sv")
#   check_fail MESSAGE       fails the check
# A failing check names its file and what it found.
export DB="$work/server.db" UPLOADS="$work/uploads" WORK="$work" DATA="$work/data"
TOOL=""
[ -n "${BRINDLE_TOOL:-}" ] && TOOL="$(absolute "$BRINDLE_TOOL")"
export TOOL
sql() { sqlite3 -batch -noheader -separator '|' "$DB" "$1"; }
check_fail() {
  echo "run-with-server.sh: $(basename "$check"): $*" >&2
  exit 1
}
expect_sql() {
  local found
  found="$(sql "$1")" || check_fail "the query failed: $1"
  [ "$found" = "$2" ] || check_fail "$1"$'\n'"  wanted: $2"$'\n'"  found:  $found"
}
expect_same_file() {
  [ -f "$1" ] || check_fail "no file $1"
  [ -f "$2" ] || check_fail "no file $2"
  cmp -s -- "$1" "$2" || check_fail "$1 and $2 differ"
}
dumped() {
  local target="$1" file="$work/run-${2:-$run}.out" value
  value="$(awk -v p="$target = " 'index($0, p) == 1 { v = substr($0, length(p) + 1) }
    END { if (v != "") print v }' "$file")"
  printf '%s\n' "${value:-none}"
}
brindle_tool() {
  [ -n "$TOOL" ] || check_fail "no brindle-tool (BRINDLE_TOOL) was given"
  "$TOOL" "$@"
}
app_option() {
  local i
  for ((i = 0; i + 1 < ${#app_options[@]}; i++)); do
    [ "${app_options[i]}" = "$1" ] && { printf '%s\n' "${app_options[i + 1]}"; return 0; }
  done
  check_fail "no app option $1"
}
for check in "${checks[@]}"; do
  echo "==== check: $(basename "$check")"
  # shellcheck disable=SC1090
  (source "$check") || fail "the check $(basename "$check") failed"
done
echo "run-with-server.sh: $run runs${checks[*]:+ and ${#checks[@]} checks} passed; no password" \
  "in the clear under the data folder, in the app's output and logs or in the server's log"
exit 0
