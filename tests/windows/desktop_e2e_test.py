#!/usr/bin/env python3
"""The Windows desktop program under Wine and Xvfb against the Linux ssc-server, watched and
driven from outside through window_probe.exe.

    desktop_e2e_test.py CASE --wine COMMAND --probe window_probe.exe --program FILE.exe
                        --ssc-server FILE --sscplan FILE --artefacts DIR

CASE is one of
  live            ssc-server on 127.0.0.1:19300 draws a new draw every few seconds. The
                  window's caption and title are the edition title (the program file's
                  name); the period label, the five digits and the history list are the
                  server's latest and 50 newest draws, newest first (as the Linux sscplan
                  fetches them); the countdown changes; the plan box's rows name the
                  server's draws, follow each other and carry their marks, the statistics
                  count them; "复制" puts exactly the box's text on the clipboard and pops
                  the balloon with its stem at the button's top middle; "清理计划并重新获取"
                  tells so and makes the plan again in the same form; the slider
                  and "确认修改" (its message answered IDOK), a typed bet count past the end
                  and the period combo with "切换" change the plan as the board does and land
                  in 配置.ini; a new draw reaches the labels, the top of the list and the plan,
                  settling the open row with the mark its prediction earns; a close request
                  ends the program with status 0.
  ways-out        the close button "图形按钮1" ends the program with status 0, and so does a
                  log-off (WM_QUERYENDSESSION answered yes, then WM_ENDSESSION): two
                  starts, one prefix.
  endpoints-down  nothing answers on 19300 or 19200: while the first connection is held
                  open the loading window shows; then one message box captioned "信息："
                  comes up, the main window never shows, and after IDOK the program ends
                  with status 0, as the Linux program does.

The program dials the fixed ports 19300 and 19200, so the test runs itself again in a
network namespace with only loopback up. Screenshots of the loading and the main window go
to DIR. Printed figures (no assertion): the time from start to the main window and the
program's memory after start-up. Exit status 77 (a skip) when no namespace can be made or
the build has no desktop program.
"""
import os
import re
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_desktop as wd  # noqa: E402

PRIMARY_PORT = wd.PRIMARY_PORT
# A new draw every few seconds: the program's clock polls at most every 6 s after the
# announced time, so each draw is seen before the next one comes.
DRAW_EVERY_S = 10
# Hang guards, far above what any step takes.
START_S = wd.MAIN_WINDOW_S
STEP_S = wd.STEP_S
NEW_DRAW_S = 90
LAST_PERIOD_OF_DAY = 120

# Control IDs of desktop/window_layout.h.
TITLE, CLOSE_BUTTON, DIGIT1, COUNTDOWN, PLAN_BOX = 1001, 1003, 1006, 1012, 1014
PERIOD = wd.PERIOD_LABEL
FORMULA_COMBO, SWITCH, BET_BAR, BET_EDIT, CONFIRM_BET = 1017, 1018, 1020, 1021, 1023
CLEAN_PLAN, COPY, HISTORY = 1024, 1025, 1029
BALLOON_TEXT = "已复制到剪辑版"
# How far the balloon's edge may stand off its stem point, in pixels.
BALLOON_SLACK = 2
LOADING_TEXT = 1102

WARNING_LINE = "彩票有风险，投注需谨慎！"
STATISTICS = re.compile(r"^当前计划统计：总计(\d+)期，中(\d+)期，挂(\d+)期，中奖率为([0-9.]+)%$")


# The server's side, as the Linux command line fetches it.

def server_draws(sscplan):
    """The server's newest draws, newest first: [(period as the window shows it, numbers)]."""
    out = subprocess.run([sscplan, "fetch", f"http://127.0.0.1:{PRIMARY_PORT}/", "--count", "60"],
                         capture_output=True, text=True, timeout=STEP_S, check=True).stdout
    draws = []
    for line in out.splitlines():
        date, period, _, numbers = line.split(",")[:4]
        draws.append((f"{date}-{period}", numbers))
    return draws


# The plan box, read back into rows.

def offset_period(period, k):
    """The engine's period arithmetic: past the day's last period comes 001."""
    m = int(period) + k
    return "%03d" % (1 if m > LAST_PERIOD_OF_DAY else m)


def rate_text(total, hits):
    if hits == 0:
        return "0"
    rate = 100 / (total / hits)
    rounded = int(rate * 100 + 0.5) / 100
    return "%.13g" % rounded


class PlanForm(Exception):
    """The plan box's text is not in the form wanted (yet)."""


