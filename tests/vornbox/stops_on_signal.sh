#!/usr/bin/env bash
# Starts the host program in real and in virtual time, stops it with SIGTERM and SIGINT, and
# expects a clean exit each time.
set -u
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for mode in "" "--virtual-time"; do
  for sig in TERM INT; do
    "$bin" $mode --app-dir "$dir/apps" >"$dir/out" 2>&1 &
    pid=$!
    # A background job of a script starts with SIGINT ignored: signal only once the program has
    # taken its stop signals in hand, which it says by its first line.
    for _ in $(seq 600); do grep -q "simulated platform up" "$dir/out" && break; sleep 0.05; done
    if ! grep -q "simulated platform up" "$dir/out"; then
      echo "vornbox $mode did not come up"; cat "$dir/out"; kill -9 "$pid"; exit 1
    fi
    kill -s "$sig" "$pid"
    wait "$pid"; rc=$?
    if [ "$rc" -ne 0 ] || ! grep -q "SIG$sig received" "$dir/out"; then
      echo "vornbox $mode on SIG$sig: exit $rc"; cat "$dir/out"; exit 1
    fi
  done
done
echo "vornbox stops cleanly on SIGTERM and SIGINT"
