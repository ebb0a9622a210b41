#!/usr/bin/env bash
# Prints a loopback TCP port that nothing listens on, so that runs of the controller side by side
# (tests, benchmarks) do not meet on one; prints nothing when none of its tries is free.
for _ in $(seq 50); do
  port=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "$port"
    exit 0
  fi
done
exit 1
