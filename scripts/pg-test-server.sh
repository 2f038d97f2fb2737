#!/usr/bin/env bash
# A throw-away PostgreSQL server on 127.0.0.1 for the production database tests.
#   eval "$(bash scripts/pg-test-server.sh start)"    starts one in a new folder under /tmp and prints the
#                                                     variables the tests read (VELOCON_TEST_PG_*)
#   bash scripts/pg-test-server.sh stop "$VELOCON_TEST_PG_DIR"   stops it and removes the folder
#   bash scripts/pg-test-server.sh halt FOLDER       kills the server of that folder as a crash would
#                                                    (pg_ctl stop -m immediate), keeping its data
#   bash scripts/pg-test-server.sh resume FOLDER     starts it again on the same port (fault tests)
# PostgreSQL's tools refuse to run as root, so as root they run as the postgres user.
set -euo pipefail

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ]; then
  echo "PostgreSQL server not installed (package postgresql)" >&2
  exit 1
fi

as_pg() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "${1:-}" in
start)
  dir=$(mktemp -d /tmp/velocon-pg.XXXXXX)
  chmod 755 "$dir"
  mkdir "$dir/pg"
  [ "$(id -u)" = 0 ] && chown postgres: "$dir/pg"
  chmod 700 "$dir/pg"
  password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  # initdb reads the password from a file the server's user can read; the tests from one only we can.
  printf '%s\n' "$password" >"$dir/pg/initpw"
  [ "$(id -u)" = 0 ] && chown postgres: "$dir/pg/initpw"
  (umask 077 && printf '%s\n' "$password" >"$dir/client.pw")
  as_pg "$bindir/initdb" -D "$dir/pg/data" -U velocon --pwfile="$dir/pg/initpw" -A scram-sha-256 \
    --no-sync -E UTF8 >"$dir/pg/initdb.log" 2>&1 || { cat "$dir/pg/initdb.log" >&2; exit 1; }
  rm -f "$dir/pg/initpw"
  started=
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 30000))
    if as_pg "$bindir/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/pg -c fsync=off" start >/dev/null 2>&1; then
      started=1
      break
    fi
  done
  if [ -z "$started" ]; then
    cat "$dir/pg/server.log" >&2 || true
    exit 1
  fi
  echo "$port" >"$dir/port"
  PGPASSWORD=$password "$bindir/psql" -q -h 127.0.0.1 -p "$port" -U velocon -d postgres \
    -c 'CREATE DATABASE velocon_test' >/dev/null
  echo "export VELOCON_TEST_PG_DIR=$dir VELOCON_TEST_PG_PORT=$port VELOCON_TEST_PG_DB=velocon_test" \
       "VELOCON_TEST_PG_USER=velocon VELOCON_TEST_PG_PASSWORD_FILE=$dir/client.pw"
  ;;
stop)
  dir=${2:?usage: pg-test-server.sh stop FOLDER}
  case "$dir" in /tmp/velocon-pg.*) ;; *) echo "not a test server folder: $dir" >&2; exit 1 ;; esac
  if [ -d "$dir/pg/data" ]; then
    as_pg "$bindir/pg_ctl" -D "$dir/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
halt | resume)
  dir=${2:?usage: pg-test-server.sh $1 FOLDER}
  case "$dir" in /tmp/velocon-pg.*) ;; *) echo "not a test server folder: $dir" >&2; exit 1 ;; esac
  [ -f "$dir/port" ] || { echo "no test server in $dir" >&2; exit 1; }
  port=$(cat "$dir/port")
  if [ "$1" = halt ]; then
    as_pg "$bindir/pg_ctl" -D "$dir/pg/data" -m immediate -w stop >/dev/null
  else
    as_pg "$bindir/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/pg -c fsync=off" start >/dev/null
  fi
  ;;
*)
  echo "usage: $0 start | stop FOLDER | halt FOLDER | resume FOLDER" >&2
  exit 2
  ;;
esac
