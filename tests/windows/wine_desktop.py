"""What the tests of Windows desktop programs under Wine share: a network namespace of their
own, an Xvfb screen, the window probe (window_probe.exe) in a prefix of its own, the
screenshots, bounded waits, the Linux ssc-server on the program's fixed port, and the
desktop program's main window and message boxes.

The probe runs through the cross build's emulator (cmake/wine-emulator) with
SSCPLAN_WINE_OWN_PREFIX=1: a fresh copy of the run's prefix, removed when the probe ends.
The probe starts the program under test itself, so both share that prefix (its registry,
its wineserver, its clipboard) and the probe knows the program's Windows exit status.
"""
import argparse
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
# The fonts a Chinese Windows UI asks for, drawn with a Debian CJK font instead: without
# the replacements every Chinese character shows as a box. "宋体" is SimSun by its Chinese
# name, as Chinese installers' dialogs ask for it.
UI_FONTS = ["Microsoft YaHei UI", "Microsoft YaHei", "SimSun", "宋体", "MS Shell Dlg",
            "MS Shell Dlg 2", "Tahoma"]
CJK_FONT = "WenQuanYi Micro Hei"
# Fewer colours than this in a window's screenshot: an empty screen, not the window.
MIN_SCREENSHOT_COLOURS = 16
# Bounds that only a hang reaches.
PROBE_ANSWER_S = 60
PROBE_START_S = 180
SERVER_START_S = 60
MAIN_WINDOW_S = 120
STEP_S = 60
# The desktop program dials ssc-server here (and at 19200 when that fails).
PRIMARY_PORT = 19300
# The period label of desktop/window_layout.h: a child that only the main window has.
PERIOD_LABEL = 1005
# The caption of the desktop program's and the updater's message boxes, and their buttons.
MESSAGE_CAPTION = "信息："
IDOK, IDCANCEL = 1, 2


def fail(reason):
    print("FAIL:", reason, flush=True)
    sys.exit(1)


def skip(reason):
    print("SKIP:", reason, flush=True)
    sys.exit(SKIP)


def rerun_in_namespace(script, argv):
    """Becomes `script --inside argv` in a network namespace with only loopback (so that a
    signal to this process reaches the test itself). root makes the namespace itself;
    anyone else maps to root in a user namespace first."""
    if shutil.which("unshare") is None or shutil.which("ip") is None:
        skip("unshare or ip is missing")
    unshare = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
    if subprocess.run(unshare + ["true"], stderr=subprocess.DEVNULL).returncode != 0:
        skip(f"no network namespace can be made here ({' '.join(unshare)} failed)")
    command = unshare + [sys.executable, os.path.abspath(script), "--inside"] + argv
    sys.stdout.flush()
    os.execvp(command[0], command)


