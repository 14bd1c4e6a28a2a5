#!/usr/bin/env python3
"""The Windows program's self-update under Wine and Xvfb against the Linux ssc-server, watched
and driven from outside through window_probe.exe.

    self_update_test.py CASE --wine COMMAND --probe window_probe.exe --program FILE.exe
                        --installed-version V1 --installer SETUP.exe
                        --offered FILE --offered-version V2 --ssc-server FILE --artefacts DIR

The installer puts the program (this build, telling V1) silently into
%LOCALAPPDATA%\\Programs\\<title> of the probe's prefix, and it is started from there.
ssc-server offers FILE, a second build of the program telling V2 and signed for "windows" V2,
or a tampered copy of it. The program dials a fixed port, so ssc-server listens beside it and
a relay of the test stands on that port: it passes everything through, but can hold or cut
the body of the update file.

CASE is one of
  full       the prompt "<title>已经更新至V2\\r\\n点击确定立即更新" is answered IDOK: the program
             ends; "更新器.exe" runs and shows its window (a screenshot, taken while the
             relay holds the download half-way); it ends with status 0, having replaced the
             program file and started the new program, which shows its main window. The
             program file's version resource then reads V2, ssc-server's request log shows
             the GETs of /update/NAME and /update/NAME.sig, the uninstall entry's
             DisplayVersion reads V2, and "更新器.exe" is gone from the install folder.
             Printed figure (no assertion): IDOK to the new main window, less the time the
             relay held the download.
  signature  a tampered file (one byte flipped after signing), then a tampered signature
             (one digit changed, its form kept): "更新失败：签名无效" both times.
  transfer   the download cut half-way (the full length announced, then the connection
             closed): "更新失败：下载不完整"; then the program file held open without delete
             sharing from before the program starts until the message:
             "更新失败：程序文件被占用，无法替换".
Each failure: the updater shows one message box captioned "信息：" with that text; the program
file still tells V1; started again, against a server that offers nothing, the program shows
its main window and ends with status 0 on a close request.

The test runs itself again in a network namespace with only loopback up. Screenshots go to
DIR. Exit status 77 (a skip) when no namespace can be made or the build has no desktop
program, no installer or no offered update.
"""
import os
import shutil
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_desktop as wd  # noqa: E402

UPDATER = "更新器.exe"
# ssc-server's own port, behind the relay on the program's.
SERVER_PORT = 19301
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
BAD_SIGNATURE = "更新失败：签名无效"
TRUNCATED = "更新失败：下载不完整"
PROGRAM_BUSY = "更新失败：程序文件被占用，无法替换"


