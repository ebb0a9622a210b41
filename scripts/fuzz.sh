#!/usr/bin/env bash
# Builds the Modbus libFuzzer target with clang and runs it for a bounded time.
#   scripts/fuzz.sh [build folder] [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/fuzz}"
seconds="${2:-60}"
cmake -S "$root/fuzz" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j3 >/dev/null
mkdir -p "$out/corpus"
"$out/modbus_frames_fuzz" -max_total_time="$seconds" -seed=1 -print_final_stats=1 "$out/corpus"
