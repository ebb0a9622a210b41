#!/usr/bin/env bash
# Builds the controller and starts it on the simulated platform with the simulated turbine, in
# real time. Without --app-dir it runs a fresh unit in a new state folder under var/ and applies
# the commissioned example (vornbox/example_unit.settings) with the service tool; with --app-dir
# it keeps that folder's settings. It prints the service-tool commands that start and trip the
# turbine. Other options go to vornbox (see build/release/vornbox/vornbox --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target vornbox svc

vornbox=build/release/vornbox/vornbox
svc=build/release/tools/svc/svc
example=vornbox/example_unit.settings
args=("$@")
for a in "${args[@]}"; do
  if [[ "$a" == --help || "$a" == -h ]]; then exec "$vornbox" --help; fi
done

# The value that follows an option among the arguments, or nothing.
option() {
  local i
  for ((i = 0; i < ${#args[@]} - 1; i++)); do
    if [[ "${args[i]}" == "$1" ]]; then echo "${args[i + 1]}"; return; fi
  done
}

# The controller's service port 666, moved to 1666 unless a port map says otherwise.
port_map=$(option --port-map)
if [[ -z "$port_map" ]]; then
  port_map=666=1666,502=1502
  args+=(--port-map "$port_map")
fi
port=666
if [[ ",$port_map," =~ ,666=([0-9]+), ]]; then port=${BASH_REMATCH[1]}; fi
modbus_port=502
if [[ ",$port_map," =~ ,502=([0-9]+), ]]; then modbus_port=${BASH_REMATCH[1]}; fi

# A port that answers belongs to another program already, such as a unit started before on the same
# ports: the controller's server there would give up, and the service tool below would reach the
# other unit, whose trip needs no login.
listen=$(option --listen)
[[ -z "$listen" || "$listen" == 0.0.0.0 ]] && listen=127.0.0.1
for p in "$port" "$modbus_port"; do
  if (exec 3<>"/dev/tcp/$listen/$p") 2>/dev/null; then
    echo "run.sh: $listen:$p answers already (another unit?); stop that, or give this unit other ports with" \
      "--port-map 666=PORT,502=PORT" >&2
    exit 1
  fi
done

app_dir=$(option --app-dir)
if [[ -z "$app_dir" ]]; then
  state=var/unit-$(date +%Y%m%d-%H%M%S)
  while [[ -e "$state" ]]; do state=$state-; done
  app_dir=$state/Applications
  args+=(--app-dir "$app_dir")
else
  state=$(dirname "$app_dir")
fi
mkdir -p "$app_dir"
[[ " ${args[*]} " == *" --sim-turbine "* ]] || args+=(--sim-turbine)

# A service account of the unit's own, its password kept only in the state folder.
password_file=
if [[ -z "$(option --accounts)" ]]; then
  password_file=$state/service.password
  if [[ ! -s "$state/accounts" || ! -s "$password_file" ]]; then
    (umask 077 && head -c 12 /dev/urandom | base64 | tr -d '/+=' >"$password_file")
    "$svc" account service 11 <"$password_file" >"$state/accounts"
  fi
  args+=(--accounts "$state/accounts")
fi
if [[ -n "$password_file" ]]; then
  password="\$(cat $password_file)"
  export SVC_PASSWORD=$(cat "$password_file")
else
  password='...'
fi

# A folder without a saved configuration is a fresh unit: it gets the example.
fresh=1
compgen -G "$app_dir/*.ee" >/dev/null && fresh=0

"$vornbox" "${args[@]}" &
pid=$!
stopping=0
trap 'stopping=1; kill -TERM $pid 2>/dev/null' INT TERM

tool=("$svc" --port "$port" --user service)
for _ in $(seq 100); do
  "$svc" --port "$port" ping >/dev/null 2>&1 && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.2
done
# A vornbox that ended before its unit was ready (an option or file it refused) has said why; there
# is no unit to start, and its failure is the run's.
if ! kill -0 $pid 2>/dev/null; then
  status=0
  wait $pid || status=$?
  [[ $stopping == 1 ]] && exit $status
  echo "run.sh: vornbox ended before the unit was ready" >&2
  exit $((status != 0 ? status : 1))
fi
if [[ $fresh == 1 ]]; then
  if [[ -n "${SVC_PASSWORD:-}" ]]; then
    echo "run.sh: applying the commissioned example unit $example"
    if ! "${tool[@]}" apply "$example"; then
      # A unit left without its settings trips until they are entered: no start to offer.
      [[ $stopping == 1 ]] || echo "run.sh: the example was not applied; stopping the unit (its state is in $state)" >&2
      kill -TERM $pid 2>/dev/null || true
      wait $pid || true
      exit 1
    fi
  else
    echo "run.sh: a fresh unit; apply $example with: svc --port $port --user NAME apply $example"
  fi
fi

cat <<EOF
run.sh: the unit's state is in $state (stop with Ctrl-C). Start the turbine (reset, then start):
  SVC_PASSWORD=$password $svc --port $port --user service write SHUTDOWNS.TUNABLE_TRIP.IN 0 \\; write RESET.DEBUG_RST.TRIGGER 1 \\; pause 1 \\; write RESET.DEBUG_RST.TRIGGER 0 \\; pause 3 \\; write START.START.IN_3 1 \\; pause 1 \\; write START.START.IN_3 0
run.sh: trip it:
  $svc --port $port write SHUTDOWNS.TUNABLE_TRIP.IN 1
EOF
# A stop signal ends the first wait; the second lets vornbox finish stopping.
wait $pid || true
wait $pid 2>/dev/null || true
