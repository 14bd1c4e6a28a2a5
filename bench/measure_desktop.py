#!/usr/bin/env python3
"""Start-up time and memory of the desktop program, under Xvfb against a local ssc-server.

A measurement to run by hand, never by ctest:

    bench/measure_desktop.py BUILD_DIR [RUNS]      (RUNS: default 5)

Each run starts BUILD_DIR/tests/gui/sscplan_probe (the program's composition root with the
server's endpoints) and takes the time from launching the process to the main window
being shown (the probe prints CLOCK_MONOTONIC then). Three seconds later it sums the
resident memory (RSS) and the proportional set size (PSS: shared pages divided among the
processes that map them) over the program and its web engine processes. It prints every
run, the medians, and for the median run the PSS of each process and of the largest
mappings (libraries, fonts, data files, anonymous memory) summed over the processes.

Xvfb, ssc-server and every probe with its helpers are stopped when the script ends,
whether it ends normally, fails or is interrupted.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

SETTLE_S = 3
WAIT_S = 60


def descendants(pid):
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True, text=True).stdout
    children = {}
    for line in out.splitlines():
        if line.strip():
            p, pp = map(int, line.split())
            children.setdefault(pp, []).append(p)
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def command_name(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            argv = f.read().split(b"\0")
    except OSError:
        return "?"
    name = os.path.basename(argv[0].decode(errors="replace"))
    kind = next((a.decode() for a in argv if a.startswith(b"--type=")), "")
    return f"{name} {kind}".strip()


def mapping_name(path):
    if not path:
        return "[anonymous]"
    if path.startswith("["):
        return path
    if path.startswith("/memfd:") or path.startswith("/dev/shm") or "(deleted)" in path:
        return "[shared memory]"
    if "/fonts/" in path:
        return "[fonts]"
    return os.path.basename(path)


def memory(pids):
    """RSS and PSS in kB summed over pids, PSS per process, PSS per mapping name."""
    rss = pss = 0
    per_process, per_mapping = [], {}
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps") as f:
                text = f.read()
        except OSError:
            continue
        process_pss = 0
        name = "[anonymous]"
        for line in text.splitlines():
            head = line.split(None, 1)
            if not head:
                continue
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                fields = line.split(None, 5)
                name = mapping_name(fields[5].strip() if len(fields) > 5 else "")
            elif head[0] == "Rss:":
                rss += int(line.split()[1])
            elif head[0] == "Pss:":
                kb = int(line.split()[1])
                pss += kb
                process_pss += kb
                per_mapping[name] = per_mapping.get(name, 0) + kb
        per_process.append((process_pss, p, command_name(p)))
    return rss, pss, per_process, per_mapping


def stop(process):
    """Ends a process started in its own session, with everything it started."""
    if process is None or process.poll() is not None:
        return
    group = descendants(process.pid)
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    for p in group:
        try:
            os.kill(p, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        for p in group:
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.wait(10)


def start(argv, **kwargs):
    return subprocess.Popen(argv, start_new_session=True, **kwargs)


def read_line_matching(stream, pattern, deadline):
    while time.monotonic() < deadline:
        line = stream.readline()
        if not line:
            return None
        m = re.search(pattern, line)
        if m:
            return m
    return None


def measure(build, runs, work, started):
    probe = os.path.join(build, "tests/gui/sscplan_probe")
    server_bin = os.path.join(build, "appserver/ssc-server")
    for program in (probe, server_bin):
        if not os.access(program, os.X_OK):
            sys.exit(f"missing {program} (build sscplan_probe and ssc-server)")

    display_pipe_r, display_pipe_w = os.pipe()
    xvfb = start(["Xvfb", "-displayfd", str(display_pipe_w), "-screen", "0", "1280x800x24",
                  "-nolisten", "tcp"], pass_fds=(display_pipe_w,), stderr=subprocess.DEVNULL)
    started.append(xvfb)
    os.close(display_pipe_w)
    with os.fdopen(display_pipe_r) as pipe:
        display = ":" + pipe.readline().strip()
    if display == ":":
        sys.exit("Xvfb did not start")

    server = start([server_bin, "serve", "--listen", "127.0.0.1:0", "--db",
                    os.path.join(work, "draws.sqlite"), "--simulate-every", "600"],
                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    started.append(server)
    m = read_line_matching(server.stdout, r"listening on (http://[0-9.]+:\d+)",
                           time.monotonic() + 15)
    if not m:
        sys.exit("ssc-server did not report its address")
    base = m.group(1)

    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    results = []
    for _ in range(runs):
        launched = time.monotonic()
        p = start([probe, base + "/appinit.php", "http://127.0.0.1:9/"], cwd=work, env=env,
                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        started.append(p)
        m = read_line_matching(p.stdout, r"shown-at-ms: (\d+)", time.monotonic() + WAIT_S)
        if not m:
            sys.exit("the window was not shown")
        shown = int(m.group(1)) / 1000.0
        time.sleep(SETTLE_S)
        measured = descendants(p.pid)
        others = other_web_engine_users(set(measured))
        if others:
            print("warning: other processes share the web engine library, PSS reads low:",
                  " ".join(map(str, others)), file=sys.stderr)
        results.append((shown - launched, memory(measured)))
        stop(p)
    return results


def other_web_engine_users(own):
    """Processes outside the measurement that map the web engine library: they share its
    pages and so lower the PSS measured here."""
    others = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in own:
            continue
        try:
            with open(f"/proc/{entry}/maps") as f:
                if "libQt6WebEngineCore" in f.read():
                    others.append(int(entry))
        except OSError:
            continue
    return others


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def report(results):
    print("start-up to shown window, s:", " ".join("%.3f" % t for t, _ in results),
          " median %.3f" % median(t for t, _ in results))
    for _, (rss, pss, _, _) in results:
        print("memory after start-up: RSS %d MB, PSS %d MB" % (rss // 1024, pss // 1024))
    print("median: RSS %d MB, PSS %d MB" % (median(m[0] for _, m in results) // 1024,
                                           median(m[1] for _, m in results) // 1024))
    by_pss = sorted(results, key=lambda r: r[1][1])
    _, (_, pss, per_process, per_mapping) = by_pss[len(by_pss) // 2]
    print("\nmedian run, PSS by process:")
    for kb, pid, name in sorted(per_process, reverse=True):
        print("  %7.1f MB  %d %s" % (kb / 1024, pid, name))
    print("median run, PSS by mapping (all processes, largest first):")
    shown = 0
    for name, kb in sorted(per_mapping.items(), key=lambda item: -item[1])[:20]:
        print("  %7.1f MB  %s" % (kb / 1024, name))
        shown += kb
    print("  %7.1f MB  everything else" % ((pss - shown) / 1024))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    started = []
    # A SIGTERM takes the same way out as an error: the finally below stops everything.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        with tempfile.TemporaryDirectory() as work:
            results = measure(build, runs, work, started)
    finally:
        for process in reversed(started):
            stop(process)
    report(results)


if __name__ == "__main__":
    main()
