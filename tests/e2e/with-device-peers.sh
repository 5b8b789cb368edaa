#!/usr/bin/env bash
# Runs a command (run-with-server.sh ...) with the device adapters' real peers
# on buses of its own, so that the app finds them as it would on a desktop:
#   with-device-peers.sh [--bluez DEVICES] [--keyring] -- COMMAND...
# --bluez DEVICES: a system bus with BlueZ's mock (python3-dbusmock, bluez5
#   template): one powered adapter and the devices of the file, one a line,
#   "ADDRESS<TAB>NAME<TAB>RSSI<TAB>COMPANY<TAB>HEX" (COMPANY and HEX: the
#   manufacturer data, as numbers and hex bytes; "-" for none).
# --keyring: a session bus with a keyring daemon (gnome-keyring) whose login
#   keyring is unlocked, its files in this run's folder.
# COMMAND sees DBUS_SYSTEM_BUS_ADDRESS / DBUS_SESSION_BUS_ADDRESS naming them
# and BRINDLE_E2E_PRIVATE_BUS=1, which keeps run-with-server.sh from hiding
# the buses; a bus not asked for points nowhere.
set -u
bluez="" keyring=0
while [ $# -gt 0 ]; do
  case "$1" in
    --bluez) bluez="$2"; shift 2 ;;
    --keyring) keyring=1; shift ;;
    --) shift; break ;;
    *) echo "with-device-peers.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "with-device-peers.sh: no command" >&2; exit 2; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "with-device-peers.sh: $*" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "---- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

# Waits (real time) until COMMAND succeeds; the peers start in real time.
wait_until() {
  for _ in $(seq 1 100); do timeout 5 "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# A bus of this run's own that starts no service by itself.
start_bus() {
  local name="$1"
  cat >"$work/$name.conf" <<CONF
<busconfig><type>session</type><listen>unix:path=$work/$name.socket</listen>
<auth>EXTERNAL</auth><policy context="default">
<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
</policy></busconfig>
CONF
  dbus-daemon --config-file="$work/$name.conf" --nofork --nopidfile >"$work/$name.log" 2>&1 &
  pids+=($!)
  wait_until test -S "$work/$name.socket" || fail "the $name bus did not start"
  bus_address="unix:path=$work/$name.socket"
}

export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
export BRINDLE_E2E_PRIVATE_BUS=1

if [ -n "$bluez" ]; then
  start_bus system
  DBUS_SYSTEM_BUS_ADDRESS="$bus_address"
  /usr/bin/python3 -m dbusmock --system --template bluez5 >"$work/bluez.log" 2>&1 &
  pids+=($!)
  mock() { timeout 5 gdbus call --system --dest org.bluez "$@"; }
  wait_until gdbus call --system --dest org.bluez --object-path / --method org.bluez.Mock.AddAdapter hci0 "brindle e2e" ||
    fail "BlueZ's mock did not answer"
  while IFS=$'\t' read -r address name rssi company hex; do
    case "$address" in '' | '#'*) continue ;; esac
    path="$(mock --object-path / --method org.bluez.Mock.AddDevice hci0 "$address" "$name" |
      sed -e "s/^('//" -e "s/',)\$//")" || fail "cannot add the device $address"
    data="@a{qv} {}"
    if [ "$company" != - ]; then
      bytes="$(printf '%s' "$hex" | sed -e 's/../0x&, /g' -e 's/, $//')"
      data="{uint16 $company: <[byte $bytes]>}"
    fi
    for property in "RSSI <int16 $rssi>" "ManufacturerData <$data>"; do
      # shellcheck disable=SC2086
      mock --object-path "$path" --method org.freedesktop.DBus.Properties.Set \
        org.bluez.Device1 ${property%% *} "${property#* }" >/dev/null ||
        fail "cannot set the device $address"
    done
  done <"$bluez"
fi

if [ "$keyring" = 1 ]; then
  start_bus session
  DBUS_SESSION_BUS_ADDRESS="$bus_address"
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/runtime"
  # The login keyring, made and unlocked with a password of this run's own.
  printf '%s' "unlock-$RANDOM$RANDOM" |
    gnome-keyring-daemon --foreground --unlock --components=secrets >"$work/keyring.log" 2>&1 &
  pids+=($!)
  wait_until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetNameOwner org.freedesktop.secrets ||
    fail "the keyring daemon did not answer"
fi

"$@"