class Plan:
    """The plan box's text taken apart: rows, the open row's prediction, the statistics."""

    def __init__(self, text, periods):
        self.text = text
        body, sep, tail = text.rpartition("\r\n\r\n当前计划统计")
        if not sep or not tail.endswith("\r\n" + WARNING_LINE):
            raise PlanForm(f"the plan box does not end with statistics and warning:\n{text}")
        self.statistics = STATISTICS.match(("当前计划统计" + tail).split("\r\n")[0])
        if not self.statistics:
            raise PlanForm(f"the statistics line has another form: {tail!r}")
        rows_text, sep, prediction = body.rpartition("\r\n\r\n\r\n ")
        if not sep:
            raise PlanForm(f"no prediction line after the rows:\n{text}")
        self.prediction = prediction.rstrip("\r\n").split()
        window = r"(\d{3})期" if periods == 1 else r"(\d{3})→(\d{3})期"
        row = re.compile("^" + window + r" 后二单式(\d+)注 (?:(\d{3})-(\d{5})→(中|无)|等开)$")
        self.rows = []
        for line in rows_text.split("\r\n"):
            match = row.match(line)
            if not match:
                raise PlanForm(f"a plan row has another form ({periods} periods): {line!r}")
            groups = match.groups()
            if periods == 1:
                groups = (groups[0],) + groups
            start, end, bets, verdict, numbers, mark = groups
            self.rows.append({"start": start, "end": end, "bets": int(bets), "verdict": verdict,
                              "numbers": numbers, "mark": mark or "等开", "line": line})

    def bets(self):
        return {r["bets"] for r in self.rows}


def check_plan(plan, history, periods, bets):
    """The board's rules over the rows: each settled row names a draw of the history and
    earns its mark within its window; each row starts after the draw that settled the one
    before; only the last is open; the statistics count the rows."""
    numbers_of = {period.split("-")[1]: numbers for period, numbers in history}
    rows = plan.rows
    if not rows or rows[-1]["mark"] != "等开" or any(r["mark"] == "等开" for r in rows[:-1]):
        wd.fail(f"the plan's open row is not its last one alone:\n{plan.text}")
    for before, row in zip(rows, rows[1:]):
        if (row["start"], row["end"]) != (offset_period(before["verdict"], 1),
                                          offset_period(before["verdict"], periods)):
            wd.fail(f"row {row['line']!r} does not follow {before['line']!r}")
    for row in rows:
        if row["bets"] != bets:
            wd.fail(f"row {row['line']!r} is not a plan of {bets} bets")
        if row["end"] != offset_period(row["start"], periods - 1) and row["end"] != "001":
            wd.fail(f"row {row['line']!r} is not a window of {periods} periods")
        if row["mark"] == "等开":
            continue
        if numbers_of.get(row["verdict"]) != row["numbers"]:
            wd.fail(f"row {row['line']!r} names no draw of the server's history")
        window = [offset_period(row["start"], k) for k in range(periods)]
        if row["verdict"] not in window or (row["mark"] == "无" and row["verdict"] != row["end"]):
            wd.fail(f"row {row['line']!r} is settled outside its window")
    if len(plan.prediction) != bets or plan.prediction != sorted(set(plan.prediction)) or \
            any(not re.fullmatch(r"\d\d", n) for n in plan.prediction):
        wd.fail(f"the open prediction is not {bets} different two-digit numbers: {plan.prediction}")
    hits = sum(r["mark"] == "中" for r in rows)
    misses = sum(r["mark"] == "无" for r in rows)
    expected = (str(len(rows)), str(hits), str(misses), rate_text(len(rows), hits))
    if plan.statistics.groups() != expected:
        wd.fail(f"the statistics read {plan.statistics.group(0)!r} for {expected}")


