#!/usr/bin/env bash
# `make server`: a local PostgreSQL cluster (kept in build/server-data, or $QUORB_SERVER_DATA)
# and quorb-server on 127.0.0.1:${PORT:-8787}, seeded with data/seed, in the foreground. Ctrl-C
# stops both. The server's local identity provider is on, so `quorb --backend=http://127.0.0.1:8787`
# signs in with local accounts from any data folder (its sign-in screen asks the server); the
# accounts the desktop app's own folder had are brought in once. QUORB_PROVIDERS=FILE adds the
# real providers' settings (server/README.md).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-build}"
data="${QUORB_SERVER_DATA:-$root/$build/server-data}"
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
if [[ ! -f "$data/pg/PG_VERSION" ]]; then
  "${as[@]}" "$bin/initdb" -D "$data/pg" -U quorb --auth=trust -E UTF8 --no-locale >"$data/initdb.log"
fi
"${as[@]}" "$bin/pg_ctl" -D "$data/pg" -l "$data/postgres.log" -w \
  -o "-k $data -c listen_addresses=" start >/dev/null
trap '"${as[@]}" "$bin/pg_ctl" -D "$data/pg" -m fast stop >/dev/null' EXIT

echo "quorb-server: data in $data, local sign-ins on, administrator ${QUORB_ADMIN:-google.com:admin}"
"$root/$build/server/quorb-server" --listen "127.0.0.1:$port" \
  --database "host=$data dbname=postgres user=quorb" --seed "$root/data/seed" \
  --identity-dir "$identity" --local-provider ${QUORB_PROVIDERS:+--providers "$QUORB_PROVIDERS"} \
  --admin "${QUORB_ADMIN:-google.com:admin}" &
server=$!
trap 'kill -TERM $server 2>/dev/null; wait $server; "${as[@]}" "$bin/pg_ctl" -D "$data/pg" -m fast stop >/dev/null' EXIT
wait $server
