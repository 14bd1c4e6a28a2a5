#!/usr/bin/env bash
# Load figures of ssc-server beside nginx serving the same text, in one run (by hand,
# never by ctest):
#   1. the latest-period GET under wrk, keep-alive and "Connection: close", each beside nginx;
#   2. full newestdraw calls (token + call), 200 clients in a closed loop, with a profile
#      of the server (perf, when PROFILE=1) during it;
#   3. the latency of newestdraw calls at an offered 1,000 calls/s;
#   4. the closed loop of 2. while SLOW_CLIENTS (1,000) clients trickle their headers;
#   5. IDLE_CONNECTIONS (10,000) idle keep-alive connections held open: the server's
#      resident memory and a normal request's latency meanwhile;
#   6. a soak of SOAK_SECONDS (600) at 1,000 calls/s: resident memory each minute.
# Beside each figure: the CPU share of the load generator and of the server over that
# step (100 % = one core). Everything listens on 127.0.0.1 only; whatever the script
# started is stopped when it ends, also when it is interrupted.
# Usage: bench/server-bench.sh [BUILD_DIR]   (BUILD_DIR holds appserver/ and bench/loadgen/)
set -eu

build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
server=$build/appserver/ssc-server
loadgen=$build/bench/loadgen/ssc-loadgen
seconds=${BENCH_SECONDS:-10}
soak=${SOAK_SECONDS:-600}
slow=${SLOW_CLIENTS:-1000}
idle=${IDLE_CONNECTIONS:-10000}
for program in "$server" "$loadgen"; do
    [ -x "$program" ] || { echo "missing $program (build ssc-server and ssc-loadgen)" >&2; exit 1; }
done

