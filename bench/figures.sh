#!/usr/bin/env bash
# Figures of the whole controller in one run on this machine, from the release build, printed as a
# table (measure, figure, unit):
# - vornbox idle in virtual time (simulated seconds per wall second, CPU share), loop_trace beside
#   it, vornbox idle in real time (CPU share): bench/idle_cpu.sh;
# - the 10 ms release's lateness p50/p99 as the controller's statistics clock sees it
#   (bench_controller's real-time run, sampled over --load-seconds), unshielded and beside one busy
#   process per core, and bench/load/real_time_load.sh's verdict on vornbox under the same two
#   loads (no slip counted or declared, a clean stop, an answer at the end);
# - bench_controller in virtual time;
# - Modbus requests per second and p99 against a libmodbus server on the same register counts
#   (bench_modbus, the map MOD1 cases);
# - a burst of service reads by full name against vornbox in real time (service_burst);
# - the generator's time on app/, and the application library's rebuild after a sheet is touched
#   (generation and the compile of every generated file, without the compiler cache, at --jobs).
#
#   bench/figures.sh [--build DIR] [--idle-seconds N] [--load-seconds N] [--reads N] [--jobs N]
#
#   --build DIR        the release build (default build/release beside this script's folder); the
#                      application's sources are the ones that build was configured from
#   --idle-seconds N   wall seconds of each of idle_cpu.sh's runs (default 30)
#   --load-seconds N   seconds of each real-time run under load, and of each lateness sample (default 60)
#   --reads N          reads in the service burst (default 1000)
#   --jobs N           parallel compile jobs for the application's rebuild (default 3)
#
# Everything talks over loopback only. Where the host allows it, the script runs in a network
# namespace of its own that holds nothing but loopback, so no packet can leave the host whatever a
# program tries. It is a measurement for people, not a test: no CI job runs it. It takes about
# 15 minutes with the defaults.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
self=$root/bench/$(basename "$0")

if [ "${VH_FIGURES_NETNS:-}" = "" ] && unshare -rn true 2>/dev/null && command -v ip >/dev/null; then
  exec unshare -rn env VH_FIGURES_NETNS=1 bash -c 'ip link set lo up && exec bash "$0" "$@"' "$self" "$@"
fi

build=$root/build/release
idle_seconds=30 load_seconds=60 reads=1000 jobs=3
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --idle-seconds) idle_seconds=$2; shift 2 ;;
    --load-seconds) load_seconds=$2; shift 2 ;;
    --reads) reads=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) sed -n '/^#   bench\/figures.sh/,/^#   --jobs/p' "$self" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
vornbox=$build/vornbox/vornbox svc=$build/tools/svc/svc
bench_controller=$build/bench/bench_controller bench_modbus=$build/bench/bench_modbus
service_burst=$build/bench/service_burst
for program in "$vornbox" "$svc" "$bench_controller" "$bench_modbus" "$service_burst"; do
  [ -x "$program" ] || { echo "$program is missing: build first (cmake --preset default && cmake --build --preset default)"; exit 1; }
done
command -v python3 >/dev/null || { echo "python3 is needed to read the benchmarks' JSON"; exit 1; }
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
[ -d "$source_dir/app" ] || { echo "no application sources behind $build"; exit 1; }

dir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

rows=()
row() { rows+=("$1|$2|$3"); }
step() { printf '%s  load %s  %s\n' "$(date +%T)" "$(cut -d' ' -f1-3 /proc/loadavg)" "$*" >&2; }

# The host's load during the run: the 1-minute load average every 10 s, and the busy share of all
# cores from /proc/stat between the start and the end.
cpu_busy_idle() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9, $5 + $6 }' /proc/stat; }
read -r busy0 idle0 < <(cpu_busy_idle)
( while :; do cut -d' ' -f1 /proc/loadavg >>"$dir/loads"; sleep 10; done ) &
pids+=($!)
load_sampler=$!
started=$(date +%s)

# A counter of a benchmark's JSON: json_counter FILE NAME_PREFIX COUNTER.
json_counter() {
  python3 - "$@" <<'EOF'
import json, sys
path, prefix, counter = sys.argv[1:4]
for b in json.load(open(path))["benchmarks"]:
    if b["name"].startswith(prefix) and counter in b:
        print("%.6g" % b[counter]); break
else:
    print("-")
EOF
}

