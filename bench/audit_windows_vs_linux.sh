#!/bin/bash
# `sscplan audit --draws` over a month of draws (bench/month_of_draws.py, 3,600 draws), the
# Linux program beside sscplan.exe under Wine, turn about, median of 5 runs each (ROUNDS).
# Wine's own start-up is measured apart (`sscplan.exe --help`, same count), so that what is
# left is the audit itself. Both must print the same bytes. Run by hand, never by ctest.
#   bench/audit_windows_vs_linux.sh [LINUX_BUILD [WINDOWS_BUILD [WINE]]]
#   (defaults: build, build-windows, /usr/lib/wine/wine64)
# Wine runs in a fresh prefix in a temporary folder, removed with its wineserver at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:-build}/tools/sscplan
windows=${2:-build-windows}/tools/sscplan.exe
wine=${3:-/usr/lib/wine/wine64}
rounds=${ROUNDS:-5}
for program in "$linux" "$windows" "$wine"; do
    [ -f "$program" ] || { echo "missing $program" >&2; exit 1; }
done

work=$(mktemp -d /tmp/sscplan-audit-bench-XXXXXX)
export WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# A program of the build tree (not of bin/) finds libgcrypt's DLL where Debian installs it.
export WINEPATH="Z:\\usr\\x86_64-w64-mingw32\\bin${WINEPATH:+;$WINEPATH}"
cleanup() {
    "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$HOME"
"$wine" wineboot -i >/dev/null 2>&1

draws=$work/month.txt
python3 "$root/bench/month_of_draws.py" "$draws"
audit=(audit --draws "$draws" --uptime-ms 424242)

# Milliseconds one run of the command takes; its stdout goes to the file $1.
milliseconds() {
    local output=$1
    shift
    local start end
    start=$(date +%s%N)
    "$@" >"$output"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

linux_ms=() windows_ms=() startup_ms=()
for _ in $(seq "$rounds"); do
    linux_ms+=("$(milliseconds "$work/linux.out" "$linux" "${audit[@]}")")
    windows_ms+=("$(milliseconds "$work/windows.out" "$wine" "$windows" "${audit[@]}")")
    startup_ms+=("$(milliseconds /dev/null "$wine" "$windows" --help)")
done
cmp -s "$work/linux.out" "$work/windows.out" || { echo "the two outputs differ" >&2; exit 1; }

echo "sscplan audit --draws, $(($(wc -l <"$draws") - 1)) draws, median of $rounds (ms):"
echo "  Linux                 $(median "${linux_ms[@]}")   (${linux_ms[*]})"
echo "  Windows under Wine    $(median "${windows_ms[@]}")   (${windows_ms[*]})"
echo "  Wine start-up alone   $(median "${startup_ms[@]}")   (sscplan.exe --help: ${startup_ms[*]})"
