#!/usr/bin/env bash
# Runs a command beside a private PostgreSQL cluster: a fresh cluster in a
# temporary folder (trust authentication, listening on 127.0.0.1 only, its
# socket in that folder), one database "brindle", its URL exported as
# BRINDLE_TEST_POSTGRES. The cluster is stopped and the folder removed
# however the command ends; the command's exit status is this script's.
#
#   scripts/with-postgres.sh -- COMMAND [ARGUMENT...]
#
# initdb and postgres refuse to run as root: as root they run as the
# "postgres" system user, who then owns the folder.
set -euo pipefail

if [[ "${1:-}" == "--" ]]; then
  shift
fi
if (($# == 0)); then
  echo "usage: $0 -- COMMAND [ARGUMENT...]" >&2
  exit 2
fi

bindir="${BRINDLE_POSTGRES_BIN:-}"
if [[ -z "$bindir" ]]; then
  for candidate in /usr/lib/postgresql/*/bin; do
    [[ -x "$candidate/initdb" ]] && bindir="$candidate"
  done
fi
if [[ ! -x "$bindir/initdb" ]]; then
  echo "with-postgres: no initdb found; install the postgresql package" >&2
  exit 1
fi

as_owner() {
  if (($(id -u) == 0)); then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

dir="$(mktemp -d "${TMPDIR:-/tmp}/brindle-postgres.XXXXXX")"
if (($(id -u) == 0)); then
  chown postgres: "$dir"
fi
cleanup() {
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! as_owner "$bindir/initdb" -D "$dir/data" -U brindle -A trust -E UTF8 --locale=C.UTF-8 \
  --no-sync >"$dir/initdb.log" 2>&1; then
  cat "$dir/initdb.log" >&2
  exit 1
fi

# A port taken between the probe and the start only costs another try.
started=0
for _ in 1 2 3 4 5 6 7 8; do
  port=$((20000 + RANDOM % 40000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    continue
  fi
  if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 start \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c max_connections=200 \
        -c fsync=off -c synchronous_commit=off -c full_page_writes=off" >/dev/null; then
    started=1
    break
  fi
done
if ((started == 0)); then
  echo "with-postgres: the cluster did not start" >&2
  cat "$dir/server.log" >&2 || true
  exit 1
fi

as_owner "$bindir/createdb" -h 127.0.0.1 -p "$port" -U brindle brindle
export BRINDLE_TEST_POSTGRES="postgresql://brindle@127.0.0.1:$port/brindle"

set +e
"$@"
status=$?
set -e
exit "$status"
