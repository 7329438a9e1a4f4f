#!/usr/bin/env bash
# Starts a throwaway PostgreSQL 15 cluster on 127.0.0.1 and prints the
# connection string of one of its databases. Running it again reuses the
# running cluster.
#   scripts/start-postgres.sh [DATABASE]
#   DATABASE    the database the string names (default: postgres, the
#               server's own, which the tests use to make theirs); the host's
#               init-db creates it when it does not exist
#   NE_PG_DIR   cluster folder (default: /tmp/notaentrada-pg)
#   NE_PG_PORT  port (default: 54329)
set -euo pipefail

DATABASE=${1:-postgres}

PG_DIR=${NE_PG_DIR:-/tmp/notaentrada-pg}
PG_PORT=${NE_PG_PORT:-54329}
PG_BIN=/usr/lib/postgresql/15/bin

if [ ! -x "$PG_BIN/initdb" ]; then
  bash "$(dirname "$0")/install-deps.sh" >&2
fi

# The server refuses to run as root; use the postgres account then.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
OWNER=$(id -un); [ "$(id -u)" -eq 0 ] && OWNER=postgres

if [ ! -f "$PG_DIR/PG_VERSION" ]; then
  mkdir -p "$PG_DIR"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$PG_DIR"
  as_owner "$PG_BIN/initdb" -D "$PG_DIR" -U "$OWNER" --auth=trust --encoding=UTF8 --locale=C.UTF-8 >/dev/null
  cat >> "$PG_DIR/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $PG_PORT
unix_socket_directories = '$PG_DIR'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
CONF
else
  # A cluster made before listens where it was made to: say that port, not
  # the one asked for now.
  MADE_PORT=$(sed -n 's/^port = \([0-9][0-9]*\).*/\1/p' "$PG_DIR/postgresql.conf" | tail -n 1)
  [ -n "$MADE_PORT" ] && PG_PORT=$MADE_PORT
fi

# Members of ne_senha_obrigatoria must give their password (the tests of the
# user re-authentication need a server that can refuse one); everyone else
# keeps trust. Added to clusters made before this rule too.
HBA_RULE="host all +ne_senha_obrigatoria 127.0.0.1/32 scram-sha-256"
HBA_CHANGED=0
if ! grep -qxF "$HBA_RULE" "$PG_DIR/pg_hba.conf"; then
  { echo "$HBA_RULE"; cat "$PG_DIR/pg_hba.conf"; } > "$PG_DIR/pg_hba.conf.new"
  mv "$PG_DIR/pg_hba.conf.new" "$PG_DIR/pg_hba.conf"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$PG_DIR/pg_hba.conf"
  HBA_CHANGED=1
fi

if ! as_owner "$PG_BIN/pg_ctl" -D "$PG_DIR" status >/dev/null 2>&1; then
  as_owner "$PG_BIN/pg_ctl" -D "$PG_DIR" -l "$PG_DIR/server.log" -w -t 60 start >/dev/null
elif [ "$HBA_CHANGED" -eq 1 ]; then
  as_owner "$PG_BIN/pg_ctl" -D "$PG_DIR" reload >/dev/null
fi

echo "host=127.0.0.1 port=$PG_PORT user=$OWNER dbname=$DATABASE"
