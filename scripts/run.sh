#!/usr/bin/env bash
# Builds the controller and starts it on the simulated platform; extra arguments go to vornbox.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target vornbox
exec build/release/vornbox/vornbox "$@"
