#!/usr/bin/env bash
# Builds the controller and starts it on the simulated platform with the simulated turbine, in
# real time. Without --app-dir it runs a fresh unit in a new state folder under var/ and applies
# the commissioned example (vornbox/example_unit.settings) with the service tool; with --app-dir
# it keeps that folder's settings, and prints the command that applies the example where they fail
# the configuration checks. It prints the service-tool commands that start and trip the turbine.
# Other options go to vornbox (see build/release/vornbox/vornbox --help); a relative path among
# them names a file from the folder run.sh was called in, as any program's would.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
repo=$PWD
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target vornbox svc

# Absolute, as they are printed for pasting in any folder.
vornbox=$repo/build/release/vornbox/vornbox
svc=$repo/build/release/tools/svc/svc
example=$repo/vornbox/example_unit.settings
args=("$@")
# vornbox's options that take a file or folder, and those that take another value, read in its order.
for ((i = 0; i < ${#args[@]} - 1; i++)); do
  case ${args[i]} in
    --app-dir | --accounts | --access-codes | --pair-file | --can-log)
      [[ -z "${args[i + 1]}" || ${args[i + 1]} == /* ]] || args[i + 1]=$caller/${args[i + 1]}
      ((++i)) ;;
    --listen | --port-map | --peer-map | --run-for | --pair | --pair-relay | --build-stamp) ((++i)) ;;
  esac
done
for a in "${args[@]}"; do
  if [[ "$a" == --help || "$a" == -h ]]; then exec "$vornbox" --help; fi
done

# The value that follows an option among the arguments, or nothing.
option() {
  local i
  for ((i = 0; i < ${#args[@]} - 1; i++)); do
    if [[ "${args[i]}" == "$1" ]]; then echo "${args[i + 1]}"; return; fi
  done
}

# The controller's service port 666 moved to 1666 and 502 to 1502 unless a port map says otherwise.
port_map=$(option --port-map)
if [[ -z "$port_map" ]]; then
  port_map=666=1666,502=1502
  args+=(--port-map "$port_map")
fi
# Each port the unit takes on the host: TCP 666 (service) and 502 (Modbus), UDP 5001, 5002 and 5005.
host_port() {
  if [[ ",$port_map," =~ ,$1=([0-9]+), ]]; then echo "${BASH_REMATCH[1]}"; else echo "$1"; fi
}
port=$(host_port 666)
modbus_port=$(host_port 502)
udp_ports=("$(host_port 5001)" "$(host_port 5002)" "$(host_port 5005)")

# A port held already belongs to another program, such as a unit started before on the same ports:
# the controller there would give up on its server or lose its datagrams, and the service tool below
# would reach the other unit, whose trip needs no login. The host's socket tables show a holder
# without connecting to it: a connection would take one of another unit's few service slots.
listen=$(option --listen)
[[ -z "$listen" ]] && listen=127.0.0.1
# An address that is no dotted IPv4 address is left for vornbox to refuse, in its own words.
dotted=0
octet='(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])'
[[ $listen =~ ^$octet(\.$octet){3}$ ]] && dotted=1
[[ $dotted == 1 ]] || listen=0.0.0.0
# The service tool reaches the unit where it listens; one listening on every address answers on loopback.
svc_host=127.0.0.1
[[ $dotted == 1 && $listen != 0.0.0.0 ]] && svc_host=$listen
# The address as the tables print it: the 32-bit word in the host's byte order.
IFS=. read -r o1 o2 o3 o4 <<<"$listen"
if [[ $(printf '\1\0' | od -An -tu2) == *1 ]]; then
  printf -v listen_hex '%02X%02X%02X%02X' "$o4" "$o3" "$o2" "$o1"
else
  printf -v listen_hex '%02X%02X%02X%02X' "$o1" "$o2" "$o3" "$o4"
fi
# Whether a socket of protocol $1 (tcp: listening; udp: bound) holds port $2 where the unit binds: on
# its address or any address, or anywhere on IPv4 when the unit binds every address. A socket on the
# IPv6 any address counts too (it takes IPv4 as well unless it is IPv6 only).
held() {
  local tables=() t tcp=
  [[ $1 == tcp ]] && tcp=1
  for t in "/proc/net/$1" "/proc/net/${1}6"; do [[ -r "$t" ]] && tables+=("$t"); done
  ((${#tables[@]})) || return 1
  awk -v port="$(printf %04X "$2")" -v tcp="$tcp" -v want="$listen_hex" '
    FNR == 1 { next }
    {
      n = split($2, at, ":"); address = at[1]
      if (at[n] != port || (tcp && $4 != "0A")) next
      if (length(address) == 32) {
        if (address ~ /^0+$/) { found = 1; exit }
        if (address !~ /^0000000000000000(FFFF0000|0000FFFF)/) next
        address = substr(address, 25)
      }
      if (address == want || address == "00000000" || want == "00000000") { found = 1; exit }
    }
    END { exit !found }' "${tables[@]}"
}
taken=()
[[ $dotted == 1 ]] && for p in "$port" "$modbus_port"; do held tcp "$p" && taken+=("TCP $p"); done
[[ $dotted == 1 ]] && for p in "${udp_ports[@]}"; do held udp "$p" && taken+=("UDP $p"); done
if ((${#taken[@]})); then
  printf -v list '%s, ' "${taken[@]}"
  echo "run.sh: another program (another unit?) holds ${list%, } where this unit binds on $listen; stop it, or" \
    "give this unit free ports for all it takes with --port-map 666=PORT,502=PORT,5001=PORT,5002=PORT,5005=PORT" >&2
  exit 1
fi

app_dir=$(option --app-dir)
made_state=0
if [[ -z "$app_dir" ]]; then
  state=$repo/var/unit-$(date +%Y%m%d-%H%M%S)
  while [[ -e "$state" ]]; do state=$state-; done
  app_dir=$state/Applications
  args+=(--app-dir "$app_dir")
  made_state=1
else
  state=$(dirname "$app_dir")
fi
# A state folder of this run's own holds nothing worth keeping until its unit has come up.
unit_up=0
pid=
stop_signal=
# Waits until vornbox has ended; its exit status in vornbox_status.
wait_vornbox() {
  vornbox_status=0
  wait "$pid" 2>/dev/null || vornbox_status=$?
  # A stop signal ends a wait before vornbox has finished stopping.
  while kill -0 "$pid" 2>/dev/null; do
    vornbox_status=0
    wait "$pid" 2>/dev/null || vornbox_status=$?
  done
}
# Every way out: a vornbox still running is stopped (the run failed, or a stop signal asked for it)
# and waited for, so that its last lines come before the prompt.
finish() {
  local status=$?
  if [[ -n "${pid:=${!:-}}" ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    wait_vornbox
  fi
  if [[ $made_state == 1 && $unit_up == 0 ]]; then rm -rf -- "$state"; fi
  # A run stopped by a signal ends as a program that signal ended: 130 after SIGINT (Ctrl-C), 143
  # after SIGTERM, wherever the signal found it.
  case $stop_signal in
    INT) exit 130 ;;
    TERM) exit 143 ;;
  esac
  exit "$status"
}
# The signal may come between starting vornbox and taking its process id.
stop() {
  stop_signal=$1
  pid=${pid:-${!:-}}
  [[ -n "$pid" ]] || exit
  kill -TERM "$pid" 2>/dev/null || true
}
trap 'stop INT' INT
trap 'stop TERM' TERM
trap finish EXIT
mkdir -p "$app_dir"
[[ " ${args[*]} " == *" --sim-turbine "* ]] || args+=(--sim-turbine)

# A service account of the unit's own, its password kept only in the state folder.
password_file=
if [[ -z "$(option --accounts)" ]]; then
  password_file=$state/service.password
  if [[ ! -s "$state/accounts" || ! -s "$password_file" ]]; then
    (umask 077 && head -c 12 /dev/urandom | base64 | tr -d '/+=' >"$password_file")
    "$svc" account service 11 <"$password_file" >"$state/accounts"
  fi
  args+=(--accounts "$state/accounts")
fi
if [[ -n "$password_file" ]]; then
  printf -v password '$(cat %q)' "$password_file"
  export SVC_PASSWORD=$(cat "$password_file")
else
  password='...'
fi
# The command that applies the example, for pasting: with this run's own account where it has one.
if [[ -n "$password_file" ]]; then
  apply_example="SVC_PASSWORD=$password $(printf %q "$svc") --host $svc_host --port $port --user service"
else
  apply_example="$(printf %q "$svc") --host $svc_host --port $port --user NAME"
fi
apply_example+=" apply $(printf %q "$example")"

# A folder without a saved configuration is a fresh unit: it gets the example.
fresh=1
compgen -G "$app_dir/*.ee" >/dev/null && fresh=0

"$vornbox" "${args[@]}" &
pid=$!

tool=("$svc" --host "$svc_host" --port "$port" --user service)
for _ in $(seq 100); do
  [[ -z "$stop_signal" ]] || exit
  if "$svc" --host "$svc_host" --port "$port" ping >/dev/null 2>&1; then
    unit_up=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2 || true
done
[[ -z "$stop_signal" ]] || exit
# A vornbox that ended before its unit was ready (an option or file it refused) has said why; there
# is no unit to start, and its failure is the run's.
if ! kill -0 "$pid" 2>/dev/null; then
  wait_vornbox
  echo "run.sh: vornbox ended before the unit was ready" >&2
  exit $((vornbox_status != 0 ? vornbox_status : 1))
fi
# Running, answered or not: its folder is a unit's from here on.
unit_up=1

# Whether the stored settings fail the configuration checks: 0 yes, 1 no, 2 not judged yet. They
# are judged once the first passes have run (the power-up trip latched, its reset pulse over); a
# unit answers about then, on a slow host a little before. Arguments come before the read.
settings_fail() {
  local out
  out=$("$svc" --host "$svc_host" --port "$port" "$@" read SHUTDOWNS.ANY_SD.B_NAME \
    RESET.PWR_UP_RST.ONE_SHOT CNFG_LATCH.ANY.LATCH_AE 2>/dev/null) || return 2
  [[ $out == *"SHUTDOWNS.ANY_SD.B_NAME = 1"* && $out == *"RESET.PWR_UP_RST.ONE_SHOT = 0"* ]] || return 2
  [[ $out == *"CNFG_LATCH.ANY.LATCH_AE = 1"* ]]
}

if [[ $fresh == 1 ]]; then
  if [[ -n "${SVC_PASSWORD:-}" ]]; then
    echo "run.sh: applying the commissioned example unit $example"
    applied=1
    "${tool[@]}" apply "$example" || applied=0
    [[ -z "$stop_signal" ]] || exit
    if [[ $applied == 0 ]]; then
      # A unit left without its settings trips until they are entered: no start to offer.
      echo "run.sh: the example was not applied; stopping the unit (its state is in $state)" >&2
      exit 1
    fi
  else
    echo "run.sh: a fresh unit; apply $example with: $apply_example"
  fi
elif settings_fail || { [[ $? == 2 ]] && settings_fail pause 3 ';'; }; then
  # Stored settings are never overwritten here, not even the factory values a first run stopped
  # before its apply left behind; the unit itself shows no more than its configuration trip.
  echo "run.sh: the stored settings in $app_dir fail the configuration checks (the unit trips on them);" \
    "apply the commissioned example $example with:"
  echo "  $apply_example"
fi
[[ -z "$stop_signal" ]] || exit

svc_quoted=$(printf %q "$svc")
cat <<EOF
run.sh: the unit's state is in $state (stop with Ctrl-C). Start the turbine (reset, then start):
  SVC_PASSWORD=$password $svc_quoted --host $svc_host --port $port --user service write SHUTDOWNS.TUNABLE_TRIP.IN 0 \\; write RESET.DEBUG_RST.TRIGGER 1 \\; pause 1 \\; write RESET.DEBUG_RST.TRIGGER 0 \\; pause 3 \\; write START.START.IN_3 1 \\; pause 1 \\; write START.START.IN_3 0
run.sh: trip it:
  $svc_quoted --host $svc_host --port $port write SHUTDOWNS.TUNABLE_TRIP.IN 1
EOF
wait_vornbox
exit "$vornbox_status"