busy_loops() {
  local end=$((SECONDS + $1))
  for _ in $(seq "$(nproc)"); do
    ( while ((SECONDS < end)); do :; done ) &
    pids+=($!)
    busy_pids+=($!)
  done
}
stop_busy_loops() {
  kill "${busy_pids[@]}" 2>/dev/null
  wait "${busy_pids[@]}" 2>/dev/null
  busy_pids=()
}

# ---- idle: virtual-time rate and CPU, real-time CPU ----
step "bench/idle_cpu.sh --seconds $idle_seconds"
if ! bash "$root/bench/idle_cpu.sh" --seconds "$idle_seconds" --build "$build" >"$dir/idle" 2>&1; then
  kept=$(mktemp "${TMPDIR:-/tmp}/figures_idle_cpu.XXXXXX")
  cp "$dir/idle" "$kept"
  row "bench/idle_cpu.sh stopped early" "FAIL" "its output is kept in $kept"
fi
idle_figure() { grep -F "$1" "$dir/idle" | head -n 1 | cut -c59- | awk '{ print $1 }'; }
row "vornbox --virtual-time idle, status lines on: rate" "$(idle_figure 'virtual time, idle, status lines on: rate')" "simulated s per wall s"
row "vornbox --virtual-time idle, status lines on: CPU" "$(idle_figure 'virtual time, idle, status lines on: CPU')" "% of one core"
row "vornbox --virtual-time idle, --quiet: CPU" "$(idle_figure 'virtual time, idle (--quiet): CPU')" "% of one core"
row "loop_trace (same application, closed loop): rate" "$(idle_figure 'loop_trace: rate')" "simulated s per wall s"
row "loop_trace: CPU" "$(idle_figure 'loop_trace: CPU')" "% of one core"
row "vornbox real time idle (--quiet): CPU" "$(idle_figure 'real time, idle (--quiet): CPU')" "% of one core"
row "virtual time idle: CPU per simulated second" "$(idle_figure 'virtual time, idle: CPU per simulated second')" "% of one core"
row "host alone: sleep and wake as often as real time idle" "$(idle_figure 'host alone: sleep and wake')" "% of one core"

# ---- real time: the 10 ms release's lateness, and vornbox under load ----
lateness() {
  local name=$1
  timeout $((load_seconds + 120)) "$bench_controller" --real-time-seconds="$load_seconds" \
    --benchmark_filter=BM_ControllerRealTime --benchmark_out="$dir/$name.json" --benchmark_out_format=json \
    >"$dir/$name.out" 2>&1
  local p50 p99 releases slips lost
  p50=$(json_counter "$dir/$name.json" BM_ControllerRealTime release_late_p50_us 2>/dev/null || echo -)
  p99=$(json_counter "$dir/$name.json" BM_ControllerRealTime release_late_p99_us 2>/dev/null || echo -)
  releases=$(json_counter "$dir/$name.json" BM_ControllerRealTime releases 2>/dev/null || echo -)
  slips=$(json_counter "$dir/$name.json" BM_ControllerRealTime slips_10ms 2>/dev/null || echo -)
  lost=$(json_counter "$dir/$name.json" BM_ControllerRealTime ticks_lost 2>/dev/null || echo -)
  row "10 ms release lateness p50, $2" "$p50" "µs ($releases releases in ${load_seconds} s, $slips slips, $lost 5 ms ticks lost)"
  row "10 ms release lateness p99, $2" "$p99" "µs"
}
step "bench_controller real time, lateness over $load_seconds s, unshielded"
lateness unshielded "unshielded"
step "bench_controller real time, lateness over $load_seconds s, beside $(nproc) busy loops"
busy_pids=()
busy_loops $((load_seconds + 60))
sleep 1
lateness busy "beside a busy process per core ($(nproc))"
stop_busy_loops