class Relay:
    """The program's port, passed through to ssc-server. The answer to a connection whose
    first request is the GET of the update file is paced by `mode`: "pass" sends it whole,
    "hold" stops half-way until release() ("held" is set meanwhile), "cut" closes the
    connection half-way. "paced" lists the modes applied, in order."""

    def __init__(self, update_path):
        self.update_path = update_path
        self.mode = "pass"
        self.paced = []
        self.held = threading.Event()
        self._released = threading.Event()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", wd.PRIMARY_PORT))
        self.listener.listen(16)
        threading.Thread(target=self._accept, daemon=True).start()

    def release(self):
        self._released.set()

    def _accept(self):
        while True:
            client, _ = self.listener.accept()
            threading.Thread(target=self._connection, args=(client,), daemon=True).start()

    def _connection(self, client):
        try:
            upstream = socket.create_connection(("127.0.0.1", SERVER_PORT), timeout=wd.STEP_S)
            upstream.settimeout(None)
        except OSError:
            client.close()
            return
        first = receive_until(client, b"\r\n")
        upstream.sendall(first)
        threading.Thread(target=pipe, args=(client, upstream), daemon=True).start()
        if first.startswith(f"GET {self.update_path} ".encode()):
            rest = self._pace(upstream, client)
            if rest is None:
                return
            client.sendall(rest)
        pipe(upstream, client)

    def _pace(self, upstream, client):
        """Sends the answer's head and half its body; returns what is left to send, or None
        when the connection was cut."""
        data = receive_until(upstream, b"\r\n\r\n")
        if b"\r\n\r\n" not in data:
            return data
        head, _, body = data.partition(b"\r\n\r\n")
        length = next((int(line.split(b":", 1)[1]) for line in head.split(b"\r\n")
                       if line.lower().startswith(b"content-length:")), 0)
        while len(body) < length // 2:
            chunk = upstream.recv(65536)
            if not chunk:
                break
            body += chunk
        mode = self.mode
        self.paced.append(mode)
        client.sendall(head + b"\r\n\r\n" + body[:length // 2])
        if mode == "cut":
            for s in (client, upstream):
                close_quietly(s)
            return None
        if mode == "hold":
            self.held.set()
            self._released.wait(wd.STEP_S)
        return body[length // 2:]


def receive_until(source, marker):
    """What source sends up to and past `marker`, or up to its end."""
    data = b""
    while marker not in data:
        chunk = source.recv(65536)
        if not chunk:
            break
        data += chunk
    return data


def pipe(source, target):
    """Bytes from source to target until source ends; then target's sending side ends."""
    try:
        while True:
            chunk = source.recv(65536)
            if not chunk:
                break
            target.sendall(chunk)
        target.shutdown(socket.SHUT_WR)
    except OSError:
        close_quietly(target)


def close_quietly(s):
    try:
        s.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    s.close()


class Installed:
    """The installed program in the probe's prefix, the relay and the server in front of it."""

    def __init__(self, args, session, probe):
        self.args = args
        self.session = session
        self.probe = probe
        self.title = os.path.splitext(os.path.basename(args.program))[0]
        self.folder = install(args, session, probe, self.title)
        self.program = self.folder + "\\" + self.title + ".exe"
        self.updater = self.folder + "\\" + UPDATER
        self.relay = Relay("/update/" + os.path.basename(args.offered))
        self.server = None

    def serve(self, offered=None, log_requests=False):
        """ssc-server (again) behind the relay, offering `offered` (a file with its .sig
        beside it) or nothing."""
        if self.server:
            self.session.end(self.server.process)
        arguments = ["--log-requests"] if log_requests else []
        if offered:
            arguments += ["--offer-version", self.args.offered_version, "--offer-file", offered]
        self.server = wd.Server(self.session, self.args.ssc_server, arguments, SERVER_PORT)

    def check_version(self, version):
        facts = self.probe.file(self.program)
        wanted = {"exists": True, "version": version + ".0.0", "file_version": version,
                  "product_version": version}
        if {key: facts.get(key) for key in wanted} != wanted:
            wd.fail(f"the program file reads {facts}, not version {version}")
        print(f"the program file's version resource reads {version}", flush=True)

    def display_version(self):
        entry = self.probe.do("user-registry", key=UNINSTALL_KEY + self.title)["values"]
        return entry.get("DisplayVersion") if entry else None

    def start_and_accept(self):
        """Starts the program, answers the update prompt IDOK and waits for the program to
        end; returns the time of the IDOK."""
        self.probe.start(self.program, self.folder)
        prompt = f"{self.title}已经更新至{self.args.offered_version}\r\n点击确定立即更新"
        pressed = wd.answer_message(self.probe, prompt, buttons=(wd.IDOK, wd.IDCANCEL))
        status = self.probe.exit_status(wd.STEP_S, "the hand-over to the updater")
        if status != 0:
            wd.fail(f"the program ended with status {status} on handing over, not 0")
        return pressed

    def watch_updater(self):
        wd.wait_for(lambda: self.probe.ask("adopt", name=UPDATER).get("ok"), wd.STEP_S,
                    f"{UPDATER} running")

    def start_and_close(self):
        """The program, started against a server that offers nothing, shows its main window
        and ends with status 0 on a close request."""
        self.serve()
        window = wd.start_to_main_window(self.probe, self.program, self.folder)
        self.probe.do("close", window=window["hwnd"])
        status = self.probe.exit_status(wd.STEP_S, "the close request")
        if status != 0:
            wd.fail(f"the program ended with status {status} after the close request, not 0")


def install(args, session, probe, title):
    """The install folder, as a Windows path."""
    if not os.path.isfile(args.installer):
        wd.fail(f"the installer {args.installer} is not built")
    wd.install_silently(probe, args.installer, session.work, wd.STEP_S)
    local = probe.do("user-folders")["folders"]["local_app_data"]
    return local + "\\Programs\\" + title


def window_of(probe, hwnd):
    return next((w for w in probe.windows() if w["hwnd"] == hwnd), None)


def full(args, installed):
    probe = installed.probe
    if installed.display_version() != args.installed_version:
        wd.fail(f"the uninstall entry's DisplayVersion reads {installed.display_version()!r} "
                f"before the update, not {args.installed_version}")
    installed.relay.mode = "hold"
    installed.serve(args.offered, log_requests=True)
    pressed = installed.start_and_accept()

    if not installed.relay.held.wait(wd.STEP_S):
        wd.fail("nothing downloaded the update file")
    held_at = time.monotonic()
    installed.watch_updater()
    if not probe.file(installed.updater)["exists"]:
        wd.fail(f"{UPDATER} runs, but the install folder {installed.folder} holds none")
    window = wd.wait_for(lambda: next((w for w in probe.windows() if w["visible"]), None),
                         wd.STEP_S, f"{UPDATER}'s window")
    texts = [c["text"] for c in probe.controls(window).values() if c["visible"] and c["text"]]
    print(f"{UPDATER}'s window {window['caption']!r} shows {texts}", flush=True)
    installed.session.screenshot(window["rect"], "windows_self_update_window.png")
    installed.relay.release()
    held = time.monotonic() - held_at
    status = probe.exit_status(wd.STEP_S, f"{UPDATER} after the download")
    if status != 0:
        wd.fail(f"{UPDATER} ended with status {status}, not 0")

    probe.adopt(installed.title + ".exe")
    window = wd.main_window(probe, "the new version's main window")
    print("figure: IDOK to the new version's main window %.2f s (under Wine, polled every "
          "0.1 s, less the %.2f s the download was held for the screenshot)"
          % (time.monotonic() - pressed - held, held), flush=True)
    installed.check_version(args.offered_version)
    name = os.path.basename(args.offered)
    for path in (f"/update/{name}", f"/update/{name}.sig"):
        if not any(line.split()[-2:] == ["GET", path] for line in installed.server.lines):
            wd.fail(f"ssc-server's request log shows no GET {path}:\n"
                    + "\n".join(installed.server.lines))
    print(f"ssc-server's request log shows the GETs of /update/{name} and its .sig", flush=True)
    if installed.display_version() != args.offered_version:
        wd.fail(f"the uninstall entry's DisplayVersion reads {installed.display_version()!r}, "
                f"not {args.offered_version}")
    print(f"the uninstall entry's DisplayVersion reads {args.offered_version}", flush=True)
    wd.wait_for(lambda: not probe.file(installed.updater)["exists"], wd.STEP_S,
                f"the leftover {UPDATER} removed by the new version")
    print(f"{UPDATER} is gone from the install folder", flush=True)
    probe.do("close", window=window["hwnd"])
    status = probe.exit_status(wd.STEP_S, "the close request")
    if status != 0:
        wd.fail(f"the new version ended with status {status} after the close request, not 0")


def failed_update(installed, case, offered, message, relay_mode="pass", hold=False):
    """One update that must fail with `message`, leaving the installed program whole."""
    probe = installed.probe
    installed.relay.mode = relay_mode
    paced = len(installed.relay.paced)
    installed.serve(offered)
    if hold:
        probe.do("hold", path=installed.program)
    installed.start_and_accept()
    installed.watch_updater()
    box = wd.the_message(probe, f"{UPDATER}'s message")
    window = window_of(probe, box["hwnd"])
    if window:
        installed.session.screenshot(window["rect"], f"windows_self_update_{case}.png")
    if box["text"] != message:
        wd.fail(f"{case}: {UPDATER} says {box['text']!r}, not {message!r}")
    print(f"{case}: {UPDATER} says {message!r}", flush=True)
    probe.do("press", window=box["hwnd"], button=wd.IDOK)
    probe.exit_status(wd.STEP_S, f"{UPDATER} after its message")
    if hold:
        probe.do("release")
    if installed.relay.paced[paced:] != [relay_mode]:
        wd.fail(f"{case}: the relay paced {installed.relay.paced[paced:]}, not [{relay_mode!r}]")
    installed.check_version(installed.args.installed_version)
    installed.start_and_close()
    print(f"{case}: the old program starts again and shows its main window", flush=True)


def tampered_copy(work, offered, name):
    """A folder `name` with copies of the offered file and its signature."""
    folder = os.path.join(work, name)
    os.mkdir(folder)
    copy = os.path.join(folder, os.path.basename(offered))
    shutil.copyfile(offered, copy)
    shutil.copyfile(offered + ".sig", copy + ".sig")
    return copy


def flip_byte(path):
    with open(path, "r+b") as f:
        f.seek(os.path.getsize(path) // 2)
        byte = f.read(1)
        f.seek(-1, os.SEEK_CUR)
        f.write(bytes([byte[0] ^ 0x01]))


def change_signature_digit(path):
    """One hexadecimal digit of the signature changed, the line's form ("<platform> <digits>")
    kept."""
    with open(path) as f:
        platform, digits = f.read().split()
    digits = ("1" if digits[0] != "1" else "2") + digits[1:]
    with open(path, "w") as f:
        f.write(f"{platform} {digits}\n")


def signature(args, installed):
    file = tampered_copy(installed.session.work, args.offered, "tampered-file")
    flip_byte(file)
    failed_update(installed, "tampered-file", file, BAD_SIGNATURE)
    file = tampered_copy(installed.session.work, args.offered, "tampered-signature")
    change_signature_digit(file + ".sig")
    failed_update(installed, "tampered-signature", file, BAD_SIGNATURE)


def transfer(args, installed):
    failed_update(installed, "cut-download", args.offered, TRUNCATED, relay_mode="cut")
    failed_update(installed, "locked-program", args.offered, PROGRAM_BUSY, hold=True)


def with_installed(case):
    """The case run with the program installed in the probe's prefix, telling V1."""
    def run(args, session):
        started = time.monotonic()
        probe = session.start_probe(args.wine, args.probe)
        probe.replace_fonts()
        installed = Installed(args, session, probe)
        installed.check_version(args.installed_version)
        case(args, installed)
        print("figure: the case took %.1f s" % (time.monotonic() - started), flush=True)
    return run


CASES = {"full": with_installed(full), "signature": with_installed(signature),
         "transfer": with_installed(transfer)}


def main():
    parser = wd.case_parser(__doc__, CASES)
    for option in ("--program", "--installed-version", "--installer", "--offered",
                   "--offered-version", "--ssc-server"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    if not args.program:
        wd.skip("this build has no Windows desktop program")
    if not args.installer:
        wd.skip("this build has no installer (makensis is missing)")
    if not args.offered:
        wd.skip("this build trusts a release key: the test has no key to sign an update with")
    wd.require_files(args, ["ssc_server"])
    if not os.path.isfile(args.offered):
        wd.fail(f"the offered update {args.offered} is missing (windows_self_update_build makes it)")
    wd.run_case(__file__, args, CASES)


if __name__ == "__main__":
    main()
