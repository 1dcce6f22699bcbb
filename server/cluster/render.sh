#!/usr/bin/env bash
# Writes the configuration of a cluster's members from the templates beside this script:
# OUT/NAME/etcd.yml and OUT/NAME/patroni.yml for each member, and for quorb-server
# OUT/database and OUT/read-database (libpq connection strings over every member) with the
# password file they name, OUT/pgpass.
#
#   render.sh OUT
#
# Settings (environment):
#   MEMBERS        "name=address ..." (default: node1, node2, node3 on 127.0.0.1)
#   ONLY           render this member only (on a machine of a three-machine deployment)
#   PORT_OFFSET    added to every port (default 0)
#   PORT_STEP      added again per member, by its place in MEMBERS: members sharing one
#                  machine need it (default 0: each member on a machine of its own)
#   ETCD_CLIENT_PORT, ETCD_PEER_PORT, PG_PORT, REST_PORT   (2379, 2380, 5432, 8008)
#   DATA_ROOT      where each member's folder is (default OUT): DATA_ROOT/NAME
#   CLIENTS        the network PostgreSQL accepts password logins from (default: 127.0.0.1/32)
#   TTL, LOOP_WAIT, RETRY_TIMEOUT   Patroni's leader lease, loop and retry times (30, 10, 10)
#   SCOPE          the cluster's name in etcd (default quorb)
# The passwords are made once, in OUT/secrets.env (mode 0600); every member needs the same file.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:?usage: render.sh OUT}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
umask 077

members="${MEMBERS:-node1=127.0.0.1 node2=127.0.0.1 node3=127.0.0.1}"
offset="${PORT_OFFSET:-0}"
step="${PORT_STEP:-0}"
export SCOPE="${SCOPE:-quorb}" CLIENTS="${CLIENTS:-127.0.0.1/32}"
export TTL="${TTL:-30}" LOOP_WAIT="${LOOP_WAIT:-10}" RETRY_TIMEOUT="${RETRY_TIMEOUT:-10}"
# The rendered folder holds all a member needs: the script Patroni runs once, too.
install -m 0755 "$here/post-bootstrap.sh" "$out/post-bootstrap.sh"
export SCRIPTS="$out" SECRETS="$out/secrets.env"
PG_BIN="${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}"
[[ -x "$PG_BIN/postgres" ]] || { echo "render.sh: PostgreSQL is not installed" >&2; exit 1; }
export PG_BIN

if [[ ! -f "$out/secrets.env" ]]; then
  {
    for name in SUPERUSER_PASSWORD REPLICATION_PASSWORD QUORB_PASSWORD REST_PASSWORD; do
      echo "$name=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    done
  } >"$out/secrets.env"
fi
set -a
# shellcheck source=/dev/null
. "$out/secrets.env"
set +a

# The ports of the member at place $1 in MEMBERS.
ports() {
  local shift=$((offset + $1 * step))
  ETCD_CLIENT_PORT=$((${ETCD_CLIENT_PORT_BASE} + shift))
  ETCD_PEER_PORT=$((${ETCD_PEER_PORT_BASE} + shift))
  PG_PORT=$((${PG_PORT_BASE} + shift))
  REST_PORT=$((${REST_PORT_BASE} + shift))
}
ETCD_CLIENT_PORT_BASE="${ETCD_CLIENT_PORT:-2379}"
ETCD_PEER_PORT_BASE="${ETCD_PEER_PORT:-2380}"
PG_PORT_BASE="${PG_PORT:-5432}"
REST_PORT_BASE="${REST_PORT:-8008}"

cluster="" etcdHosts="" pgHosts="" pgPorts="" pgpass=""
i=0
for m in $members; do
  ports $i
  name="${m%%=*}" host="${m#*=}"
  cluster+="${cluster:+,}$name=http://$host:$ETCD_PEER_PORT"
  etcdHosts+="${etcdHosts:+,}$host:$ETCD_CLIENT_PORT"
  pgHosts+="${pgHosts:+,}$host"
  pgPorts+="${pgPorts:+,}$PG_PORT"
  pgpass+="$host:$PG_PORT:quorb:quorb:$QUORB_PASSWORD"$'\n'
  i=$((i + 1))
done
export ETCD_CLUSTER="$cluster" ETCD_HOSTS="$etcdHosts"

vars='${NODE} ${HOST} ${DATA} ${SCOPE} ${CLIENTS} ${SCRIPTS} ${PG_BIN} ${TTL} ${LOOP_WAIT}
  ${RETRY_TIMEOUT} ${ETCD_CLUSTER} ${ETCD_HOSTS} ${ETCD_CLIENT_PORT} ${ETCD_PEER_PORT}
  ${PG_PORT} ${REST_PORT} ${SUPERUSER_PASSWORD} ${REPLICATION_PASSWORD} ${QUORB_PASSWORD}
  ${REST_PASSWORD} ${SECRETS}'
i=0
for m in $members; do
  ports $i
  i=$((i + 1))
  name="${m%%=*}"
  [[ -z "${ONLY:-}" || "$ONLY" == "$name" ]] || continue
  export NODE="$name" HOST="${m#*=}" DATA="${DATA_ROOT:-$out}/$name"
  export ETCD_CLIENT_PORT ETCD_PEER_PORT PG_PORT REST_PORT
  mkdir -p "$out/$name"
  envsubst "$vars" <"$here/etcd.yml.in" >"$out/$name/etcd.yml"
  envsubst "$vars" <"$here/patroni.yml.in" >"$out/$name/patroni.yml"
  echo "$REST_PORT" >"$out/$name/rest-port"
done

# quorb-server: the primary wherever it is; tags read from a standby while there is one.
common="host=$pgHosts port=$pgPorts dbname=quorb user=quorb passfile=$out/pgpass connect_timeout=2"
printf '%s' "$pgpass" >"$out/pgpass"
echo "$common target_session_attrs=read-write" >"$out/database"
echo "$common target_session_attrs=prefer-standby" >"$out/read-database"
