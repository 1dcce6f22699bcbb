#!/bin/sh
# Run by Patroni once, on the node that created the cluster: post-bootstrap.sh SECRETS CONNINFO.
# Makes quorb-server's role (its password from SECRETS, given on standard input so that no
# command line shows it) and its database.
set -eu
. "$1"
psql -v ON_ERROR_STOP=1 -X -q "$2" <<SQL
CREATE ROLE quorb LOGIN PASSWORD '$QUORB_PASSWORD';
CREATE DATABASE quorb OWNER quorb;
SQL
