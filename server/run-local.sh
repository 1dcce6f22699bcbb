#!/usr/bin/env bash
# `make server`: a local PostgreSQL cluster (kept in build/server-data, or $QUORB_SERVER_DATA)
# and quorb-server on 127.0.0.1:${PORT:-8787}, seeded with data/seed, in the foreground. Ctrl-C
# or SIGTERM stops both; a cluster still running from a run that crashed is stopped and started
# again. The server's local identity provider is on, so `quorb --backend=http://127.0.0.1:8787`
# signs in with local accounts from any data folder (its sign-in screen asks the server); the
# accounts the desktop app's own folder had are brought in once. QUORB_PROVIDERS=FILE adds the
# real providers' settings (server/README.md).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-build}"
[[ "$build" == /* ]] || build="$root/$build"
data="${QUORB_SERVER_DATA:-$build/server-data}"
port="${PORT:-8787}"
identity="${XDG_DATA_HOME:-$HOME/.local/share}/quorb"
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
[[ -x "$bin/initdb" ]] || { echo "make server: PostgreSQL is not installed (make deps)"; exit 1; }

# initdb refuses to run as root: the cluster then belongs to nobody.
as=()
mkdir -p "$data"
if [[ "$(id -u)" -eq 0 ]]; then
  as=(runuser -u nobody --)
  chown nobody:nogroup "$data"
fi
pgctl() { "${as[@]}" "$bin/pg_ctl" -D "$data/pg" "$@"; }
if [[ ! -f "$data/pg/PG_VERSION" ]]; then
  "${as[@]}" "$bin/initdb" -D "$data/pg" -U quorb --auth=trust -E UTF8 --no-locale >"$data/initdb.log"
fi
if pgctl status >/dev/null 2>&1; then
  echo "make server: the cluster in $data/pg was left running (a run that crashed): restarting it"
  pgctl -m fast -w stop >/dev/null || pgctl -m immediate -w stop >/dev/null
fi

# Whatever ends this script (the server's end, Ctrl-C, SIGTERM, a failed step) stops the server,
# then the cluster. Nothing in here may stop the script half-way: no errexit in a trap.
server=""
stop_all() {
  trap - EXIT INT TERM
  set +e
  if [[ -n "$server" ]]; then
    kill -TERM "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  pgctl -m fast -w stop >/dev/null 2>&1
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

pgctl -l "$data/postgres.log" -w -o "-k $data -c listen_addresses=" start >/dev/null
echo "quorb-server: data in $data, local sign-ins on, administrator ${QUORB_ADMIN:-google.com:admin}"
"$build/server/quorb-server" --listen "127.0.0.1:$port" \
  --database "host=$data dbname=postgres user=quorb" --seed "$root/data/seed" \
  --identity-dir "$identity" --local-provider ${QUORB_PROVIDERS:+--providers "$QUORB_PROVIDERS"} \
  --admin "${QUORB_ADMIN:-google.com:admin}" &
server=$!
wait "$server"