def case_parser(doc, cases):
    """The command line every case test shares: CASE, --wine, --probe, --artefacts, --keep
    (and --inside, for the run in the namespace); a test adds its own options."""
    parser = argparse.ArgumentParser(description=doc,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(cases))
    parser.add_argument("--wine", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    return parser


def run_case(script, args, cases):
    """Runs cases[args.case](args, session) in a network namespace with only loopback up, on
    a screen of its own, and stops what it started; prints PASS when the case returns.
    `args` holds case, wine (the emulator, a CMake list), artefacts, keep and inside."""
    if not args.inside:
        rerun_in_namespace(script, sys.argv[1:])
    loopback_up()
    stop_on_termination()
    args.wine = [word for word in args.wine.split(";") if word]
    session = Session(args.artefacts)
    try:
        session.start_screen()
        cases[args.case](args, session)
        print("PASS:", args.case, flush=True)
    finally:
        session.stop(args.keep)


def require_files(args, names):
    """Fails naming the first option of `names` (argparse's names) that is not a file."""
    for name in names:
        if not os.path.isfile(getattr(args, name)):
            fail(f"--{name.replace('_', '-')} {getattr(args, name)!r} is not a file (the Windows "
                 "configure takes the Linux build as SSCPLAN_LINUX_BUILD_DIR)")


def loopback_up():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def stop_on_termination():
    """A SIGTERM (ctest's or timeout's) ends the test the way a failure does, through its
    clean-up."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))


def windows_path(path):
    """The path as a Windows program names it: Wine's Z: drive is the Linux root; a path
    that names a drive already stays as it is."""
    if len(path) > 2 and path[1] == ":" and path[2] == "\\":
        return path
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wait_for(condition, seconds, what):
    """condition()'s first true result, polled; fails naming `what` when none came."""
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            fail(f"{what}: not within {seconds} s")
        time.sleep(0.1)


class Session:
    """Everything one test starts: a work folder, Xvfb, ssc-server, the probe; stopped in
    reverse order, each by its process group."""

    def __init__(self, artefacts):
        self.work = tempfile.mkdtemp(prefix="sscplan-windesk-")
        os.chmod(self.work, 0o700)
        self.artefacts = artefacts
        os.makedirs(artefacts, exist_ok=True)
        self.started = []
        self.display = None

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, start_new_session=True, **kwargs)
        self.started.append(process)
        return process

    def end(self, process):
        """Stops one process this session started, before the others."""
        self.started.remove(process)
        end_process(process)

    def start_screen(self):
        """Xvfb on the display SSCPLAN_TEST_DISPLAY names, else on the first free one."""
        wanted = os.environ.get("SSCPLAN_TEST_DISPLAY")
        size = ["-screen", "0", "1280x800x24", "-nolisten", "tcp"]
        if wanted:
            self.start(["Xvfb", wanted] + size, stderr=subprocess.DEVNULL)
            self.display = wanted
            socket = "/tmp/.X11-unix/X" + wanted.lstrip(":")
            wait_for(lambda: os.path.exists(socket), 30, "Xvfb's socket")
            return
        read_end, write_end = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write_end)] + size, pass_fds=(write_end,),
                   stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            fail("Xvfb did not start")
        self.display = ":" + number

    def start_probe(self, wine, probe, environment=None):
        """The probe; the programs it starts inherit its environment, `environment` added."""
        env = dict(os.environ, SSCPLAN_WINE_DISPLAY=self.display, SSCPLAN_WINE_OWN_PREFIX="1",
                   LC_ALL="C.UTF-8", **(environment or {}))
        log = open(os.path.join(self.work, "probe.log"), "wb")
        process = self.start(wine + [probe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=log, env=env)
        return Probe(process, os.path.join(self.work, "probe.log"))

    def screenshot(self, rect, name):
        """The screen's part `rect` [left, top, width, height] as ARTEFACTS/name. A part
        of a few colours only fails the test: the window is not on this screen."""
        left, top, width, height = rect
        path = os.path.join(self.artefacts, name)
        subprocess.run(["import", "-display", self.display, "-window", "root", "-crop",
                        f"{width}x{height}+{left}+{top}", "+repage", path], check=True,
                       timeout=60)
        colours = subprocess.run(["identify", "-format", "%k", path], capture_output=True,
                                 text=True, check=True, timeout=60).stdout
        if int(colours) < MIN_SCREENSHOT_COLOURS:
            fail(f"the screenshot {path} holds {colours} colours: the window is not shown here")
        print("screenshot:", path, flush=True)
        return path

    def stop(self, keep=False):
        for process in reversed(self.started):
            if process.stdin:
                # The probe ends at the end of its input, and its prefix with it.
                try:
                    process.stdin.close()
                    process.wait(30)
                except (OSError, subprocess.TimeoutExpired):
                    pass
            end_process(process)
        if keep:
            print("kept", self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)


def end_process(process):
    """Ends the process's group: politely, then for sure."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(20)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(10)


class Server:
    """ssc-server on 127.0.0.1:port with the session's draws; a thread keeps its output
    lines (its request log with --log-requests), so that it never blocks on a full pipe."""

    def __init__(self, session, server, arguments=(), port=PRIMARY_PORT):
        self.port = port
        self.lines = []
        self.process = session.start(
            [server, "serve", "--listen", f"127.0.0.1:{port}", "--db",
             os.path.join(session.work, "draws.sqlite")] + list(arguments),
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        listening = threading.Event()
        threading.Thread(target=self._read, args=(listening,), daemon=True).start()
        if not listening.wait(SERVER_START_S):
            fail(f"ssc-server did not listen on 127.0.0.1:{port}: {self.lines}")

    def _read(self, listening):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))
            if f"listening on http://127.0.0.1:{self.port}" in line:
                listening.set()


def the_message(probe, what):
    """The one message box of the watched process, captioned MESSAGE_CAPTION."""
    boxes = wait_for(probe.boxes, STEP_S, what)
    if len(boxes) != 1 or boxes[0]["caption"] != MESSAGE_CAPTION:
        fail(f"the message boxes read {boxes}, not one captioned {MESSAGE_CAPTION!r}")
    return boxes[0]


def answer_message(probe, text, buttons=(IDOK,)):
    """The one message box with `text` and the buttons of these IDs, answered IDOK;
    returns the time.monotonic() of the answer."""
    box = the_message(probe, f"the message {text!r}")
    if box["text"] != text:
        fail(f"the message box reads {box['text']!r}, not {text!r}")
    if [b["id"] for b in box["buttons"]] != list(buttons):
        fail(f"the message box has the buttons {box['buttons']}, not {list(buttons)}")
    pressed = time.monotonic()
    probe.do("press", window=box["hwnd"], button=IDOK)
    wait_for(lambda: not probe.boxes(), STEP_S, f"the message {text!r} closing")
    return pressed


class Probe:
    """window_probe.exe: one JSON command a line in, one JSON answer a line out."""

    def __init__(self, process, log):
        self.process = process
        self.log = log
        self.answers = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.answers.put(line)
        self.answers.put(None)

    def ask(self, what, seconds=PROBE_ANSWER_S, **arguments):
        command = dict(arguments, do=what)
        try:
            self.process.stdin.write(json.dumps(command, ensure_ascii=False).encode() + b"\n")
            self.process.stdin.flush()
        except OSError:
            fail(f"the probe is gone (its log: {self.log_text()})")
        try:
            line = self.answers.get(timeout=seconds)
        except queue.Empty:
            fail(f"the probe did not answer '{what}' within {seconds} s")
        if line is None:
            fail(f"the probe ended on '{what}' (its log: {self.log_text()})")
        return json.loads(line)

    def do(self, what, seconds=PROBE_ANSWER_S, **arguments):
        """ask(), failing the test when the probe could not do it."""
        answer = self.ask(what, seconds, **arguments)
        if not answer.get("ok"):
            fail(f"probe {what} {arguments}: {answer.get('error')}")
        return answer

    def log_text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    # The first answer may take long: the probe's prefix starts with it.
    def replace_fonts(self):
        self.do("fonts", PROBE_START_S, names=UI_FONTS, to=CJK_FONT)

    def start(self, program, folder, arguments=()):
        return self.do("start", program=windows_path(program), folder=windows_path(folder),
                       arguments=list(arguments))["pid"]

    def adopt(self, name):
        """Watches the one running process of the file `name` from now on; fails when none
        or several run it."""
        return self.do("adopt", name=name)["pid"]

    def file(self, path):
        return self.do("file", path=windows_path(path))

    def windows(self):
        return self.do("windows")["windows"]

    def controls(self, window):
        """The window's controls by ID."""
        return {c["id"]: c for c in self.do("controls", window=window["hwnd"])["controls"]}

    def text(self, control):
        return self.do("text", control=control["hwnd"])["text"]

    def rows(self, control):
        return self.do("rows", control=control["hwnd"])["rows"]

    def boxes(self):
        return self.do("boxes")["boxes"]

    def clipboard(self):
        return self.do("clipboard")["text"]

    def ended(self, ms=0):
        """The program's exit status once it ended, else None (waits up to ms for it)."""
        answer = self.do("wait", ms / 1000 + PROBE_ANSWER_S, ms=ms)
        return answer["status"] if answer["ended"] else None

    def wait_while_running(self, condition, seconds, what):
        """wait_for(condition), failing at once when the program ends meanwhile."""
        def running_and(condition=condition):
            status = self.ended()
            if status is not None:
                fail(f"{what}: the program ended with status {status}")
            return condition()
        return wait_for(running_and, seconds, what)

    def exit_status(self, seconds, what):
        """The program's exit status; fails when it still runs after `seconds`."""
        status = self.ended(int(seconds * 1000))
        if status is None:
            fail(f"{what}: the program still runs after {seconds} s")
        return status

    def quit(self):
        self.ask("quit")


def start_ssc_server(session, server, draw_every_s):
    """ssc-server on 127.0.0.1:PRIMARY_PORT making a new draw every `draw_every_s`."""
    return Server(session, server, ["--simulate-every", str(draw_every_s)])


def windows_of(probe, child_id):
    """The visible top-level windows with a direct child of that ID."""
    return [w for w in probe.windows() if w["visible"] and child_id in w["children"]]


def the_window(probe, child_id):
    found = windows_of(probe, child_id)
    return found[0] if found else None


def main_window(probe, what="the main window"):
    """The watched program's main window, once it shows."""
    return probe.wait_while_running(lambda: the_window(probe, PERIOD_LABEL), MAIN_WINDOW_S, what)


def install_silently(probe, installer, folder, seconds):
    """Runs the installer with /S, started in `folder`; fails unless it ends with status 0
    within `seconds`."""
    probe.start(installer, folder, ["/S"])
    status = probe.exit_status(seconds, "the silent install")
    if status != 0:
        fail(f"the silent install ended with status {status}")


def start_to_main_window(probe, program, folder):
    """The desktop program started in `folder`, up to its main window."""
    probe.start(program, folder)
    return main_window(probe)


def settings(folder):
    """配置.ini in the program's working folder, in GBK: {key: value}."""
    path = os.path.join(folder, "配置.ini")
    if not os.path.exists(path):
        return {}
    with open(path, "rb") as f:
        text = f.read().decode("gbk")
    # The profile format lets spaces stand around "=".
    return {key.strip(): value.strip() for key, value in
            (line.split("=", 1) for line in text.splitlines() if "=" in line)}