class Program:
    """The desktop program's main window, read through the probe."""

    def __init__(self, probe, window, periods=3, bets=47):
        self.probe = probe
        self.window = window
        self.controls = probe.controls(window)
        self.periods = periods
        self.bets = bets

    def control(self, control_id):
        return self.controls[control_id]

    def text(self, control_id):
        return self.probe.text(self.controls[control_id])

    def history(self):
        return [tuple(row) for row in self.probe.rows(self.controls[HISTORY])]

    def plan(self, strict=True):
        """The plan box and the history it was made from: read between two readings of
        the history that agree (no draw arrived meanwhile). A plan of another form fails
        the test, or with strict=False raises PlanForm."""
        def agreeing():
            before = self.history()
            text = self.text(PLAN_BOX)
            return self.history() == before and (text, before)
        text, history = wd.wait_for(agreeing, NEW_DRAW_S, "the plan between two draws")
        try:
            return Plan(text, self.periods), history
        except PlanForm as e:
            if strict:
                wd.fail(str(e))
            raise

    def drawn(self):
        """The period label and the five digits."""
        return self.text(PERIOD), "".join(self.text(DIGIT1 + k) for k in range(5))

    def answer_message(self, text):
        wd.answer_message(self.probe, text)

    def settled_plan(self, condition, what):
        """The plan and its history once the plan has the form of the period count in
        force and `condition(plan)` holds."""
        def ready():
            try:
                plan, history = self.plan(strict=False)
            except PlanForm:
                return False
            return condition(plan) and (plan, history)
        return wd.wait_for(ready, STEP_S, what)


def wine_memory_kb(program):
    """RSS and PSS in kB of the program's Wine process (the program, the Wine DLLs it
    maps, its heaps; not the wineserver), or None when it is not found. Wine names the
    process by the program's Windows path."""
    name = os.path.basename(program).encode()
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if not f.read().split(b"\0")[0].endswith(b"\\" + name):
                    continue
            with open(f"/proc/{entry}/smaps_rollup") as f:
                fields = dict(line.split()[:2] for line in f if line.split()[0] in
                              ("Rss:", "Pss:"))
            found.append((int(fields["Rss:"]), int(fields["Pss:"])))
        except (OSError, ValueError, KeyError, IndexError):
            continue
    return found[0] if len(found) == 1 else None


def print_memory(probe, program):
    memory = probe.do("memory")
    linux = wine_memory_kb(program)
    print("figure: after start-up, working set %.1f MB (peak %.1f MB) as Windows reports it; "
          "its Wine process %s" % (
              memory["working_set"] / 2**20, memory["peak_working_set"] / 2**20,
              "RSS %.1f MB, PSS %.1f MB" % (linux[0] / 1024, linux[1] / 1024) if linux
              else "not found"), flush=True)


def check_draws(program, sscplan):
    """The labels and the list against the server: read between two fetches that agree."""
    def agreeing():
        before = server_draws(sscplan)
        drawn, history = program.drawn(), program.history()
        after = server_draws(sscplan)
        return (before[0] == after[0] and history and history[0] == before[0]) and \
            (drawn, history, before)
    (period, digits), history, server = wd.wait_for(
        agreeing, NEW_DRAW_S, "the window showing the server's latest draw")
    if (period, digits) != server[0]:
        wd.fail(f"the labels show {period} {digits}, the server's latest is {server[0]}")
    if len(history) < 50 or history != server[:len(history)]:
        wd.fail(f"the history list is not the server's newest draws, newest first:\n"
                f"{history[:5]}...\nserver: {server[:5]}...")
    print(f"the window shows the server's latest draw {period} {digits} and "
          f"{len(history)} newest draws", flush=True)


def check_countdown(program):
    first = program.text(COUNTDOWN)
    changed = wd.wait_for(lambda: (lambda t: t != first and t)(program.text(COUNTDOWN)), STEP_S,
                          f"the countdown changing from {first!r}")
    for text in (first, changed):
        if not re.fullmatch(r"\d\d+：\d\d|\d\d：\d\d：\d\d|正在开奖……", text):
            wd.fail(f"the countdown reads {text!r}")


def check_copy(program):
    """The box's text on the clipboard, and the balloon (a top-level window of the program
    with its text) with its stem on the middle of the button's top edge (a balloon may
    stand above or below its stem)."""
    program.probe.do("set-clipboard", text="哨兵")
    before = program.text(PLAN_BOX)
    button = program.control(COPY)
    program.probe.do("click", control=button["hwnd"])
    copied = wd.wait_for(lambda: (lambda t: t != "哨兵" and t)(program.probe.clipboard()),
                         STEP_S, "the plan on the clipboard")
    after = program.text(PLAN_BOX)
    # A draw arriving in between changes the box: the clipboard then holds one of the two.
    if copied not in (before, after):
        wd.fail(f"the clipboard holds something else than the plan box:\n{copied!r}")
    left, top = program.window["rect"][:2]
    x = left + button["rect"][0] + button["rect"][2] // 2
    y = top + button["rect"][1]
    balloon = wd.wait_for(lambda: [w for w in program.probe.windows() if w["visible"] and
                                   w["caption"] == BALLOON_TEXT], STEP_S, "the balloon")[0]
    b_left, b_top, b_width, b_height = balloon["rect"]
    if not (b_left <= x <= b_left + b_width and
            min(abs(y - b_top), abs(y - b_top - b_height)) <= BALLOON_SLACK):
        wd.fail(f"the balloon {balloon['rect']} has no edge at its stem point ({x}, {y})")


