#!/usr/bin/env python3
"""sscplan.exe under Wine prints what the Linux sscplan prints, byte for byte.

    parity_test.py --linux-sscplan FILE --windows-sscplan FILE.exe --ssc-server FILE
                   --wine COMMAND [--keep]

A Linux ssc-server on a free loopback port serves a recorded month of draws
(bench/month_of_draws.py, seeded; --no-simulate, so nothing changes while the two programs
ask). Both programs run `fetch`, `board --server` and `audit --server` against it, and
`predict`, `verify`, `board --draws` and `audit --draws` on a draws file in a folder with a
Chinese name ("开奖 记录"), plus a few failing runs for their exit statuses. Every run with a
fixed --uptime-ms, so that the replayed predictions do not depend on the machine's uptime.

stdout and the exit status must be the same bytes. stderr is compared too, after the
Windows spelling of the test's folder is put back to the Linux one; a difference there is
listed as a note (a system's own error text, e.g. for a missing file, is its own), not a
failure. Each difference is printed with the first byte where the two part.

COMMAND runs a Windows program (';' separates its words): the cross build's emulator inside
the run's Wine session (scripts/wine-session), which brings the prefix, or the Wine loader
itself (/usr/lib/wine/wine64). Outside a session and without WINEPREFIX the test makes its
own prefix from a fresh `wineboot -i` in its temporary folder. HOME and the XDG folders
point into the temporary folder, WINEDEBUG is -all and Mono, Gecko and the menu builder are
switched off. Everything started is stopped
at the end, the temporary folder removed (unless --keep).
"""
import argparse
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
DRAWS50 = ROOT / "tests" / "data" / "draws50.txt"
MONTH_OF_DRAWS = ROOT / "bench" / "month_of_draws.py"
CHINESE_FOLDER = "开奖 记录"
SERVER_START_S = 30
RUN_LIMIT_S = 120
UPTIME = ["--uptime-ms", "424242"]


def fail(reason):
    print("FAIL:", reason)
    sys.exit(1)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wine_environment(work):
    env = dict(os.environ)
    home = work / "home"
    home.mkdir()
    env.update({
        "HOME": str(home),
        "XDG_DATA_HOME": str(home / ".local" / "share"),
        "XDG_CONFIG_HOME": str(home / ".config"),
        "XDG_CACHE_HOME": str(home / ".cache"),
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml,winemenubuilder.exe=",
        # Wine reads a Linux command line in the locale's character set: under "C" the
        # Chinese arguments would reach the Windows program mangled.
        "LC_ALL": "C.UTF-8",
    })
    return env


def wineserver(wine):
    """The wineserver beside the Wine loader, else the one Debian installs."""
    beside = pathlib.Path(shutil.which(wine[0]) or wine[0]).with_name("wineserver")
    return str(beside) if beside.is_file() else "/usr/lib/wine/wineserver"


def windows_path(path):
    """The path as a Windows program names it: Wine's Z: drive is the Linux root."""
    return "Z:" + str(path).replace("/", "\\")


class Server:
    """ssc-server serving the recorded draws of `store` on a free loopback port."""

    def __init__(self, program, store, log):
        self.port = free_port()
        self.log = open(log, "wb")
        self.process = subprocess.Popen(
            [program, "serve", "--listen", f"127.0.0.1:{self.port}", "--no-simulate", "--db",
             str(store)], stdout=subprocess.PIPE, stderr=self.log, start_new_session=True)
        deadline = time.monotonic() + SERVER_START_S
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            if line.startswith(b"listening on"):
                return
        self.stop()
        fail(f"ssc-server did not listen within {SERVER_START_S} s (log: {log})")

    def url(self):
        return f"http://127.0.0.1:{self.port}/"

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.log.close()


def run(command, cwd, env):
    try:
        done = subprocess.run(command, cwd=cwd, env=env, capture_output=True,
                              timeout=RUN_LIMIT_S, stdin=subprocess.DEVNULL)
        return done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired:
        return "timed out", b"", b""


def unspelled(err, work):
    """Windows' stderr with the test folder's Windows spelling turned back to the Linux one."""
    spelled = windows_path(work).encode()
    at = err.find(spelled)
    while at >= 0:
        end = at + len(spelled)
        while end < len(err) and err[end:end + 1] not in (b":", b"\n", b"'"):
            end += 1
        err = err[:at] + err[at:end].replace(b"\\", b"/").replace(b"Z:", b"", 1) + err[end:]
        at = err.find(spelled, at + 1)
    return err


def first_difference(a, b):
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return (f"{len(a)} vs {len(b)} bytes, first difference at byte {at}: "
            f"{a[at:at + 40]!r} vs {b[at:at + 40]!r}")


