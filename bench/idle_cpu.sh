#!/usr/bin/env bash
# What the idle controller costs the host: vornbox started with nothing to do, its CPU time over a
# stretch of wall time read from /proc/PID/stat (utime + stime, in clock ticks), as a share of one
# core; in real time, in virtual time, and how fast virtual time runs (simulated seconds per wall
# second) alone and while a service client keeps a connection busy with pings. Beside them, in the
# same run: loop_trace's closed loop in virtual time (its rate and CPU), what the host itself costs
# for sleeping and waking as often as the idle controller's CPU thread did in real time (tick_wake:
# about once a kernel tick, where a task's time-out falls, and at interrupts between ticks), the
# real-time cost set against what the controller computes per simulated second in virtual time, and
# what the host charges for the same work done between sleeps rather than back to back.
#
#   bench/idle_cpu.sh [--seconds N] [--build DIR]
#
#   --seconds N   wall seconds measured in each run (default 60; four runs)
#   --build DIR   the build folder (default build/release beside this script's folder)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
build=$root/build/release
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds N] [--build DIR]"; exit 2 ;;
  esac
done
vornbox=$build/vornbox/vornbox
loop_trace=$build/tests/loop_trace
tick_wake=$build/bench/tick_wake
for program in "$vornbox" "$loop_trace" "$tick_wake"; do
  [ -x "$program" ] || { echo "$program is missing: build first (cmake --preset default && cmake --build --preset default)"; exit 1; }
done