def check_clean_plan(program):
    """"清理计划并重新获取": its message answered, the plan made again in the same form."""
    program.probe.do("click", control=program.control(CLEAN_PLAN)["hwnd"])
    program.answer_message("清理成功！计划已经重新获取。")
    plan, history = program.plan()
    check_plan(plan, history, program.periods, program.bets)


def check_bets(program, work):
    probe = program.probe
    # A first run: the middle of the edition's range, 25 to 70.
    bar = probe.controls(program.window)[BET_BAR]
    if (bar.get("range"), bar.get("position"), program.text(BET_EDIT)) != ([25, 70], 47, "47"):
        wd.fail(f"the bet slider reads {bar} and the count {program.text(BET_EDIT)!r}")
    probe.do("slide", control=bar["hwnd"], position=30)
    wd.wait_for(lambda: program.text(BET_EDIT) == "30", STEP_S, "the bet count following the slider")
    probe.do("click", control=program.control(CONFIRM_BET)["hwnd"])
    program.answer_message("更改获取注数成功！")
    program.bets = 30
    plan, history = program.settled_plan(lambda p: p.bets() == {30}, "the plan of 30 bets")
    check_plan(plan, history, program.periods, 30)
    if wd.settings(work).get("选择注数") != "30":
        wd.fail(f"配置.ini holds {wd.settings(work)}, not 选择注数=30")

    # A typed count past the range: the slider stops at its end, "确认修改" clamps the box.
    probe.do("type", control=program.control(BET_EDIT)["hwnd"], text="100")
    wd.wait_for(lambda: program.probe.controls(program.window)[BET_BAR].get("position") == 70,
                STEP_S, "the slider following the typed count to its end")
    probe.do("click", control=program.control(CONFIRM_BET)["hwnd"])
    program.answer_message("更改获取注数成功！")
    if program.text(BET_EDIT) != "70":
        wd.fail(f"the bet count reads {program.text(BET_EDIT)!r} after 确认修改, not 70")
    program.bets = 70
    plan, history = program.settled_plan(lambda p: p.bets() == {70}, "the plan of 70 bets")
    check_plan(plan, history, program.periods, 70)
    if wd.settings(work).get("选择注数") != "70":
        wd.fail(f"配置.ini holds {wd.settings(work)}, not 选择注数=70")


def check_periods(program, work):
    combo = program.probe.controls(program.window)[FORMULA_COMBO]
    if combo.get("items") != ["1", "2", "3"] or combo.get("selected") != 2:
        wd.fail(f"the period combo reads {combo}, not 3 of 1, 2, 3")
    program.probe.do("choose", control=combo["hwnd"], index=0)
    program.probe.do("click", control=program.control(SWITCH)["hwnd"])
    program.periods = 1
    plan, history = program.settled_plan(lambda p: True, "the plan of one-period rows")
    check_plan(plan, history, 1, program.bets)
    if wd.settings(work).get("公式期数") != "1":
        wd.fail(f"配置.ini holds {wd.settings(work)}, not 公式期数=1")
    if program.probe.boxes():
        wd.fail("切换 showed a message")


def check_new_draw(program):
    """A new draw reaches the labels and the top of the list, and settles the open
    one-period row with the mark its prediction earns."""
    plan, history = program.plan()
    latest = history[0]
    open_row = plan.rows[-1]
    prediction = set(plan.prediction)
    new = wd.wait_for(lambda: (lambda h: h[0] != latest and h)(program.history()), NEW_DRAW_S,
                      "a new draw in the history list")
    if new[1] != latest:
        wd.fail(f"the new draw {new[0]} is not on top of the one before {latest}")
    period, numbers = new[0]
    if period.split("-")[1] != offset_period(latest[0].split("-")[1], 1):
        wd.fail(f"the new draw {period} does not follow {latest[0]}")
    wd.wait_for(lambda: program.drawn() == new[0], STEP_S, "the labels showing the new draw")
    earned = "中" if numbers[3:] in prediction else "无"
    wanted = f"{open_row['start']}期 后二单式{program.bets}注 {period.split('-')[1]}-{numbers}→{earned}"

    plan, history = program.settled_plan(lambda p: wanted in (r["line"] for r in p.rows),
                                         f"the open row settled as {wanted!r}")
    check_plan(plan, history, 1, program.bets)
    print(f"the new draw {period} {numbers} settled the open row: {wanted}", flush=True)