load_verdict() {
  local out=$dir/load_$1
  bash "$root/bench/load/real_time_load.sh" "$vornbox" "$svc" --seconds "$load_seconds" "${@:2}" >"$out" 2>&1
  local rc=$? last frames
  last=$(grep -E "^status lines:" "$out" | sed -E 's/.*last: //')
  frames=$(printf '%s' "$last" | sed -nE 's/.*frames ([0-9]+)\/.*/\1/p')
  if [ $rc -eq 0 ]; then
    printf 'no slip (%s 10 ms frames, %s)' "${frames:-?}" "$(printf '%s' "$last" | grep -oE 'slips [0-9/]+')"
  else
    printf 'FAIL: %s' "$(grep -m1 '^FAIL' "$out" | cut -c7-)"
  fi
}
step "bench/load/real_time_load.sh --seconds $load_seconds"
row "vornbox real time $load_seconds s, unshielded (real_time_load.sh)" "$(load_verdict plain)" ""
step "bench/load/real_time_load.sh --busy --seconds $load_seconds"
row "vornbox real time $load_seconds s, --busy (real_time_load.sh)" "$(load_verdict busy --busy)" ""

# ---- virtual time inside one process ----
step "bench_controller virtual time"
if timeout 300 "$bench_controller" --benchmark_filter=BM_ControllerVirtualTime --benchmark_out="$dir/virtual.json" \
    --benchmark_out_format=json >"$dir/virtual.out" 2>&1; then
  row "bench_controller virtual time (20 simulated s, twice)" "$(json_counter "$dir/virtual.json" BM_ControllerVirtualTime sim_s_per_wall_s)" "simulated s per wall s"
else
  row "bench_controller virtual time (20 simulated s, twice)" "did not finish in 300 s" ""
fi

# ---- Modbus TCP: the controller's map MOD1 against libmodbus on the same counts ----
step "bench_modbus (map MOD1 cases)"
timeout 600 "$bench_modbus" --benchmark_filter=Mod1 --benchmark_out="$dir/modbus.json" --benchmark_out_format=json \
  >"$dir/modbus.out" 2>&1
for fc in 3 4; do
  for masters in 1 2; do
    what="FC $fc of $([ $fc = 3 ] && echo 9 || echo "265 (118+118+29)"), $masters master$([ $masters = 2 ] && echo s)"
    case_name="fc:$fc/masters:$masters/"
    row "Modbus $what: controller" "$(json_counter "$dir/modbus.json" "BM_ControllerMod1/$case_name" requests_per_s)" \
      "requests/s, p99 $(json_counter "$dir/modbus.json" "BM_ControllerMod1/$case_name" p99_us) µs, server $(json_counter "$dir/modbus.json" "BM_ControllerMod1/$case_name" server_cpu_percent) % CPU"
    row "Modbus $what: libmodbus server" "$(json_counter "$dir/modbus.json" "BM_LibmodbusMod1Counts/$case_name" requests_per_s)" \
      "requests/s, p99 $(json_counter "$dir/modbus.json" "BM_LibmodbusMod1Counts/$case_name" p99_us) µs, server $(json_counter "$dir/modbus.json" "BM_LibmodbusMod1Counts/$case_name" server_cpu_percent) % CPU"
  done
done

# ---- the service protocol: a burst of reads by full name, vornbox in real time ----
step "service_burst --reads $reads against vornbox in real time"
service_port=$(bash "$root/scripts/free_port.sh")
modbus_port=$(bash "$root/scripts/free_port.sh")
"$vornbox" --app-dir "$dir/apps" --port-map "666=$service_port,502=$modbus_port" --quiet --run-for 600 >"$dir/burst_vornbox" 2>&1 &
vornbox_pid=$!
pids+=($vornbox_pid)
for _ in $(seq 300); do
  timeout 30 "$svc" --port "$service_port" ping >/dev/null 2>&1 && break
  sleep 0.2
done
burst=$("$service_burst" --port "$service_port" --reads "$reads" 2>&1)
kill -TERM "$vornbox_pid" 2>/dev/null
wait "$vornbox_pid" 2>/dev/null
burst_figure() { printf '%s\n' "$burst" | sed -nE "s/.*(^| )$1 ([^ ]+).*/\\2/p"; }
if [ -n "$(burst_figure per_s)" ]; then
  row "service read burst: $reads reads by full name, one connection" "$(burst_figure per_s)" "reads/s ($(burst_figure refused) refused)"
  row "service read burst: round trip p50 / p99 / max" "$(burst_figure p50_us) / $(burst_figure p99_us) / $(burst_figure max_us)" "µs"
  row "service interface definition fetched and parsed ($(burst_figure names) names)" "$(burst_figure definition_ms)" "ms"
