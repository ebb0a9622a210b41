#!/usr/bin/env bash
# Prints a loopback TCP port that nothing listens on, so that runs of the controller side by side
# (tests, benchmarks) do not meet on one; prints nothing when none of its tries is free. The port
# lies below the host's ephemeral range, where the kernel would otherwise hand it to some client's
# connection or a bind to port 0 between this look and the controller's bind; so does the next
# port, which the tests give the controller's Modbus server.
low=20000
high=32766
if read -r first _ < /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null && [ "$first" -gt $((low + 1000)) ]; then
  high=$((first - 2))
fi
for _ in $(seq 50); do
  port=$((low + RANDOM % (high - low + 1)))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "$port"
    exit 0
  fi
done
exit 1