work=$(mktemp -d)
started=()
cleanup() {
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "interrupted" >&2; exit 130' INT TERM HUP
# Runs a command in the background and remembers it for the cleanup; its pid in $last.
background() { "$@" & last=$!; started+=("$last"); }
forget() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# The idle connections need a descriptor each, here and in the server.
ulimit -n "$(ulimit -Hn)"
hz=$(getconf CLK_TCK)
rss() { awk '/^VmRSS/ {printf "%.1f MB", $2 / 1024}' "/proc/$1/status"; }
# CPU ticks used so far by the processes named, summed.
ticks() { local pid sum=0; for pid in "$@"; do sum=$((sum + $(awk '{print $14 + $15}' "/proc/$pid/stat"))); done; echo "$sum"; }
now() { date +%s.%N; }
share() { awk -v t="$1" -v s="$2" -v hz="$hz" 'BEGIN {printf "%.0f %%", 100 * t / hz / s}'; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_ready() { for _ in $(seq 600); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done; return 1; }

# Runs "$@" in the foreground with its CPU share and that of the server under load (the
# processes in $served, named $served_name) over the same span.
served_name=ssc-server
measured() {
    local before start
    before=$(ticks $served); start=$(now)
    /usr/bin/time -f "%P" -o "$work/time" "$@" | tee "$work/out"
    local span; span=$(awk -v a="$start" -v b="$(now)" 'BEGIN {print b - a}')
    echo "  cpu: load generator $(tail -1 "$work/time"), $served_name $(share $(($(ticks $served) - before)) "$span")"
}
rate_of() { awk '/^Requests\/sec/ {printf "%.0f", $2} /^calls=/ {split($2, a, "="); printf "%.0f", a[2]}' "$work/out"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# A demonstration store whose latest period stays put during the run; idle connections
# are kept longer than the run, and the ceiling is above what step 5 opens.
background "$server" serve --db "$work/draws.sqlite" --listen 127.0.0.1:0 --simulate-every 86400 \
    --idle-timeout-ms 86400000 --max-connections $((idle + slow + 1000)) \
    >"$work/listening" 2>"$work/server.log"
server_pid=$last
served=$server_pid
wait_ready "$work/listening" listening || { cat "$work/server.log" >&2; exit 1; }
url=$(sed -n 's/^listening on //p' "$work/listening")
sleep 1
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ssc-server at $url, idle resident memory: $(rss "$server_pid")"

port=$(free_port)
mkdir -p "$work/www" "$work/tmp"
curl -s "$url/newphase" >"$work/www/newphase"
# nginx's workers run as an unprivileged user: they must be able to read the file.
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/newphase"
cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes 2;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $work/tmp;
    server {
        listen 127.0.0.1:$port;
        location = /newphase { root $work/www; default_type text/plain; }
    }
}
CONF
background nginx -c "$work/nginx.conf" -p "$work"
nginx_pid=$last
for _ in $(seq 100); do curl -s "http://127.0.0.1:$port/newphase" >/dev/null && break; sleep 0.05; done
[ "$(curl -s "http://127.0.0.1:$port/newphase")" = "$(cat "$work/www/newphase")" ] ||
    { echo "nginx does not serve the text" >&2; exit 1; }

echo "== 1. latest-period GET under wrk (2 threads, 50 connections)"
declare -A rate
for mode in keep-alive close; do
    header=(); [ "$mode" = close ] && header=(-H "Connection: close")
    for peer in ssc-server nginx; do
        target=$url served=$server_pid served_name=$peer
        if [ "$peer" = nginx ]; then
            target=http://127.0.0.1:$port served="$nginx_pid $(pgrep -P "$nginx_pid" | tr '\n' ' ')"
        fi
        echo "-- $peer, $mode"
        measured wrk -t2 -c50 -d"${seconds}s" "${header[@]}" "$target/newphase"
        rate[$peer-$mode]=$(rate_of)
    done
    echo "ssc-server / nginx, $mode: $(ratio "${rate[ssc-server-$mode]}" "${rate[nginx-$mode]}")"
done
served=$server_pid served_name=ssc-server

echo "== 2. closed loop, 200 clients, full newestdraw calls"
if [ "${PROFILE:-0}" = 1 ] && command -v perf >/dev/null; then
    background perf record -q -F 499 -g -p "$server_pid" -o "$work/perf.data" -- sleep "$seconds"
    perf_pid=$last
fi
measured "$loadgen" --url "$url" --clients 200 --duration "$seconds"
closed=$(rate_of)
echo "newestdraw calls/s / nginx keep-alive GET/s: $(ratio "$closed" "${rate[nginx-keep-alive]}")"
if [ -n "${perf_pid:-}" ]; then
    wait "$perf_pid" 2>/dev/null || true
    echo "-- where ssc-server spent its time (perf, self time, top 25)"
    perf report -i "$work/perf.data" --no-children --sort dso,symbol --stdio 2>/dev/null |
        grep -E '^ +[0-9.]+%' | sed 's/ *-* *-* *$//' | cut -c1-160 | head -25
fi

echo "== 3. open loop, 1000 newestdraw calls/s offered"
measured "$loadgen" --url "$url" --clients 50 --duration "$seconds" --rate 1000

echo "== 4. the closed loop of 2. while $slow clients trickle their headers"
background python3 "$here/slow_clients.py" trickle "$slow" "${url##*:}" >"$work/trickle"
trickle_pid=$last
wait_ready "$work/trickle" ready || { echo "the trickling clients did not start" >&2; exit 1; }
measured "$loadgen" --url "$url" --clients 200 --duration "$seconds" || true
echo "closed-loop rate with / without the trickling clients: $(ratio "$(rate_of)" "$closed")"
forget "$trickle_pid"

echo "== 5. $idle idle keep-alive connections held open"
background python3 "$here/slow_clients.py" hold "$idle" "${url##*:}" >"$work/hold"
hold_pid=$last
wait_ready "$work/hold" ready || { echo "the idle connections did not open" >&2; exit 1; }
echo "ssc-server resident memory with $idle idle connections: $(rss "$server_pid")"
for _ in $(seq 50); do curl -s -o /dev/null -w '%{time_total}\n' "$url/newphase"; done |
    sort -n | awk '{t[NR] = $1 * 1000} END {printf "a normal request meanwhile (50 in a row): median %.2f ms, max %.2f ms\n", t[int(NR / 2)], t[NR]}'
forget "$hold_pid"

echo "== 6. soak: ${soak}s at 1000 newestdraw calls/s"
echo "resident memory before the soak: $(rss "$server_pid")"
background "$loadgen" --url "$url" --clients 50 --duration "$soak" --rate 1000 >"$work/soak"
soak_pid=$last
elapsed=0
step=$((soak < 60 ? soak : 60))
while [ "$elapsed" -lt "$soak" ]; do
    sleep "$step"; elapsed=$((elapsed + step))
    echo "after ${elapsed}s: $(rss "$server_pid")"
done
wait "$soak_pid" || true
cat "$work/soak"
echo "resident memory after the soak: $(rss "$server_pid")"
kill "$server_pid"; wait "$server_pid" || true
echo "-- the server's log"
cat "$work/server.log"
