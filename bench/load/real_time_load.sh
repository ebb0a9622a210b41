#!/usr/bin/env bash
# Runs the host program in real time under a load and leaves the judgement of its timing to the
# controller itself: the test fails on a slip the controller counts or declares (its status lines
# and events), on a crash or unclean exit, or when the controller does not answer a ping at the end.
# It measures no time of its own.
#
#   real_time_load.sh VORNBOX SVC [--busy] [--flood SERVICE_FLOOD] [--seconds N]
#
#   --busy            one busy-loop process per core (nproc) beside the controller
#   --flood CLIENT    random and mutated service frames from six connections (service_flood)
#   --seconds N       how long the load lasts (default 20)
set -u
bin=$1 svc=$2
shift 2
busy=0 flood="" seconds=20
while [ $# -gt 0 ]; do
  case $1 in
    --busy) busy=1; shift ;;
    --flood) flood=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "unknown option $1"; exit 2 ;;
  esac
done

dir=$(mktemp -d)
pids=()
vornbox=""
# Whatever ends the script ends what it started: the busy loops, the client, the controller.
cleanup() {
  for p in "${pids[@]}" $vornbox; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

fail() {
  printf 'FAIL: %s\n' "$@"
  echo "---- controller output, status lines aside (last 30 lines) ----"
  grep -vE "^vornbox: [0-9]+s state " "$dir/out" 2>/dev/null | tail -n 30
  echo "---- status lines (first with a slip count, last 5) ----"
  grep -E "^vornbox: [0-9]+s state " "$dir/out" 2>/dev/null | grep -vE "slips 0/0/0/0/0$" | head -n 1
  grep -E "^vornbox: [0-9]+s state " "$dir/out" 2>/dev/null | tail -n 5
  exit 1
}

free_port=$(dirname "$0")/../../scripts/free_port.sh
service_port=$(bash "$free_port")
modbus_port=$(bash "$free_port")
[ "$modbus_port" != "$service_port" ] || modbus_port=$(bash "$free_port")
[ -n "$service_port" ] && [ -n "$modbus_port" ] || fail "no free port"

# Each ping is a connection of its own, which the controller holds until it has been idle for 22 s:
# the first ping, the six of the flood and the last fit its eight.
answers() { timeout 30 "$svc" --port "$service_port" ping >/dev/null 2>&1; }

# The run's own end lies well past the SIGTERM: it only ends a controller the script has left behind.
args=(--app-dir "$dir/apps" --port-map "666=$service_port,502=$modbus_port" --run-for $((seconds + 120)))
if [ -n "$flood" ]; then
  # An account of the lowest service level: the flood's logins succeed and its reads are served,
  # while no request it can make changes the controller's state (writes, saves, shutdown and reset
  # need higher levels).
  export SVC_PASSWORD=flood-password
  "$svc" account reader 1 >"$dir/accounts" || fail "no account line"
  args+=(--accounts "$dir/accounts")
fi
"$bin" "${args[@]}" >"$dir/out" 2>&1 &
vornbox=$!

# Stops the controller and judges the run by every verdict at once: judge ANSWERED [WHAT_DID_NOT_ANSWER].
judge() {
  local answered=$1 rc status slipping declared problems=()
  kill -TERM "$vornbox" 2>/dev/null
  # A controller that does not stop is ended, and said so below, rather than left to hold the test.
  for _ in $(seq 300); do kill -0 "$vornbox" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$vornbox" 2>/dev/null
  wait "$vornbox"
  rc=$?
  vornbox=""
  status=$(grep -E "^vornbox: [0-9]+s state " "$dir/out")
  slipping=$(printf '%s\n' "$status" | grep -vE "slips 0/0/0/0/0$" | head -n 1)
  declared=$(grep -E "Slip detected" "$dir/out" | head -n 1)
  echo "status lines: $(printf '%s\n' "$status" | grep -c .); last: $(printf '%s\n' "$status" | tail -n 1)"
  [ -z "$declared" ] || problems+=("the controller declared a slip: $declared")
  [ -z "$slipping" ] || problems+=("the controller counted late releases: $slipping")
  [ "$rc" -eq 0 ] || problems+=("vornbox exited with $rc")
  grep -q "SIGTERM received" "$dir/out" || problems+=("vornbox did not stop on SIGTERM")
  [ "$answered" -eq 0 ] || problems+=("${2:-no answer to a ping at the end}")
  printf '%s\n' "$status" | tail -n 1 | grep -q " state 9 " || problems+=("the application is not running at the end")
  [ ${#problems[@]} -eq 0 ] || fail "${problems[@]}"
}

# The load starts once the controller serves: its platform is up and its service port answers.
up=1
for _ in $(seq 300); do
  answers && { up=0; break; }
  kill -0 "$vornbox" 2>/dev/null || break
  sleep 0.1
done
[ "$up" -eq 0 ] || judge 1 "the controller did not come up: no answer to a ping"

busy_loop() {
  local end=$((SECONDS + $1))
  while ((SECONDS < end)); do :; done
}
if [ "$busy" = 1 ]; then
  # Each loop ends by itself a little after the run, should the script be killed before its trap.
  for _ in $(seq "$(nproc)"); do busy_loop $((seconds + 30)) & pids+=($!); done
fi
flood_rc=0
if [ -n "$flood" ]; then
  "$flood" --port "$service_port" --seconds "$seconds" --user reader &
  pids+=($!)
  wait $!
  flood_rc=$?
else
  sleep "$seconds"
fi
# Only the load's own processes: a bare wait would also wait for the controller, to its run's end.
if [ ${#pids[@]} -gt 0 ]; then
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait "${pids[@]}" 2>/dev/null
fi
pids=()

answers
judge $?
[ "$flood_rc" -eq 0 ] || fail "the controller answered none of the flood's frames"
echo "no slip in $seconds s of real time under load:$([ "$busy" = 1 ] && echo " busy loops on $(nproc) cores")${flood:+ service flood}"