def cases(url, draws_linux, draws_windows, missing_linux, missing_windows, closed_url):
    """(name, Linux arguments, Windows arguments)"""
    same = lambda name, *args: (name, list(args), list(args))
    with_draws = lambda name, *args: (name, [*args, "--draws", draws_linux, *UPTIME],
                                      [*args, "--draws", draws_windows, *UPTIME])
    return [
        same("fetch", "fetch", url),
        same("fetch --count 1000", "fetch", url, "--count", "1000"),
        same("board --server", "board", "--server", url, *UPTIME),
        same("board --server --spec --bets", "board", "--server", url, "--spec", "五星独胆",
             "--bets", "3", *UPTIME),
        same("audit --server", "audit", "--server", url, *UPTIME),
        same("predict", "predict", "后二单式25-70注", "-123456"),
        same("predict two plans", "predict", "后二单式25-70注 五星独胆", "1"),
        same("verify hit", "verify", "五星独胆", "7", "12375"),
        same("verify two plans", "verify", "后二单式25-70注 五星独胆", "7", "12345"),
        same("verify bad digits", "verify", "五星独胆", "7", "1234"),
        with_draws("board --draws", "board"),
        with_draws("board --draws --bets", "board", "--bets", "33"),
        with_draws("audit --draws", "audit"),
        with_draws("audit --draws --periods 1", "audit", "--periods", "1"),
        same("board --draws in the working folder", "board", "--draws", "draws.txt", *UPTIME),
        ("board --draws missing file", ["board", "--draws", missing_linux],
         ["board", "--draws", missing_windows]),
        same("fetch refused connection", "fetch", closed_url),
        same("unknown command", "无此命令"),
        same("no arguments"),
        same("help", "--help"),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--linux-sscplan", required=True)
    parser.add_argument("--windows-sscplan", required=True)
    parser.add_argument("--ssc-server", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    for name in ("linux_sscplan", "windows_sscplan", "ssc_server"):
        if not os.path.isfile(getattr(args, name)):
            fail(f"--{name.replace('_', '-')} {getattr(args, name)!r} is not a file "
                 "(the Windows configure takes the Linux build as SSCPLAN_LINUX_BUILD_DIR)")
    wine = [word for word in args.wine.split(";") if word]

    work = pathlib.Path(tempfile.mkdtemp(prefix="sscplan-parity-"))
    env = wine_environment(work)
    own_prefix = "WINEPREFIX" not in os.environ and "SSCPLAN_WINE_SESSION" not in os.environ
    if own_prefix:
        env["WINEPREFIX"] = str(work / "prefix")
    server = None
    try:
        if own_prefix:
            subprocess.run(wine + ["wineboot", "-i"], env=env, check=True, timeout=300,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        month = work / "month.txt"
        subprocess.run([sys.executable, str(MONTH_OF_DRAWS), str(month)], check=True)
        store = work / "draws.sqlite"
        subprocess.run([args.ssc_server, "import", str(month), "--db", str(store)], check=True,
                       stdout=subprocess.DEVNULL)
        folder = work / CHINESE_FOLDER
        folder.mkdir()
        draws = folder / "draws.txt"
        shutil.copyfile(DRAWS50, draws)
        missing = folder / "无此文件.txt"

        server = Server(args.ssc_server, store, work / "server.log")
        closed_url = f"http://127.0.0.1:{free_port()}/"
        differences = 0
        for name, linux_args, windows_args in cases(server.url(), str(draws),
                                                    windows_path(draws), str(missing),
                                                    windows_path(missing), closed_url):
            linux = run([args.linux_sscplan] + linux_args, folder, env)
            windows = run(wine + [args.windows_sscplan] + windows_args, folder, env)
            parts = []
            if linux[0] != windows[0]:
                parts.append(f"status: {linux[0]} vs {windows[0]}")
            if linux[1] != windows[1]:
                parts.append("stdout: " + first_difference(linux[1], windows[1]))
            if parts:
                differences += 1
                print(f"DIFFERS {name}")
            else:
                print(f"same    {name} (status {linux[0]}, {len(linux[1])} bytes)")
            err = unspelled(windows[2], work)
            if linux[2] != err:
                parts.append("stderr (a note): " + first_difference(linux[2], err))
            for part in parts:
                print(f"    {part}")
        if differences:
            fail(f"{differences} of the runs differ between Linux and Windows")
        print("every run printed the same bytes with the same exit status")
    finally:
        if server:
            server.stop()
        if own_prefix:
            subprocess.run([wineserver(wine), "-k"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        if args.keep:
            print("kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
