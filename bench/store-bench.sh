#!/bin/sh
# newestdraw calls per second of one ssc-server on an SQLite file and of one on a
# PostgreSQL database, measured in one run, turn about, by the load generator (closed loop,
# 200 clients). Run by hand, never by ctest. The replies come from the in-memory snapshot
# on both, so the two figures should not differ.
#   bench/store-bench.sh [BUILD_DIR]   (BUILD_DIR holds appserver/ and bench/loadgen/)
# PostgreSQL is a throwaway cluster on a Unix socket in a fresh directory under /tmp (run
# as the postgres user when started as root); everything is stopped when the script ends.
set -eu

build=${1:-build}
server=$build/appserver/ssc-server
loadgen=$build/bench/loadgen/ssc-loadgen
seconds=${BENCH_SECONDS:-10}
rounds=${BENCH_ROUNDS:-2}
pgbin=/usr/lib/postgresql/15/bin
for program in "$server" "$loadgen" "$pgbin/initdb"; do
    [ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
done

work=$(mktemp -d /tmp/ssc-store-bench-XXXXXX)
as_postgres=
if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$work"
    as_postgres="runuser -u postgres --"
fi
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    [ -f "$work/data/postmaster.pid" ] && $as_postgres "$pgbin/pg_ctl" -D "$work/data" -m fast -w stop >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

$as_postgres "$pgbin/initdb" -D "$work/data" -U ssc -A trust --no-sync --no-instructions >/dev/null
$as_postgres "$pgbin/pg_ctl" -D "$work/data" -l "$work/pg.log" -w \
    -o "-k $work -c listen_addresses=''" start >/dev/null

# Starts ssc-server on --db $1 with a latest period that stays put; sets url.
start_server() {
    "$server" serve --db "$1" --listen 127.0.0.1:0 --simulate-every 86400 \
        >"$work/listening" 2>"$work/server.log" &
    server_pid=$!
    for _ in $(seq 200); do grep -qs listening "$work/listening" && break; sleep 0.05; done
    url=$(sed -n 's/^listening on //p' "$work/listening")
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=; }

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
    for store in sqlite postgresql; do
        case $store in
            sqlite) db=$work/draws.sqlite ;;
            postgresql) db="postgresql://ssc@/postgres?host=$work" ;;
        esac
        start_server "$db"
        echo "== round $round, $store"
        "$loadgen" --url "$url" --clients 200 --duration "$seconds"
        stop_server
    done
done
