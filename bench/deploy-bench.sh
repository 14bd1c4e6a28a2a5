#!/bin/sh
# newestdraw calls per second and latency of one ssc-server alone and of two instances on
# one PostgreSQL database behind nginx with the configuration of deploy/, in one run, turn
# about, by the load generator: a closed loop of 200 clients (calls per second), then an
# offered RATE (1,000) calls per second (latency). Run by hand, never by ctest.
# On a small machine the point is what the balancer costs, not that two are faster.
#   bench/deploy-bench.sh [BUILD_DIR]   (BUILD_DIR holds appserver/ and bench/loadgen/)
# PostgreSQL is a throwaway cluster on a Unix socket in a fresh directory under /tmp (run
# as the postgres user when started as root); nginx runs in the foreground with its files
# in that directory. Everything listens on 127.0.0.1 and is stopped when the script ends;
# at the end the metrics document of the first instance is printed.
set -eu

build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
server=$build/appserver/ssc-server
loadgen=$build/bench/loadgen/ssc-loadgen
nginx=/usr/sbin/nginx
seconds=${BENCH_SECONDS:-10}
rounds=${BENCH_ROUNDS:-2}
rate=${RATE:-1000}
pgbin=/usr/lib/postgresql/15/bin
for program in "$server" "$loadgen" "$nginx" "$pgbin/initdb"; do
    [ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
done

work=$(mktemp -d /tmp/ssc-deploy-bench-XXXXXX)
as_postgres=
if [ "$(id -u)" -eq 0 ]; then
    chmod 0755 "$work"
    mkdir "$work/pg" && chown postgres "$work/pg"
    as_postgres="runuser -u postgres --"
else
    mkdir "$work/pg"
fi
pids=
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $pids; do wait "$pid" 2>/dev/null || true; done
    [ -f "$work/pg/data/postmaster.pid" ] &&
        $as_postgres "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

$as_postgres "$pgbin/initdb" -D "$work/pg/data" -U ssc -A trust --no-sync --no-instructions >/dev/null
$as_postgres "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/pg.log" -w \
    -o "-k $work/pg -c listen_addresses=''" start >/dev/null
db="postgresql://ssc@/postgres?host=$work/pg"

# Starts instance $1 on the shared database, its public port in port_$1, admin in admin_$1.
start_instance() {
    port=$(free_port); admin=$(free_port)
    "$server" serve --db "$db" --listen "127.0.0.1:$port" --admin-listen "127.0.0.1:$admin" \
        --simulate-every 86400 >"$work/$1.out" 2>"$work/$1.log" &
    pids="$pids $!"
    for _ in $(seq 200); do grep -qs listening "$work/$1.out" && break; sleep 0.05; done
    eval "port_$1=$port; admin_$1=$admin"
}
start_instance a
start_instance b

# nginx with deploy/nginx/ssc-server.conf, its addresses and paths filled in.
front=$(free_port)
sed -e "s/127.0.0.1:19301/127.0.0.1:$port_a/; s/127.0.0.1:19302/127.0.0.1:$port_b/" \
    -e "s/listen 19300;/listen 127.0.0.1:$front;/; /listen 19200;/d" \
    -e "s|/var/cache/nginx/ssc-server|$work/cache|" \
    "$here/deploy/nginx/ssc-server.conf" >"$work/ssc-server.conf"
{
    [ "$(id -u)" -eq 0 ] && echo "user root;"
    echo "daemon off; worker_processes auto; pid $work/nginx.pid; error_log $work/nginx.log;"
    echo "events { worker_connections 4096; }"
    echo "http { access_log off;"
    for temp in client_body proxy fastcgi uwsgi scgi; do echo "  ${temp}_temp_path $work/$temp;"; done
    echo "  include $work/ssc-server.conf; }"
} >"$work/nginx.conf"
"$nginx" -p "$work/" -c "$work/nginx.conf" -e "$work/nginx.log" &
pids="$pids $!"
for _ in $(seq 200); do curl -fs "http://127.0.0.1:$front/newphase" >/dev/null && break; sleep 0.05; done

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
    for load in "--clients 200" "--clients 200 --rate $rate"; do
        echo "== round $round, one instance alone, $load"
        "$loadgen" --url "http://127.0.0.1:$port_a" $load --duration "$seconds"
        echo "== round $round, two instances behind nginx, $load"
        "$loadgen" --url "http://127.0.0.1:$front" $load --duration "$seconds"
    done
done
echo "== metrics of the first instance"
curl -fs "http://127.0.0.1:$admin_a/metrics"
