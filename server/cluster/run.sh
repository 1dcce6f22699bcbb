#!/usr/bin/env bash
# `make cluster`: on this machine, three etcd members, three PostgreSQL nodes under Patroni
# (a primary and two standbys, one of them synchronous) and two quorb-servers on
# 127.0.0.1:${PORT:-8787} and the next port, all under build/cluster (or $QUORB_CLUSTER_DATA),
# in the foreground. Ctrl-C (or SIGTERM) stops every process it started, by its process id.
# Patroni's timings are shortened here (TTL, LOOP_WAIT, RETRY_TIMEOUT: 5, 1, 2 s) so that a
# failover is seen within seconds; render.sh's defaults are Patroni's own (30, 10, 10).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD:-build}"
data="${QUORB_CLUSTER_DATA:-$root/$build/cluster}"
port="${PORT:-8787}"
identity="${XDG_DATA_HOME:-$HOME/.local/share}/quorb"
for tool in etcd patroni; do
  command -v $tool >/dev/null || { echo "make cluster: $tool is not installed (make deps)"; exit 1; }
done

export PORT_OFFSET="${PORT_OFFSET:-10000}" PORT_STEP=10
export TTL="${TTL:-5}" LOOP_WAIT="${LOOP_WAIT:-1}" RETRY_TIMEOUT="${RETRY_TIMEOUT:-2}"
members=(node1 node2 node3)

# PostgreSQL refuses to run as root: then every member runs as nobody, in a folder of its own.
as=()
"$here/render.sh" "$data"
if [[ "$(id -u)" -eq 0 ]]; then
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chown -R nobody:nogroup "$data"
fi

pids=()
stopped=0
stop() {
  ((stopped)) && return
  stopped=1
  trap '' INT TERM
  # Servers first, then Patroni (which stops its PostgreSQL), then etcd: newest first.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  # A PostgreSQL whose Patroni died before it (killed by hand, say) is stopped by its own id.
  for m in "${members[@]}"; do
    pidFile="$data/$m/pg/postmaster.pid"
    [[ -f "$pidFile" ]] || continue
    pg="$(head -1 "$pidFile")"
    if [[ -n "$pg" ]] && grep -qF "$data/$m/pg" "/proc/$pg/cmdline" 2>/dev/null; then
      kill -INT "$pg" 2>/dev/null || true
      while kill -0 "$pg" 2>/dev/null; do sleep 0.1; done
    fi
  done
  echo "make cluster: stopped"
}
trap 'stop; exit 0' INT TERM
trap stop EXIT

# Each member in a session of its own: Ctrl-C reaches this script only, which stops them in order.
for m in "${members[@]}"; do
  setsid "${as[@]}" etcd --config-file "$data/$m/etcd.yml" >>"$data/$m/etcd.log" 2>&1 &
  pids+=($!)
done
for m in "${members[@]}"; do
  setsid "${as[@]}" patroni "$data/$m/patroni.yml" >>"$data/$m/patroni.log" 2>&1 &
  pids+=($!)
done

# The servers start once a primary takes writes.
database="$(cat "$data/database")"
readDatabase="$(cat "$data/read-database")"
echo "make cluster: waiting for a primary (logs in $data/node*/)"
for ((tries = 0; ; tries++)); do
  if psql "$database" -XAtqc 'SELECT 1' >/dev/null 2>&1; then break; fi
  if ((tries > 600)); then echo "make cluster: no primary after 60 s; see $data/node*/patroni.log"; exit 1; fi
  for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || { echo "make cluster: a member stopped; see $data/node*/*.log"; exit 1; }
  done
  sleep 0.1
done

# One after the other: the first seeds an empty database.
servers=()
for i in 0 1; do
  p=$((port + i))
  rm -f "$data/server-$i.port"
  setsid "$root/$build/server/quorb-server" --listen "127.0.0.1:$p" --port-file "$data/server-$i.port" \
    --database "$database" --read-database "$readDatabase" --database-statement-timeout-ms 2000 \
    --seed "$root/data/seed" \
    --identity-dir "$identity" --local-provider ${QUORB_PROVIDERS:+--providers "$QUORB_PROVIDERS"} \
    --admin "${QUORB_ADMIN:-google.com:admin}" \
    >>"$data/server-$i.log" 2>&1 &
  pids+=($!)
  until [[ -f "$data/server-$i.port" ]]; do
    kill -0 "${pids[-1]}" 2>/dev/null || { echo "make cluster: see $data/server-$i.log"; exit 1; }
    sleep 0.1
  done
  servers+=("http://127.0.0.1:$p")
done
list="$(IFS=,; echo "${servers[*]}")"
rest="$(cat "$data/node1/rest-port")"
echo "make cluster: quorb-servers $list (quorb --backend=$list)"
echo "make cluster: roles: curl -s http://127.0.0.1:$rest/cluster; patronictl -c $data/node1/patroni.yml list"
echo "make cluster: Ctrl-C stops everything"
# Until a signal, or until a server ends.
wait -n "${pids[@]: -2}" || true
echo "make cluster: a server ended; see $data/server-*.log"
