#!/usr/bin/env bash
# Prints a loopback TCP port that nothing listens on, and whose next port is free too (the tests
# give it the controller's Modbus server), so that runs of the controller side by side (tests,
# benchmarks) do not meet on one; prints nothing when none of its tries is free. Both lie outside
# the host's ephemeral range, where the kernel would otherwise hand them to some client's
# connection or a bind to port 0 between this look and the controller's bind.
first=32768
last=60999
read -r first last < /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null
# The ports from 20000 below the ephemeral range, then those above it up to 65534.
below=$((first - 1 - 20000))
[ "$below" -gt 0 ] || below=0
above=$((65534 - last - 1))
[ "$above" -gt 0 ] || above=0
if [ $((below + above)) -lt 1000 ]; then
  below=40000  # the range covers nearly every port: any of 20000 .. 59999
  above=0
fi
free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 50); do
  pick=$(( (RANDOM * 32768 + RANDOM) % (below + above) ))
  if [ "$pick" -lt "$below" ]; then port=$((20000 + pick)); else port=$((last + 1 + pick - below)); fi
  if free "$port" && free $((port + 1)); then
    echo "$port"
    exit 0
  fi
done
exit 1