def live(args, session):
    wd.start_ssc_server(session, args.ssc_server, DRAW_EVERY_S)
    probe = session.start_probe(args.wine, args.probe)
    probe.replace_fonts()
    started = time.monotonic()
    window = wd.start_to_main_window(probe, args.program, session.work)
    print("figure: start to main window %.2f s (under Wine, polled every 0.1 s)"
          % (time.monotonic() - started), flush=True)
    if probe.boxes():
        wd.fail(f"a message box came up during start-up: {probe.boxes()}")
    title = os.path.splitext(os.path.basename(args.program))[0]
    program = Program(probe, window)
    if window["caption"] != title or program.text(TITLE) != title:
        wd.fail(f"the caption {window['caption']!r} and title label {program.text(TITLE)!r} "
                f"are not the edition title {title!r}")
    print_memory(probe, args.program)
    check_draws(program, args.sscplan)
    session.screenshot(window["rect"], "windows_main_window.png")
    check_countdown(program)
    plan, history = program.plan()
    check_plan(plan, history, 3, 47)
    check_copy(program)
    check_bets(program, session.work)
    check_periods(program, session.work)
    check_clean_plan(program)
    check_new_draw(program)
    probe.do("close", window=window["hwnd"])
    status = probe.exit_status(STEP_S, "the close request")
    if status != 0:
        wd.fail(f"the program ended with status {status} after the close request, not 0")


def ways_out(args, session):
    wd.start_ssc_server(session, args.ssc_server, DRAW_EVERY_S)
    probe = session.start_probe(args.wine, args.probe)
    probe.replace_fonts()
    window = wd.start_to_main_window(probe, args.program, session.work)
    probe.do("click", control=probe.controls(window)[CLOSE_BUTTON]["hwnd"])
    status = probe.exit_status(STEP_S, "the close button")
    if status != 0:
        wd.fail(f"the program ended with status {status} after the close button, not 0")
    window = wd.start_to_main_window(probe, args.program, session.work)
    if not probe.do("end-session", window=window["hwnd"])["agreed"]:
        wd.fail("the program refused to end with the log-off")
    status = probe.exit_status(STEP_S, "the log-off")
    if status != 0:
        wd.fail(f"the program ended with status {status} after the log-off, not 0")


def endpoints_down(args, session):
    holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("127.0.0.1", PRIMARY_PORT))
    holder.listen(4)
    holder.settimeout(START_S)
    probe = session.start_probe(args.wine, args.probe)
    probe.replace_fonts()
    probe.start(args.program, session.work)
    try:
        held, _ = holder.accept()
    except socket.timeout:
        wd.fail(f"the program did not dial 127.0.0.1:{PRIMARY_PORT}")
    loading = probe.wait_while_running(lambda: wd.the_window(probe, LOADING_TEXT), STEP_S,
                                       "the loading window")
    label = probe.controls(loading)[LOADING_TEXT]
    shown = label["text"] if label["text"] is not None else label.get("kept")
    if shown != "正在连接服务器……":
        wd.fail(f"the loading window reads {shown!r}")
    session.screenshot(loading["rect"], "windows_loading_window.png")
    held.close()
    holder.close()
    box = wd.the_message(probe, "the message box")
    if not box["text"]:
        wd.fail(f"the message box has no text: {box}")
    if wd.windows_of(probe, PERIOD):
        wd.fail("the main window was shown")
    print(f"message: {box['text']!r}", flush=True)
    probe.do("press", window=box["hwnd"], button=wd.IDOK)
    status = probe.exit_status(STEP_S, "the message's IDOK")
    if status != 0:
        wd.fail(f"the program ended with status {status}, not 0")
    if wd.windows_of(probe, PERIOD):
        wd.fail("the main window was shown")


CASES = {"live": live, "ways-out": ways_out, "endpoints-down": endpoints_down}


def main():
    parser = wd.case_parser(__doc__, CASES)
    parser.add_argument("--program", required=True)
    parser.add_argument("--ssc-server", required=True)
    parser.add_argument("--sscplan", required=True)
    args = parser.parse_args()
    if not args.program:
        wd.skip("this build has no Windows desktop program")
    wd.require_files(args, ["ssc_server", "sscplan"])
    wd.run_case(__file__, args, CASES)


if __name__ == "__main__":
    main()
