#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target]            build, then run every target in turn (60 s)
#   scripts/fuzz.sh --out DIR --build-only           only build (CI: once, before the runs)
#   scripts/fuzz.sh --out DIR --run TARGET SECONDS   only run one target already built
# The build folder is build/fuzz unless --out names another; each target keeps its corpus there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=(modbus_frames_fuzz modbus_serial_fuzz modbus_tcp_fuzz canopen_receive_fuzz service_request_fuzz
         svc_settings_fuzz pairlink_fuzz controller_files_fuzz)
out="$root/build/fuzz"
mode=all
only=
while [[ $# -gt 0 ]]; do
  case "$1" in
    --out) out="$2"; shift 2 ;;
    --build-only) mode=build; shift ;;
    --run) mode=run; only="$2"; shift 2 ;;
    *) break ;;
  esac
done
seconds="${1:-60}"

build() {
  cmake -S "$root/fuzz" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  # The application generator runs during the build, instrumented as the rest; what it keeps to
  # the end is no finding. Under the tests the build shares the processors with them: every run
  # waits for it.
  ASAN_OPTIONS=detect_leaks=0 cmake --build "$out" -j "$(nproc)" --target "${targets[@]}" >/dev/null
}

run() {
  local target="$1"
  mkdir -p "$out/corpus/$target" "$out/crashes"
  echo "== $target: $seconds s"
  # An input still running after 30 s is a hang: it is saved and fails the run well before the
  # test's own time limit.
  "$out/$target" -max_total_time="$seconds" -timeout=30 -seed=1 -print_final_stats=1 \
    -artifact_prefix="$out/crashes/$target-" \
    "$out/corpus/$target"
}

case "$mode" in
  build) build ;;
  run) run "$only" ;;
  all)
    build
    for t in "${targets[@]}"; do run "$t"; done
    ;;
esac
