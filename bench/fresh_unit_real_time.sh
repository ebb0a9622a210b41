#!/usr/bin/env bash
# The commissioned example unit brought up in real time through the service tool alone, as the
# fresh-unit test does in virtual time: vornbox on the simulated turbine, the example applied, a
# restart, a start to minimum governor, a 20 s hold, a raise and a trip. Prints the times, the
# widest offset from minimum governor in the hold and the slips of the five rate groups (the test
# fails on any slip). Needs the release build (scripts/test.sh or cmake --build --preset default).
set -euo pipefail
cd "$(dirname "$0")/.."
FRESH_UNIT_REAL_TIME=1 exec build/release/tests/vornbox_tests --gtest_filter='FreshUnit.*'
