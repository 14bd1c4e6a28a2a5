#!/usr/bin/env python3
"""The real desktop program's exit, under Xvfb in a network namespace of its own.

    desktop_exit_test.py CASE --program FILE --server FILE --primary-host HOST

CASE is one of
  close-request   ssc-server answers on 127.0.0.1:19200; once the main window is up, the
                  window manager's close request (WM_DELETE_WINDOW) ends the program with
                  status 0.
  endpoints-down  nothing answers; exactly one message box appears, and when it is closed
                  the same way (a box closed so counts as OK) the program ends with status 0.

The program always dials the fixed ports 19300 and 19200, so the test runs itself again
inside `unshare -n` with only the loopback interface up: nothing outside is reached and the
ports are free. Exit status 77 (a skip) when no namespace can be made or when the build's
primary host is not a loopback address. Everything started is stopped at the end.
"""
import argparse
import ipaddress
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
WINDOW_WAIT_S = 60
EXIT_WAIT_S = 30
MAIN_WINDOW_SIZE = (1000, 667)
MESSAGE_CAPTION = "信息："


def skip(reason):
    print("SKIP:", reason)
    sys.exit(SKIP)


def fail(reason):
    print("FAIL:", reason)
    sys.exit(1)


def is_loopback(host):
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host.strip("[]")).is_loopback
    except ValueError:
        return False


def rerun_in_namespace(args):
    if not is_loopback(args.primary_host):
        skip(f"the primary host {args.primary_host} is not loopback; the program would dial it")
    if shutil.which("unshare") is None or shutil.which("ip") is None:
        skip("unshare or ip is missing")
    if subprocess.run(["unshare", "-n", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        skip("no network namespace can be made here (unshare -n needs CAP_SYS_ADMIN)")
    command = ["unshare", "-n", sys.executable, os.path.abspath(__file__), "--inside"] + sys.argv[1:]
    sys.exit(subprocess.run(command).returncode)


class Processes:
    """Everything the test starts, each in a session of its own, stopped in reverse order."""

    def __init__(self):
        self.started = []

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, start_new_session=True, **kwargs)
        self.started.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait(10)


def start_xvfb(processes):
    read_end, write_end = os.pipe()
    processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                     "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        fail("Xvfb did not start")
    return ":" + number


def start_server(processes, server, work):
    process = processes.start([server, "serve", "--listen", "127.0.0.1:19200", "--db",
                               os.path.join(work, "draws.sqlite"), "--simulate-every", "86400"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        line = process.stdout.readline()
        if not line:
            break
        if re.search(r"listening on http://127\.0\.0\.1:19200", line):
            return
    fail("ssc-server did not listen on 127.0.0.1:19200")


class Screen:
    """The X display as the window manager would see it (there is none under Xvfb)."""

    def __init__(self, display_name):
        from Xlib import display as xdisplay
        self.display = xdisplay.Display(display_name)
        self.root = self.display.screen().root
        self.atom = self.display.intern_atom

    def title(self, window):
        value = window.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
        return value.value.decode("utf-8", "replace") if value else ""

    def shown_windows(self, pid):
        """The viewable top-level windows of the process: (window, title, (width, height))."""
        from Xlib import X
        from Xlib.error import XError
        found = []
        for window in self.root.query_tree().children:
            try:
                owner = window.get_full_property(self.atom("_NET_WM_PID"), X.AnyPropertyType)
                if not owner or owner.value[0] != pid:
                    continue
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                geometry = window.get_geometry()
                found.append((window, self.title(window), (geometry.width, geometry.height)))
            except XError:
                continue  # gone while we looked
        return found

    def request_close(self, window):
        """What Alt+F4 makes a window manager send: WM_PROTOCOLS / WM_DELETE_WINDOW."""
        from Xlib import X
        from Xlib.protocol import event
        message = event.ClientMessage(
            window=window, client_type=self.atom("WM_PROTOCOLS"),
            data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.display.flush()


def wait_for(condition, seconds, program):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        if program.poll() is not None:
            fail(f"the program ended early with status {program.returncode}")
        time.sleep(0.1)
    return None


def messages_of(screen, program):
    return [w for w, title, _ in screen.shown_windows(program.pid) if title == MESSAGE_CAPTION]


def main_window_of(screen, program):
    for window, title, size in screen.shown_windows(program.pid):
        if size == MAIN_WINDOW_SIZE and title != MESSAGE_CAPTION:
            return window
    return None


def expect_exit_zero(program, screen=None, closed_box=None):
    """Waits for the end; with a screen, fails when a message box other than the closed
    one comes up."""
    deadline = time.monotonic() + EXIT_WAIT_S
    while time.monotonic() < deadline:
        if program.poll() is not None:
            break
        if screen is not None and any(box.id != closed_box.id
                                      for box in messages_of(screen, program)):
            fail("a second message box appeared")
        time.sleep(0.1)
    else:
        fail(f"the program still runs {EXIT_WAIT_S} s after the close request")
    if program.returncode != 0:
        fail(f"the program ended with status {program.returncode}, not 0")


def children_environments(pid):
    """The environments the process handed to the programs it started."""
    environments = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            if parent != pid:
                continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                environments.append(f.read().split(b"\0"))
        except (OSError, ValueError, IndexError):
            continue
    return environments


def close_request_ends_the_program(screen, program):
    window = wait_for(lambda: main_window_of(screen, program), WINDOW_WAIT_S, program)
    if window is None:
        fail("the main window was not shown")
    if messages_of(screen, program):
        fail("a message box came up during start-up")
    # What the program sets for its own start-up does not reach what it starts (the web
    # engine's processes here; the browser and the updater alike).
    started = wait_for(lambda: children_environments(program.pid), WINDOW_WAIT_S, program)
    if not started:
        fail("the web engine started no process")
    if any(v.startswith(b"QT_XCB_GL_INTEGRATION=") for env in started for v in env):
        fail("the program handed its own QT_XCB_GL_INTEGRATION on")
    screen.request_close(window)
    expect_exit_zero(program)


def endpoints_down_show_one_message_and_end(screen, program):
    boxes = wait_for(lambda: messages_of(screen, program), WINDOW_WAIT_S, program)
    if not boxes:
        fail("no message box appeared")
    if len(boxes) != 1:
        fail(f"{len(boxes)} message boxes at once")
    if main_window_of(screen, program) is not None:
        fail("the main window was shown")
    screen.request_close(boxes[0])
    expect_exit_zero(program, screen, boxes[0])


CASES = {
    "close-request": (True, close_request_ends_the_program),
    "endpoints-down": (False, endpoints_down_show_one_message_and_end),
}


def run_inside(args):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    with_server, check = CASES[args.case]
    processes = Processes()
    work = tempfile.mkdtemp(prefix="sscplan-e2e-")
    try:
        os.chmod(work, 0o700)
        display = start_xvfb(processes)
        if with_server:
            start_server(processes, args.server, work)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("QT_", "WAYLAND_", "XDG_"))}
        env.update(DISPLAY=display, HOME=work, XDG_RUNTIME_DIR=work, QT_QPA_PLATFORM="xcb")
        program = processes.start([args.program], cwd=work, env=env)
        check(Screen(display), program)
        print("PASS:", args.case)
    finally:
        processes.stop_all()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--primary-host", required=True)
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.server = os.path.abspath(args.server)
    if not args.inside:
        rerun_in_namespace(args)
    run_inside(args)


if __name__ == "__main__":
    main()
