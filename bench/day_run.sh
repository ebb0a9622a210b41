#!/usr/bin/env bash
# A day of the commissioned example unit in virtual time, as its operators would live it: vornbox
# with the simulated turbine and every simulated node the configuration can use (the actuator units
# 1-4 and 9 on network A, the remote I/O nodes 1-5 on network B, the KB-7 unit on network C), Modbus
# port 2 in service. In a new state folder it applies the example with the nodes and the port
# enabled, starts the turbine through the service tool, moves its speed reference through the
# service tool and through a Modbus master (libmodbus), trips it, stops the controller and starts it
# again (the stored settings must come back), starts the turbine again, moves it again, trips it
# half an hour before the end and runs on to the end of the day of controller time. The actuator
# units must be attached and in their run state on every run after the settings, and their summary
# alarms clear at each start and trip. Then it checks: no slip in any rate group on any status line,
# every run of the controller ended with status 0, the EE file whole and loaded by a last start with
# every applied setting, and the logs complete (bench/day_run_check.py: the event log across its
# roll to ae_eventlog.bak, each trend print whole, the value log's saves counted).
#
# A fresh unit writes a few KiB of events a day, far from the 500 KiB at which the event log rolls
# over: the state folder's event log is seeded with lines of an earlier day up to a little below
# that limit, so that the roll falls inside the run.
#
#   bench/day_run.sh [--hours H] [--state DIR]      (default 24 hours, var/dayrun-DATE-TIME)
#
# Takes tens of wall minutes for a whole day: a benchmark, never part of the test run. Needs the
# release build of vornbox, svc, ee_probe and modbus_master (it builds them).
set -euo pipefail
cd "$(dirname "$0")/.."

hours=24
state=
while (($#)); do
  case "$1" in
    --hours) hours=$2; shift 2 ;;
    --state) state=$2; shift 2 ;;
    *) echo "usage: bench/day_run.sh [--hours H] [--state DIR]" >&2; exit 2 ;;
  esac
done
# Each trip comes half an hour before its run ends, so that the turbine has coasted down to a
# stop (the application refuses to stop while it turns) and the run's stop is a clean one.
((hours >= 2)) || { echo "day_run: a run of at least 2 hours" >&2; exit 2; }
cmake --preset default >/dev/null
cmake --build --preset default -j 3 --target vornbox svc ee_probe modbus_master >/dev/null

vornbox=$PWD/build/release/vornbox/vornbox
svc=$PWD/build/release/tools/svc/svc
ee_probe=$PWD/build/release/bench/ee_probe
modbus_master=$PWD/build/release/bench/modbus_master
if [[ -z "$state" ]]; then state=var/dayrun-$(date +%Y%m%d-%H%M%S); fi
rm -rf "$state"
mkdir -p "$state/Applications" "$state/prints"
state=$(cd "$state" && pwd)
apps=$state/Applications
ee=$apps/6402-1183_a.ee
port=$(bash scripts/free_port.sh)
mport=$((port + 1))
wall_start=$(date +%s.%N)
failures=0

