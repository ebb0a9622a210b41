#!/usr/bin/env bash
# Figures of the generator on a synthetic application of about 50,000 variables in 500 sheets:
# generation time, compile time of the generated sources on 2 cores, their largest file, and one
# pass of all pieces.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/synthetic
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVH_SYNTHETIC=ON -DVH_BUILD_TESTS=OFF >/dev/null
cmake --build $build --target diagramc >/dev/null
sheets=$build/bench/synthetic/sheets
gen=$(mktemp -d)
trap 'rm -rf "$gen"' EXIT
start=$(date +%s.%N)
$build/tools/diagramc/diagramc --counts --out "$gen" "$sheets"/*.sheet "$sheets"/*.ublock
end=$(date +%s.%N)
echo "generation: $(awk "BEGIN{print $end - $start}") s"
largest=$(ls -S "$gen" | head -1)
echo "largest generated source: $largest, $(stat -c %s "$gen/$largest") bytes"
cmake --build $build --target clean >/dev/null
cmake --build $build --target diagramc blocks >/dev/null
start=$(date +%s.%N)
cmake --build $build --target synthetic_app -j 2 >/dev/null
end=$(date +%s.%N)
echo "compile of the generated application on 2 cores: $(awk "BEGIN{print $end - $start}") s"
cmake --build $build --target bench_synthetic_pass >/dev/null
$build/bench/synthetic/bench_synthetic_pass --benchmark_min_time=0.5
