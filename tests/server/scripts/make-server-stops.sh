#!/usr/bin/env bash
# `make server` (server/run-local.sh) stops what it starts: Ctrl-C (SIGINT to its process group,
# as a terminal sends it) and SIGTERM leave no PostgreSQL behind, and a cluster left running by a
# crashed run is found and started again instead of failing the next run.
# Usage: make-server-stops.sh BUILD_DIR
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
build="$1"
work="$(mktemp -d /tmp/quorb-make-server-XXXXXX)"
chmod 755 "$work"  # the cluster runs as nobody when the test runs as root
export QUORB_SERVER_DATA="$work/data" XDG_DATA_HOME="$work/xdg" BUILD="$build"
failures=0
script_pid=""

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The PostgreSQL processes of this cluster (the postmaster's pid file names the first one).
postgres_left() {
  local pid
  pid="$(head -1 "$QUORB_SERVER_DATA/pg/postmaster.pid" 2>/dev/null)"
  [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null && { echo "$pid"; return 0; }
  return 1
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Starts run-local.sh in a process group of its own; waits until it serves.
start() {
  port="$(free_port)"
  PORT="$port" setsid "$root/server/run-local.sh" >"$work/run-$1.log" 2>&1 &
  script_pid=$!
  for _ in $(seq 1 300); do
    curl -fsS "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && return 0
    kill -0 "$script_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "run $1 did not serve"; sed 's/^/    /' "$work/run-$1.log"
  return 1
}

# Waits (at most 20 s) for the script to end; gives its exit status.
wait_end() {
  for _ in $(seq 1 200); do
    kill -0 "$script_pid" 2>/dev/null || { wait "$script_pid"; return $?; }
    sleep 0.1
  done
  fail "run-local.sh did not stop"; return 1
}

cleanup() {
  [[ -n "$script_pid" ]] && kill -TERM -- "-$script_pid" 2>/dev/null
  if pid="$(postgres_left)"; then kill -INT "$pid"; sleep 1; fi
  rm -rf "$work"
}
trap cleanup EXIT

# 1. Ctrl-C: the whole foreground group gets SIGINT.
if start ctrl-c; then
  kill -INT -- "-$script_pid"
  wait_end
  pid="$(postgres_left)" && fail "PostgreSQL ($pid) still runs after Ctrl-C"
fi

# 2. SIGTERM to the script alone (a service manager, or `kill`).
if start sigterm; then
  kill -TERM "$script_pid"
  wait_end
  pid="$(postgres_left)" && fail "PostgreSQL ($pid) still runs after SIGTERM"
  curl -fsS "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && fail "quorb-server still serves after SIGTERM"
fi

# 3. A crash: the script and the server killed outright leave the cluster running; the next
#    run finds it and serves.
if start crash; then
  server_pid="$(pgrep -P "$script_pid" -f quorb-server | head -1)"
  kill -KILL "$script_pid" ${server_pid:+"$server_pid"}
  wait "$script_pid" 2>/dev/null
  sleep 0.3
  postgres_left >/dev/null || fail "the crash left no cluster to find (the test's premise)"
  if start after-crash; then
    grep -q "could not start server" "$work/run-after-crash.log" && fail "the leftover cluster was reported"
    kill -INT -- "-$script_pid"
    wait_end
    pid="$(postgres_left)" && fail "PostgreSQL ($pid) still runs after the run that followed a crash"
  fi
fi

if [[ $failures -eq 0 ]]; then echo "3 passed, 0 failed"; exit 0; fi
echo "$((3 - failures < 0 ? 0 : 3 - failures)) passed, $failures failed"
exit 1