say() { echo "day_run: $*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }
# The script's own output, for a die wherever it happens: inside a command substitution (an `ask`
# that gets no answer), where stdout is the answer, or under a caller that discards stdout.
exec {report}>&1
# A die inside a command substitution cannot end the script itself: it has the main shell end,
# whose exit stops the controller.
die() {
  say "FAIL: $*" >&"$report"
  if [[ $BASHPID != "$$" ]]; then
    kill -TERM "$$"
    exit 1
  fi
  stop_controller >&"$report" || true
  exit 1
}

# The service account of the unit, its password only in the state folder.
(umask 077 && head -c 12 /dev/urandom | base64 | tr -d '/+=' >"$state/service.password")
"$svc" account service 11 <"$state/service.password" >"$state/accounts"
export SVC_PASSWORD=$(cat "$state/service.password")

# The settings of this run: the commissioned example, the actuator units, the remote I/O nodes and
# the KB-7 unit, Modbus port 2 used and written to, a short Modbus time-out (so that each master finds the port
# free soon after the one before), and the condition monitor's periodic save every hour after the first two.
settings=$state/day.settings
cat vornbox/example_unit.settings - >"$settings" <<'EOF'

# --- The day run: every simulated node, Modbus port 2, hourly value-log saves --------------------
# The actuator units 1-4 at their own nodes 1-4, read from only: the example's HP valve stays on its
# actuator output. Unit 9 at node 9 is the trip-and-throttle valve's, a QX-9 valve on CAN, which
# wants its health on a contact input: contact input 4 (open on the simulated board) inverted.
CNFG_RX4.ENA_RX4_CAN.IN 1
CNFG_RX4.NODE_RO.IN_1 1
CNFG_RX4.NODE_RO.IN_2 1
CNFG_RX4.NODE_RO.IN_3 1
CNFG_RX4.NODE_RO.IN_4 1
CNFG_TTV.TTV_USED.IN 1
CNFG_TTV.QX9_TTV_USED.IN 1
CNFG_TTV.TTV_CAN_ENA.IN 1
CNFG_BI.BI_04.QT_BI_FUNCT 105
CNFG_BI.BI_04.QT_BI_INVRT 1
CNFG_CAN2.USE_ZN.IN 1
CNFG_CAN2.ZN1_ENA.IN 1
CNFG_CAN2.ZN2_ENA.IN 1
CNFG_CAN2.ZN3_ENA.IN 1
CNFG_CAN2.ZN4_ENA.IN 1
CNFG_CAN2.ZN5_ENA.IN 1
CNFG_CAN3.QT_KB7 1
CNFG_COMMS.LINK2_USED.IN 1
CNFG_COMMS.PORT2_WRT_ENBL.IN 1
RMT_LOCAL.MOD2_ENB.IN 1
MOD.MOD1.TIME_OUT_2 1
COND_MON.RSTNVTRIG.IN_2 2
EOF

# An event log of an earlier day, up to 6 KiB below the 500 KiB roll.
python3 - "$apps/ae_eventlog.csv" <<'EOF'
import sys
limit, lines, k = 512000 - 6144, [], 0
size = 0
while True:
    k += 1
    line = "2019-Dec-31 %02d:%02d:%02d.%03d,DAY_RUN.SEED.SEL_%d,Seeded event %d of an earlier day,,500\n" % (
        (k // 3600) % 24, (k // 60) % 60, k % 60, k % 1000, k % 200 + 1, k)
    if size + len(line) > limit:
        break
    lines.append(line)
    size += len(line)
open(sys.argv[1], "w").write("".join(lines))
EOF
cp "$apps/ae_eventlog.csv" "$state/eventlog.seed"

# --- The controller and its console ---------------------------------------------------------------
# The console keeps every line but the status lines, of which it keeps one a minute and every one
# that shows a slip (the slip counts grow from an application start on, so a slip shows on every
# later line of that start).
pid=
run_count=0
console=
start_controller() {  # run-for seconds
  run_count=$((run_count + 1))
  console=$state/console-$run_count.txt
  local args=(--virtual-time --sim-turbine --app-dir "$apps" --accounts "$state/accounts"
              --port-map "666=$port,502=$mport")
  if (($1 > 0)); then args+=(--run-for "$1"); fi
  # The script's own output is not theirs: a process left behind must not hold it open.
  ( exec {report}>&-
    "$vornbox" "${args[@]}" </dev/null 2>&1 &
    echo $! >"$state/vornbox.pid"
    wait $!
    echo "vornbox: exit status $?" ) |
    awk '/^vornbox: [0-9]+s state/ {
           s = $2 + 0; keep = (s % 60 == 0) || ($0 !~ /slips 0\/0\/0\/0\/0$/); if (keep) print; fflush(); next }
         /^vornbox: turbine/ { if (keep) print; fflush(); next }
         { print; fflush() }' >"$console" {report}>&- &
  pid=$!
  serving
}
# The second of the console's last status line; empty before the first (a run shorter than a
# minute keeps none, and finding none must not end the script).
last_second() { { grep -o '^vornbox: [0-9]*s state' "$console" || true; } | tail -1 | tr -dc 0-9; }
# Waits until the console shows the status line of that second (a multiple of 60) or more.
wait_second() {
  local want=$1
  while :; do
    local last
    last=$(last_second)
    if [[ -n "$last" ]] && ((last >= want)); then return 0; fi
    grep -q '^vornbox: exit status' "$console" && die "run $run_count ended before ${want}s"
    sleep 0.2
  done
}
# The end of a run: its exit status, which must be 0.
wait_controller() {
  wait "$pid" || true
  local status
  status=$(sed -n 's/^vornbox: exit status //p' "$console")
  [[ "$status" == 0 ]] || fail "run $run_count ended with status ${status:-none}"
  grep -Eq 'Segmentation|Aborted|AddressSanitizer|terminate called' "$console" && fail "run $run_count crashed"
  grep -q 'the application refused to stop' "$console" && fail "run $run_count: the application refused to stop"
  pid=
}
stop_controller() {
  [[ -n "$pid" ]] || return 0
  kill -TERM "$(cat "$state/vornbox.pid")" 2>/dev/null || true
  wait_controller
}
# However the script ends, no controller is left running.
trap 'stop_controller >&"$report" || true' EXIT
trap 'exit 1' TERM

# --- One service-tool connection, a command at a time -------------------------------------------
# While a client is connected the controller's time runs no faster than the wall clock.
tool_open() {
  coproc TOOL { exec {report}>&-; "$svc" --port "$port" --user service run - 2>>"$state/svc.err"; }
}
tool_close() {
  exec {TOOL[1]}>&-
  wait "$TOOL_PID" || fail "the service tool ended with an error (see svc.err)"
}
tell() { printf '%s\n' "$@" >&"${TOOL[1]}"; }
ask() {  # prints the value that `read NAME` answers
  local line
  printf 'read %s\n' "$1" >&"${TOOL[1]}"
  IFS= read -r -t 120 line <&"${TOOL[0]}" || die "no answer to read $1 (see svc.err)"
  echo "${line#* = }"
}
now() { ask _CONTROL_TIME; }
pause() {
  tell "pause $1"
  now >/dev/null
}
serving() {
  for _ in $(seq 200); do
    "$svc" --port "$port" ping >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  die "the controller does not serve (run $run_count)"
}
# Waits up to LIMIT controller seconds until `NAME OP VALUE` holds.
until_value() {
  local limit=$1 name=$2 op=$3 want=$4 from v
  from=$(now)
  while :; do
    v=$(ask "$name")
    awk -v v="$v" -v w="$want" "BEGIN { exit !(v $op w) }" && return 0
    awk -v a="$(now)" -v b="$from" -v l="$limit" 'BEGIN { exit !(a - b > l) }' && return 1
    tell "pause 0.2"
  done
}
expect_value() {  # LIMIT NAME OP VALUE WHAT
  until_value "$1" "$2" "$3" "$4" || fail "$5: $2 is $(ask "$2"), not $3 $4 within $1 s"
}

# --- Modbus port 2, as a plant's control system writes it ----------------------------------------
# Coils from 1: 9 lowers the speed reference while it stands at 1, 10 raises it. The port takes
# writes only from a master it hears polling (a silent port drops its commands after its time-out),
# so the master polls on one connection while it holds the coil (bench/modbus_master.cpp, libmodbus).
hold_coil() {  # COIL SECONDS
  "$modbus_master" "$mport" 2 "$1" "$2" >>"$state/modbus.txt" 2>&1 || fail "Modbus coil $1 not held (see modbus.txt)"
  now >/dev/null
}

# --- The actuator units, as the service tool shows them ----------------------------------------------
units=(1 2 3 4 9)
# Each unit in its run state after the parameter exchange, with its demand taken over CAN.
units_running() {
  local n
  for n in "${units[@]}"; do
    expect_value 10 "RX4_DATA.UNIT$n.S8_RUN_ENA" == 1 "run $run_count: unit $n in run state"
    expect_value 10 "RX4_DATA.UNIT$n.DMD_IN_MODE" == 8 "run $run_count: unit $n on CAN demand"
  done
  say "run $run_count: actuator units ${units[*]} in run state on CAN demand"
}
# Each unit attached at its node on the console of a run. Read once the run has ended: the console
# filter (mawk) takes its input in blocks, so a running controller's console lags.
units_attached() {  # RUN
  local n missing=
  for n in "${units[@]}"; do
    grep -q "^vornbox: simulated actuator unit $n (RX4_DATA.UNIT$n) attached to CAN network A (bus 0) as node $n\$" \
      "$state/console-$1.txt" || missing+=" $n"
  done
  [[ -z "$missing" ]] || { fail "run $1: actuator units$missing not attached"; attached=no; }
}
attached=yes
# The units' summary alarms, which latch at the application's start before the units' first
# messages, clear with the reset and stay clear.
units_alarms() {
  local n
  for n in "${units[@]}"; do
    [[ "$(ask RX4_DATA_N$n.ALM_SUM.OR)" == 0 ]] || fail "$1: the summary alarm of actuator unit $n stands"
  done
}

# --- The turbine, as the operator runs it ----------------------------------------------------------
reset_and_start() {
  tell "write SHUTDOWNS.TUNABLE_TRIP.IN 0" "write RESET.DEBUG_RST.TRIGGER 1" "pause 1" "write RESET.DEBUG_RST.TRIGGER 0"
  expect_value 10 SHUTDOWNS.ANY_SD.B_NAME == 0 "reset"
  expect_value 15 SPDC.A00_STEP.SFC_STEP == 1 "ready to start"
  expect_value 15 START.STRT_PRM_D.DELAY == 0 "start permissive"
  started_at=$(now)
  tell "write START.START.IN_3 1" "pause 1" "write START.START.IN_3 0"
  expect_value 90 SPDC.A08_STEP.SFC_STEP == 1 "start to minimum governor"
  expect_value 20 MPU.TURB_SPD.A_NAME '>' 2990 "speed at minimum governor"
  units_alarms "start $((starts + 1))"
  starts=$((starts + 1))
}
# Moves the reference by a held raise or lower, from the service tool or a Modbus coil, and
# waits for the turbine to follow it.
move() {  # svc|modbus raise|lower SECONDS
  local before after
  before=$(ask IFACE_OUT_SPEED.SPEED_REF.A_NAME)
  if [[ $1 == svc ]]; then
    local input=IFACE_IN_SPEED.RSE_LWR.IN_1
    [[ $2 == lower ]] && input=IFACE_IN_SPEED.RSE_LWR.IN_2
    tell "write $input 1" "pause $3" "write $input 0"
  else
    local c=10
    [[ $2 == lower ]] && c=9
    hold_coil $c "$3"
  fi
  tell "pause 1"
  after=$(ask IFACE_OUT_SPEED.SPEED_REF.A_NAME)
  if [[ $2 == raise ]]; then
    awk -v a="$after" -v b="$before" 'BEGIN { exit !(a > b + 5) }' || fail "$1 raise: reference $before -> $after"
    expect_value 30 MPU.TURB_SPD.A_NAME '>' "$(awk -v a="$after" 'BEGIN { print a - 10 }')" "$1 raise followed"
  else
    awk -v a="$after" -v b="$before" 'BEGIN { exit !(a < b - 5) }' || fail "$1 lower: reference $before -> $after"
    expect_value 30 MPU.TURB_SPD.A_NAME '<' "$(awk -v a="$after" 'BEGIN { print a + 10 }')" "$1 lower followed"
  fi
  say "  $1 $2 ${3} s: reference $before -> $after rpm"
  moves=$((moves + 1))
}
# The tunable trip, the coast-down, and the trend print the trip brings 20 s later, kept aside
# with what it must span: from the turbine's start (which starts the recording) to 20 s after the
# trip, or the whole buffer when that is longer.
trip() {
  local tag=$1 speed capacity tripped_at f printed=
  local -A sums
  for f in "$apps"/TREND_DLOG*.log; do [[ -e $f ]] && sums[$f]=$(md5sum <"$f"); done
  capacity=$(ask DATALOG_SLOW.DATATIME.A_NAME)
  speed=$(ask MPU.TURB_SPD.A_NAME)
  units_alarms "$tag"
  tripped_at=$(now)
  tell "write SHUTDOWNS.TUNABLE_TRIP.IN 1"
  expect_value 2 SHUTDOWNS.ANY_SD.B_NAME == 1 "trip"
  expect_value 2 IFACE_OUT_VLV.HP_DMD.A_NAME == 0 "HP demand after the trip"
  expect_value 20 MPU.TURB_SPD.A_NAME '<' "$(awk -v s="$speed" 'BEGIN { print s - 300 }')" "coast-down"
  tell "write SHUTDOWNS.TUNABLE_TRIP.IN 0"
  trips=$((trips + 1))
  for _ in $(seq 60); do
    pause 1
    for f in "$apps"/TREND_DLOG*.log; do
      [[ "${sums[$f]:-}" == "$(md5sum <"$f")" ]] || printed=$f
    done
    [[ -n "$printed" ]] && break
  done
  if [[ -z "$printed" ]]; then
    fail "$tag: no trend file was printed within 60 s"
    return
  fi
  pause 2  # the print's end
  cp "$printed" "$state/prints/$tag.log"
  echo "$started_at $tripped_at $capacity" >"$state/prints/$tag.span"
  say "  $tag: at $(awk -v t="$tripped_at" 'BEGIN { printf "%.0f", t - 1577836800 }') s of the run, speed $speed rpm," \
    "trend printed to $(basename "$printed")"
}

# The stretches with no client connected, when virtual time runs as fast as the host allows: their
# controller seconds and wall seconds.
free_sim=0
free_wall=0
free_run() {  # UNTIL_SECOND (of the run), or 0 for the end of the run; the tool is open
  local from wall_from
  from=$(awk -v t="$(now)" 'BEGIN { printf "%.0f", t - 1577836800 }')
  tool_close
  wall_from=$(date +%s.%N)
  if (($1 > 0)); then wait_second "$1"; else wait_controller; fi
  local end=$1
  ((end > 0)) || end=$run_length
  free_sim=$((free_sim + end - from))
  free_wall=$(awk -v a="$free_wall" -v b="$(date +%s.%N)" -v c="$wall_from" 'BEGIN { print a + b - c }')
}

starts=0
moves=0
trips=0
total=$((hours * 3600))

# --- Run 1: the fresh unit, the settings applied ---------------------------------------------------
say "state folder $state, a day of $hours h of controller time"
start_controller 0
"$svc" --port "$port" --user service apply "$settings" >"$state/apply.txt" 2>&1 || die "apply: $(cat "$state/apply.txt")"
sleep 1
serving
tool_open
expect_value 30 CNFG_CAN3.QT_KB7 == 1 "settings in force after the restart"
tool_close
stop_controller
run1=$(last_second)
run1=$(( (${run1:-0} + 59) / 60 * 60 ))
# Modbus as the installation keeps it: the communication option the service tool does not offer.
"$ee_probe" "$ee" set C_COMM.C1.IN 1 || die "the EE file could not be set"
"$ee_probe" "$ee" || fail "the EE file after the settings"
say "run 1: the settings applied in about ${run1} s"

# --- Run 2: start, moves, trip -----------------------------------------------------------------------
run2=$((total / 6 / 60 * 60))
((run2 >= 2400)) || run2=2400
trip2=$((run2 - 1800))
run_length=$run2
start_controller "$run2"
grep -q "Creating new save-file" "$console" && fail "run 2 did not load the EE file"
tool_open
units_running
reset_and_start
move svc raise 10
move modbus raise 10
move modbus lower 5
move svc lower 5
say "run 2: turbine started, free run to ${trip2} s"
free_run "$trip2"
tool_open
trip trip-1
free_run 0
cp "$apps/6402-1183_a.nlg" "$state/value-log.run2" 2>/dev/null || fail "no value log after run 2"
say "run 2: ended at ${run2} s"

# --- Run 3: restart, stored settings back, start again, moves, trip near the end -----------------------
run3=$((total - run1 - run2))
trip3=$(( (run3 - 1800) / 60 * 60 ))
run_length=$run3
start_controller "$run3"
grep -q "Creating new save-file" "$console" && fail "run 3 did not load the EE file"
tool_open
# Every applied setting reads back as applied.
read_settings() {
  local name value got bad=0
  while read -r name value _; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    got=$(ask "$name")
    awk -v a="$got" -v b="$value" 'BEGIN { exit !(a + 0 == b + 0) }' || { fail "$name reads $got, applied $value"; bad=1; }
  done <"$settings"
  return $bad
}
read_settings && say "run 3: every applied setting came back"
restored=$(printf "%.0f" "$(ask COND_MON.NV_MEM_LOG.COUNT)")
units_running
reset_and_start
move modbus raise 8
move svc raise 8
move svc lower 4
say "run 3: turbine started again, free run to ${trip3} s"
free_run "$trip3"
tool_open
trip trip-2
free_run 0
say "run 3: ended at ${run3} s"

# --- Run 4: a last start reads the EE file as it stands ------------------------------------------------
"$ee_probe" "$ee" || fail "the EE file at the end"
ee_sum=$(md5sum <"$ee")
start_controller 0
grep -q "Creating new save-file\|Error in ReadEETable\|ReadValidateEEFileHeading" "$console" && fail "run 4 did not load the EE file"
tool_open
read_settings && say "run 4: the EE file loads with every applied setting"
units_running
tool_close
stop_controller
[[ "$(md5sum <"$ee")" == "$ee_sum" ]] && say "run 4: the EE file is unchanged by a start and a stop"

# --- The checks ----------------------------------------------------------------------------------------
wall_end=$(date +%s.%N)
slipped=$(grep -h '^vornbox: [0-9]*s state' "$state"/console-*.txt | grep -cv 'slips 0/0/0/0/0$' || true)
((slipped == 0)) || fail "$slipped status lines show slips"
for r in 2 3 4; do units_attached $r; done
statuslines=$({ grep -h '^vornbox: [0-9]*s state' "$state"/console-*.txt || true; } | wc -l)
python3 bench/day_run_check.py --apps "$apps" --state "$state" --starts "$starts" --trips "$trips" \
  --restored "$restored" --run3 "$run3" --save-hours 2 || failures=$((failures + 1))
controller=$((run1 + run2 + run3))
wall=$(awk -v a="$wall_end" -v b="$wall_start" 'BEGIN { printf "%.0f", a - b }')
say "summary: $controller s of controller time in $wall s of wall time" \
  "($(awk -v c="$controller" -v w="$wall" 'BEGIN { printf "%.0f", c / w }') simulated s per wall s over all;" \
  "$free_sim s with no client connected in $(printf %.0f "$free_wall") s of wall time," \
  "$(awk -v c="$free_sim" -v w="$free_wall" 'BEGIN { printf "%.0f", c / w }') simulated s per wall s)"
say "summary: $run_count runs of the controller, $starts starts, $moves moves of the reference" \
  "($(grep -c 'held at 1' "$state/modbus.txt") by Modbus), $trips trips, $statuslines status lines kept" \
  "(one a minute), actuator units ${units[*]} attached on runs 2-4: $attached, slips 0/0/0/0/0 on all: $([[ $slipped == 0 ]] && echo yes || echo no)," \
  "exit status 0 of every run: $(grep -h '^vornbox: exit status' "$state"/console-*.txt | grep -cv 'status 0$' | sed 's/^0$/yes/')"
if ((failures > 0)); then
  say "$failures failures"
  exit 1
fi
say "passed"