else
  row "service read burst" "FAIL: $burst" ""
fi

# ---- the generator and the application's compile ----
step "generator on app/"
generate=$(ninja -C "$build" -t commands app/application_generated/app_store.cpp | tail -n 1 | sed 's/.* && //')
generate=$(printf '%s' "$generate" | sed -E "s#--out [^ ]+#--out $dir/generated#")
mkdir -p "$dir/generated"
gen_start=$(date +%s%N)
if (cd "$build/app" && eval "$generate") >"$dir/generate.out" 2>&1; then
  row "generator (diagramc) on app/: wall time" "$(awk -v n=$(($(date +%s%N) - gen_start)) 'BEGIN { printf "%.2f", n / 1e9 }')" \
    "s ($(ls "$source_dir"/app/*/*.sheet "$source_dir"/app/*/*.ublock 2>/dev/null | wc -l) sheet and user-block files, $(cat "$dir"/generated/*.cpp | wc -c | awk '{ printf "%.1f", $1 / 1e6 }') MB of C++)"
else
  row "generator (diagramc) on app/" "FAIL: $(tail -n 1 "$dir/generate.out")" ""
fi
step "application rebuilt after a sheet is touched, -j $jobs, no compiler cache"
cmake --build "$build" --target application -j "$jobs" >/dev/null 2>&1
# A touched sheet runs the generator again, which keeps the time stamps of the files it writes
# unchanged; the generated files' objects go too, so that all of them compile, as after a change
# to the store's layout.
sheet=$(ls "$source_dir"/app/*/*.sheet | head -n 1)
touch "$sheet"
rm -f "$build"/app/CMakeFiles/application.dir/application_generated/*.o
TIMEFORMAT='%R %U %S'
compile=$({ time CCACHE_DISABLE=1 cmake --build "$build" --target application -j "$jobs" >"$dir/compile.out" 2>&1; } 2>&1 | tail -n 1)
read -r compile_wall compile_user compile_sys <<<"$compile"
if grep -q "Linking CXX static library" "$dir/compile.out"; then
  row "application library rebuilt after touching a sheet (generate, compile every generated file), -j $jobs" "$compile_wall" \
    "s wall, $(awk -v u="$compile_user" -v s="$compile_sys" 'BEGIN { printf "%.0f", u + s }') s CPU ($(grep -c 'Building CXX' "$dir/compile.out") files)"
else
  row "application library rebuilt after touching a sheet" "FAIL: $(tail -n 1 "$dir/compile.out")" ""
fi

# ---- the table ----
kill "$load_sampler" 2>/dev/null
read -r busy1 idle1 < <(cpu_busy_idle)
loads=$(sort -n "$dir/loads" | awk '{ v[NR] = $1; s += $1 } END { printf "%s / %.1f / %s", v[1], s / NR, v[NR] }')
echo
echo "Figures of the whole controller, $(date -u '+%Y-%m-%d %H:%M UTC'), build $build"
echo "source $(git -C "$source_dir" rev-parse --short HEAD 2>/dev/null)$(git -C "$source_dir" diff --quiet HEAD 2>/dev/null || echo ' (with local changes)'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "run: $(($(date +%s) - started)) s; host 1-minute load min / mean / max $loads; all cores $(awk -v b=$((busy1 - busy0)) -v i=$((idle1 - idle0)) 'BEGIN { printf "%.0f", 100 * b / (b + i) }') % busy"
echo "network: $([ "${VH_FIGURES_NETNS:-}" = 1 ] && echo 'a namespace of its own, loopback only' || echo 'the host'"'"'s, loopback used only')"
echo
printf '| %s | %s | %s |\n' measure figure unit
printf '|---|---|---|\n'
for r in "${rows[@]}"; do
  IFS='|' read -r m f u <<<"$r"
  printf '| %s | %s | %s |\n' "$m" "$f" "$u"
done