dir=$(mktemp -d)
pid=""
client=""
cleanup() {
  for p in $client $pid; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
ticks_per_second=$(getconf CLK_TCK)

port=$(bash "$root/scripts/free_port.sh")
modbus_port=$(bash "$root/scripts/free_port.sh")
[ -n "$port" ] && [ -n "$modbus_port" ] && [ "$port" != "$modbus_port" ] || { echo "no free ports"; exit 1; }

# utime + stime of a process, in clock ticks: fields 14 and 15 of its stat line, counted after the
# command name, which may hold spaces and ends with the last ')'.
cpu_ticks() {
  local line
  line=$(cat "/proc/$1/stat") || return 1
  line=${line##*) }
  set -- $line
  echo $((${12} + ${13}))
}

now_ns() { date +%s%N; }

# How often the emulated CPU's thread (the program's main thread) has slept and woken: its voluntary
# context switches.
cpu_wakes() {
  awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/task/$1/status"
}

# The simulated seconds of the last status line (0 before the first).
simulated_seconds() {
  local s
  s=$(grep -E "^vornbox: [0-9]+s state " "$dir/out" | tail -n 1 | sed -E 's/^vornbox: ([0-9]+)s.*/\1/')
  echo "${s:-0}"
}

# A service client on one connection, pinging as fast as the controller answers, and connecting
# again when the controller closes the connection (in virtual time its idle limit may pass quickly).
ping_loop() {
  local answered=0 reconnects=0
  trap 'echo "$answered $reconnects" >"$dir/pings"; exit 0' TERM
  while :; do
    if exec 3<>"/dev/tcp/127.0.0.1/$port" 2>/dev/null; then
      printf '\x00\x00\x01\x00' >&3 && timeout 5 head -c 7 <&3 >/dev/null || { reconnects=$((reconnects + 1)); continue; }
      while printf '\x01\x00\x01\x00' >&3 2>/dev/null && timeout 5 head -c 4 <&3 >/dev/null; do
        answered=$((answered + 1))
        [ $((answered % 100)) -eq 0 ] && echo "$answered $reconnects" >"$dir/pings"
      done
      exec 3<&-
      reconnects=$((reconnects + 1))
    else
      sleep 0.1
    fi
  done
}

# One run: starts vornbox with the given options, waits until it runs, measures for the given wall
# seconds, stops it. Sets cpu_percent, and rate (simulated seconds per wall second) when status
# lines are on.
measure() {
  local with_client=$1
  shift
  rm -rf "$dir/apps"
  "$vornbox" --app-dir "$dir/apps" --port-map "666=$port,502=$modbus_port" "$@" >"$dir/out" 2>&1 &
  pid=$!
  for _ in $(seq 600); do grep -q "Application is running" "$dir/out" && break; sleep 0.1; done
  if ! grep -q "Application is running" "$dir/out"; then
    echo "vornbox $* did not start:"; cat "$dir/out"; exit 1
  fi
  if [ "$with_client" = 1 ]; then
    # The controller's service port opens a moment after the application runs.
    for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
    ping_loop &
    client=$!
    sleep 1
  fi
  local t0 c0 s0 w0 t1 c1 s1 w1
  t0=$(now_ns); c0=$(cpu_ticks "$pid"); s0=$(simulated_seconds); w0=$(cpu_wakes "$pid")
  sleep "$seconds"
  t1=$(now_ns); c1=$(cpu_ticks "$pid"); s1=$(simulated_seconds); w1=$(cpu_wakes "$pid")
  if [ -n "$client" ]; then
    kill -TERM "$client"; wait "$client"; client=""
  fi
  kill -TERM "$pid"; wait "$pid"; pid=""
  local wall_ms=$(((t1 - t0) / 1000000))
  cpu_percent=$(awk -v c=$((c1 - c0)) -v hz="$ticks_per_second" -v w="$wall_ms" 'BEGIN { printf "%.1f", 100 * c / hz / (w / 1000) }')
  rate=$(awk -v s=$((s1 - s0)) -v w="$wall_ms" 'BEGIN { printf "%.2f", s / (w / 1000) }')
  wakes=$(awk -v n=$((w1 - w0)) -v w="$wall_ms" 'BEGIN { printf "%.0f", n / (w / 1000) }')
}

echo "vornbox idle, $seconds wall seconds a run, $(nproc) cores, host load average $(cut -d" " -f1 /proc/loadavg) at the start,"
echo "CPU time from /proc/PID/stat at $ticks_per_second ticks/s"
measure 0 --quiet
printf '%-58s %8s %% of one core\n' "real time, idle (--quiet): CPU" "$cpu_percent"
printf '%-58s %8s per wall s\n' "real time, idle (--quiet): the CPU thread's wakes" "$wakes"
real_cpu=$cpu_percent real_wakes=$wakes
measure 0 --quiet --virtual-time --run-for 100000000
printf '%-58s %8s %% of one core\n' "virtual time, idle (--quiet): CPU" "$cpu_percent"
measure 0 --virtual-time --run-for 100000000
printf '%-58s %8s %% of one core\n' "virtual time, idle, status lines on: CPU" "$cpu_percent"
printf '%-58s %8s simulated s per wall s\n' "virtual time, idle, status lines on: rate" "$rate"
virtual_cpu=$cpu_percent virtual_rate=$rate
measure 1 --virtual-time --run-for 100000000
read -r answered reconnects <"$dir/pings" 2>/dev/null || { answered=0; reconnects=0; }
printf '%-58s %8s %% of one core\n' "virtual time, a service client pinging: CPU" "$cpu_percent"
printf '%-58s %8s simulated s per wall s\n' "virtual time, a service client pinging: rate" "$rate"
printf '%-58s %8s per wall s (%s answered, %s reconnects)\n' "virtual time, a service client pinging: pings" \
  "$(awk -v n="$answered" -v s="$seconds" 'BEGIN { printf "%.0f", n / s }')" "$answered" "$reconnects"

# The same application's closed loop in virtual time with nothing outside it: its wall and CPU
# seconds from the shell's timing, its simulated seconds from the trace's last row.
read -r trace_wall trace_cpu < <({ TIMEFORMAT='%R %U %S'; time "$loop_trace" --out "$dir/trace.csv" >/dev/null 2>&1; } 2>&1 |
  awk '{ print $1, $2 + $3 }')
trace_seconds=$(tail -n 1 "$dir/trace.csv" 2>/dev/null | cut -d, -f1)
[ -n "$trace_seconds" ] && [ "$trace_seconds" != seconds ] || { echo "loop_trace wrote no trace"; exit 1; }
trace_rate=$(awk -v s="$trace_seconds" -v w="$trace_wall" 'BEGIN { printf "%.2f", s / w }')
trace_share=$(awk -v c="$trace_cpu" -v w="$trace_wall" 'BEGIN { printf "%.1f", 100 * c / w }')
printf '%-58s %8s simulated s per wall s\n' "loop_trace: rate" "$trace_rate"
printf '%-58s %8s %% of one core\n' "loop_trace: CPU" "$trace_share"
printf '%-58s %8s %% of loop_trace'"'"'s\n' "virtual time, idle, status lines on: rate" \
  "$(awk -v a="$virtual_rate" -v b="$trace_rate" 'BEGIN { printf "%.0f", 100 * a / b }')"

# Real time against virtual time: what the idle controller computes per simulated second, the
# host's own sleep and wake as often as the idle controller's CPU thread woke in real time, and the
# real-time cost over both.
wake_period_us=$(awk -v n="$real_wakes" 'BEGIN { printf "%.0f", (n > 0 ? 1000000 / n : 1000000) }')
read -r wake_percent _ < <("$tick_wake" --period-us "$wake_period_us" --seconds "$seconds")
per_second=$(awk -v c="$virtual_cpu" -v r="$virtual_rate" 'BEGIN { printf "%.2f", c / r }')
printf '%-58s %8s %% of one core\n' "virtual time, idle: CPU per simulated second" "$per_second"
printf '%-58s %8s %% of one core\n' "host alone: sleep and wake every $wake_period_us us (tick_wake)" "$wake_percent"
printf '%-58s %8s times the CPU per simulated second\n' "real time, idle: CPU less the host's sleep and wake" \
  "$(awk -v r="$real_cpu" -v w="$wake_percent" -v p="$per_second" 'BEGIN { printf "%.1f", (r - w) / p }')"

# What the host charges for work done between sleeps: a walk over 256 KB (about the store a pass
# reads and writes) at every fifth 1 ms wake, against the same walk back to back.
read -r _ _ cold_us hot_us < <("$tick_wake" --period-us 1000 --seconds 10 --touch-kb 256 --touch-every 5)
printf '%-58s %8s times back to back (%s us against %s us)\n' "host alone: a 256 KB walk after sleeping" \
  "$(awk -v c="$cold_us" -v h="$hot_us" 'BEGIN { printf "%.1f", c / h }')" "$cold_us" "$hot_us"
