#!/usr/bin/env python3
"""Start-up time and memory of the Windows desktop program under Wine, against a local
ssc-server, in a network namespace of its own (the program dials fixed ports).

A measurement to run by hand, never by ctest:

    scripts/wine-session bench/measure_windows_desktop.py WINDOWS_BUILD LINUX_BUILD [RUNS]

RUNS (default 5) starts of the program in one fresh copy of the run's Wine prefix, each
timed from the probe's CreateProcess to the loading window and to the main window being
visible (polled every 0.1 s, so up to a tenth of a second late), then closed. After each start it reads the
program's working set as Windows reports it (GetProcessMemoryInfo: the pages of the
process in memory, its DLLs and Wine's included) and the proportional set size (PSS) of
its Wine process on Linux (shared pages divided among the processes that map them; the
wineserver not counted). The first run pays for the prefix's first use; the median is of
all runs. The Linux program's figures come from bench/measure_desktop.py.
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "windows"))
import desktop_e2e_test as e2e  # noqa: E402
import wine_desktop as wd  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def desktop_program(windows_build):
    """The one .exe of the desktop program in bin/ (named after the edition title)."""
    bin_dir = os.path.join(windows_build, "bin")
    found = [f for f in os.listdir(bin_dir) if f.endswith(".exe") and not f.isascii()]
    if len(found) != 1:
        wd.fail(f"not one desktop program in {bin_dir}: {found}")
    return os.path.join(bin_dir, found[0])


def measure(args, session):
    e2e.start_server(session, args["server"])
    probe = session.start_probe([os.path.join(ROOT, "cmake", "wine-emulator")], args["probe"])
    probe.replace_fonts()
    results = []
    for _ in range(args["runs"]):
        started = time.monotonic()
        probe.start(args["program"], session.work)
        probe.wait_while_running(lambda: e2e.the_window(probe, e2e.LOADING_TEXT) or
                                 e2e.the_window(probe, e2e.PERIOD), e2e.START_S,
                                 "the loading window")
        loading = time.monotonic() - started
        window = probe.wait_while_running(lambda: e2e.the_window(probe, e2e.PERIOD),
                                          e2e.START_S, "the main window")
        shown = time.monotonic() - started
        memory = probe.do("memory")
        linux = e2e.wine_memory_kb(args["program"])
        results.append((shown, memory["working_set"], linux[1] if linux else None, loading))
        probe.do("close", window=window["hwnd"])
        probe.exit_status(e2e.STEP_S, "the close request")
    probe.quit()
    return results


def main():
    inside = "--inside" in sys.argv
    argv = [a for a in sys.argv[1:] if a != "--inside"]
    if len(argv) < 2:
        sys.exit(__doc__)
    windows_build, linux_build = (os.path.abspath(p) for p in argv[:2])
    args = {"probe": os.path.join(windows_build, "tests", "windows", "window_probe.exe"),
            "program": desktop_program(windows_build),
            "server": os.path.join(linux_build, "appserver", "ssc-server"),
            "runs": int(argv[2]) if len(argv) > 2 else 5}
    if not inside:
        wd.rerun_in_namespace(__file__, argv)
    wd.loopback_up()
    wd.stop_on_termination()
    session = wd.Session(os.path.join(windows_build, "bench-artefacts"))
    try:
        session.start_screen()
        results = measure(args, session)
    finally:
        session.stop()
    for shown, working_set, pss, loading in results:
        print("start to loading window %.2f s, to main window %.2f s, working set %.1f MB, "
              "PSS %.1f MB" % (loading, shown, working_set / 2**20, (pss or 0) / 1024))
    print("median: loading window %.2f s, main window %.2f s, working set %.1f MB, PSS %.1f MB"
          % (statistics.median(r[3] for r in results), statistics.median(r[0] for r in results),
             statistics.median(r[1] for r in results) / 2**20,
             statistics.median((r[2] or 0) for r in results) / 1024))


if __name__ == "__main__":
    main()
