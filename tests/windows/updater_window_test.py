#!/usr/bin/env python3
"""The Win32 updater (更新器.exe) under Wine and Xvfb, watched from outside through
window_probe.exe, against a loopback server of the test's own.

    updater_window_test.py CASE --wine COMMAND --probe window_probe.exe --updater FILE.exe
                           --artefacts DIR

CASE is one of
  progress       the update file's server announces its length, sends a part and holds
                 the rest: the window, captioned with the edition title, reads
                 "正在更新\\n1.41 → 1.5" above a progress bar, and still answers; then the
                 server cuts the transfer: one message box captioned "信息：" reads
                 "更新失败：下载不完整" with OK alone, and after OK the updater ends with
                 status 1, its program file untouched. A screenshot of the window goes to DIR.
  refused        the server answers 404: one box "更新失败：服务器拒绝下载（HTTP 404）", then
                 status 1; the server saw the GET of the address's path and nothing else.
  unattended     SSCPLAN_UPDATER_NONINTERACTIVE=1 and a 404: no message box, the message on
                 stderr ("sscplan-updater: " before it), status 1.
  bad-arguments  three arguments, then a program file name with a folder in it: each time
                 one box "更新失败：启动参数无效", no updater window and status 2, and nothing
                 asked of the server.

The test runs itself again in a network namespace with only loopback up. Exit status 77 (a
skip) when no namespace can be made.
"""
import os
import shutil
import socket
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_desktop as wd  # noqa: E402

TITLE = "Zindra平刷后二直选单式"
PROGRAM = TITLE + ".exe"
PROGRAM_BYTES = b"MZ the program being replaced"
CAPTION = "信息："
HEADING_ID, BAR_ID = 101, 102
PROGRESS_CLASS = "msctls_progress32"
ANNOUNCED_BYTES = 200000
SENT_BYTES = 3000
# Hang guards, far above what any step takes.
START_S = 120
STEP_S = 60


class UpdateServer:
    """One loopback listener; each connection gets `answer(connection, request_line)`."""

    def __init__(self, answer):
        self.answer = answer
        self.requests = []
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def address(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._handle, args=(connection,), daemon=True).start()

    def _handle(self, connection):
        with connection:
            connection.settimeout(STEP_S)
            head = b""
            while b"\r\n\r\n" not in head:
                piece = connection.recv(4096)
                if not piece:
                    return
                head += piece
            line = head.split(b"\r\n", 1)[0].decode("latin-1")
            self.requests.append(line)
            self.answer(connection, line)

    def close(self):
        self.listener.close()


def the_box(probe, text):
    """The one message box, captioned "信息：" with `text` and OK alone, answered OK."""
    boxes = wd.wait_for(probe.boxes, STEP_S, f"the message {text!r}")
    if len(boxes) != 1 or (boxes[0]["caption"], boxes[0]["text"]) != (CAPTION, text):
        wd.fail(f"the message boxes read {boxes}, not one {text!r} captioned {CAPTION!r}")
    if [b["id"] for b in boxes[0]["buttons"]] != [1]:
        wd.fail(f"the message box has the buttons {boxes[0]['buttons']}, not OK alone")
    print(f"message: {text!r}", flush=True)
    probe.do("press", window=boxes[0]["hwnd"], button=1)


def updater_windows(probe):
    return [w for w in probe.windows() if w["visible"] and HEADING_ID in w["children"]]


def expect_status(probe, wanted, after):
    status = probe.exit_status(STEP_S, after)
    if status != wanted:
        wd.fail(f"the updater ended with status {status} after {after}, not {wanted}")


class Run:
    """The updater copied into a folder of its own beside a program file it would replace,
    and the probe that starts and watches it."""

    def __init__(self, args, session, environment=None):
        self.folder = os.path.join(session.work, "安装 目录")
        os.makedirs(self.folder)
        self.updater = os.path.join(self.folder, "更新器.exe")
        shutil.copyfile(args.updater, self.updater)
        self.program = os.path.join(self.folder, PROGRAM)
        with open(self.program, "wb") as f:
            f.write(PROGRAM_BYTES)
        self.probe = session.start_probe(args.wine, args.probe, environment)
        self.probe.replace_fonts()
        self.work = session.work

    def start(self, arguments):
        self.probe.start(self.updater, self.work, arguments)

    def program_untouched(self):
        with open(self.program, "rb") as f:
            if f.read() != PROGRAM_BYTES:
                wd.fail("the program file was changed")


def progress(args, session):
    cut = threading.Event()

    def answer(connection, _line):
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                           + f"Content-Length: {ANNOUNCED_BYTES}\r\n\r\n".encode()
                           + b"\0" * SENT_BYTES)
        cut.wait(START_S)

    server = UpdateServer(answer)
    run = Run(args, session)
    run.start([TITLE, "1.41", "1.5", server.address("/update/zindra"), PROGRAM])
    window = run.probe.wait_while_running(lambda: (updater_windows(run.probe) or [None])[0],
                                          START_S, "the updater window")
    if window["caption"] != TITLE:
        wd.fail(f"the updater window is captioned {window['caption']!r}, not {TITLE!r}")
    controls = run.probe.controls(window)
    heading = controls[HEADING_ID]
    if heading["text"] != "正在更新\n1.41 → 1.5" or not heading["visible"]:
        wd.fail(f"the heading reads {heading}")
    bar = controls.get(BAR_ID)
    if not bar or bar["class"] != PROGRESS_CLASS or not bar["visible"]:
        wd.fail(f"no visible progress bar: {bar}")
    # It answers while the download waits (the probe's reads go through its messages).
    wd.wait_for(lambda: server.requests, STEP_S, "the update file's request")
    if run.probe.text(heading) != "正在更新\n1.41 → 1.5":
        wd.fail("the window stopped answering during the download")
    session.screenshot(window["rect"], "windows_updater_window.png")
    if run.probe.boxes():
        wd.fail(f"a message came up while the download went on: {run.probe.boxes()}")
    cut.set()
    the_box(run.probe, "更新失败：下载不完整")
    expect_status(run.probe, 1, "the failed download")
    run.program_untouched()
    server.close()


def not_found(connection, _line):
    connection.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")


def refused(args, session):
    server = UpdateServer(not_found)
    run = Run(args, session)
    run.start([TITLE, "1.41", "1.5", server.address("/update/zindra"), PROGRAM])
    the_box(run.probe, "更新失败：服务器拒绝下载（HTTP 404）")
    expect_status(run.probe, 1, "the refused download")
    if server.requests != ["GET /update/zindra HTTP/1.1"]:
        wd.fail(f"the server saw {server.requests}, not the one GET of the update file")
    run.program_untouched()
    server.close()


def unattended(args, session):
    server = UpdateServer(not_found)
    run = Run(args, session, {"SSCPLAN_UPDATER_NONINTERACTIVE": "1"})
    run.start([TITLE, "1.41", "1.5", server.address("/update/zindra"), PROGRAM])

    def ended_without_box():
        if run.probe.boxes():
            wd.fail(f"a message box came up: {run.probe.boxes()}")
        return run.probe.ended() is not None

    wd.wait_for(ended_without_box, STEP_S, "the updater's end")
    expect_status(run.probe, 1, "the refused download")
    # The updater writes to the probe's stderr, its log.
    line = "sscplan-updater: 更新失败：服务器拒绝下载（HTTP 404）"
    if line not in run.probe.log_text():
        wd.fail(f"stderr lacks {line!r}: {run.probe.log_text()!r}")
    run.program_untouched()
    server.close()


def bad_arguments(args, session):
    server = UpdateServer(lambda connection, line: None)
    run = Run(args, session)
    for arguments in ([TITLE, "1.41", "1.5"],
                      [TITLE, "1.41", "1.5", server.address("/update/zindra"),
                       "子目录/" + PROGRAM]):
        run.start(arguments)
        the_box(run.probe, "更新失败：启动参数无效")
        if updater_windows(run.probe):
            wd.fail("the updater window was shown for bad arguments")
        expect_status(run.probe, 2, f"the arguments {arguments}")
    if server.requests:
        wd.fail(f"the server was asked {server.requests}")
    run.program_untouched()
    server.close()


CASES = {"progress": progress, "refused": refused, "unattended": unattended,
         "bad-arguments": bad_arguments}


def main():
    parser = wd.case_parser(__doc__, CASES)
    parser.add_argument("--updater", required=True)
    args = parser.parse_args()
    if not os.path.isfile(args.updater):
        wd.fail(f"--updater {args.updater!r} is not a file")
    wd.run_case(__file__, args, CASES)


if __name__ == "__main__":
    main()
