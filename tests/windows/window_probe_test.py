#!/usr/bin/env python3
"""The window probe reads and drives a window it knows, under Wine and Xvfb.

    window_probe_test.py --wine COMMAND --probe window_probe.exe --target probe_target.exe
                         --artefacts DIR

probe_target.exe has one control of each kind the desktop program has, wired the same way.
The probe must read them (texts, the slider's range, the combo's items, the list's rows
newest first, the spin limits), drive them (a slider move reaching the edit box, a typed
value and the focus loss reaching the slider, a combo choice, a copy to the clipboard, a
message box answered IDOK), read the labels of a window too busy to answer from what the
system keeps, and report the program's own exit status after a close request. A screenshot of the window goes to DIR (the Chinese texts must show, not boxes).
COMMAND is the cross build's emulator (';' separates its words).
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_desktop as wd  # noqa: E402

WAIT_S = 60
CLOSED_STATUS = 7


def target_window(probe):
    shown = [w for w in probe.windows() if w["visible"] and w["caption"] == "探针靶窗"]
    return shown[0] if shown else None


def text_becomes(probe, window, control_id, expected):
    wd.wait_for(lambda: probe.text(probe.controls(window)[control_id]) == expected, WAIT_S,
                f"control {control_id} showing {expected!r}")


def check(probe, session, target):
    probe.replace_fonts()
    probe.start(target, session.work)
    window = wd.wait_for(lambda: target_window(probe), WAIT_S, "the target's window")
    controls = probe.controls(window)
    expected_texts = {101: "标签文字", 102: "确认", 104: "25", 109: "复制"}
    for control_id, text in expected_texts.items():
        if controls[control_id]["text"] != text:
            wd.fail(f"control {control_id} reads {controls[control_id]['text']!r}, not {text!r}")
    slider, combo, spin = controls[103], controls[106], controls[105]
    if slider.get("range") != [25, 70] or slider.get("position") != 25:
        wd.fail(f"the slider reads {slider}")
    if combo.get("items") != ["1", "2", "3"] or combo.get("selected") != 2 or combo["text"] != "3":
        wd.fail(f"the combo box reads {combo}")
    if spin.get("range") != [25, 70]:
        wd.fail(f"the spin limits read {spin}")
    if controls[101]["rect"] != [10, 10, 200, 20]:
        wd.fail(f"the label's rect reads {controls[101]['rect']}")
    rows = probe.rows(controls[108])
    if rows != [["20261213-002", "67890"], ["20261213-001", "12345"]]:
        wd.fail(f"the list's rows read {rows}")

    probe.do("slide", control=slider["hwnd"], position=33)
    text_becomes(probe, window, 104, "33")
    probe.do("type", control=controls[104]["hwnd"], text="100")
    wd.wait_for(lambda: probe.controls(window)[103].get("position") == 70, WAIT_S,
                "the slider following the typed value to its end")
    probe.do("choose", control=combo["hwnd"], index=0)
    text_becomes(probe, window, 107, "选了 1")

    probe.do("set-clipboard", text="哨兵")
    probe.do("click", control=controls[109]["hwnd"])
    wd.wait_for(lambda: probe.clipboard() == "标签文字", WAIT_S, "the label's text copied")

    probe.do("click", control=controls[102]["hwnd"])
    boxes = wd.wait_for(probe.boxes, WAIT_S, "the message box")
    box = boxes[0]
    if (len(boxes), box["caption"], box["text"]) != (1, "信息：", "要继续吗？"):
        wd.fail(f"the message boxes read {boxes}")
    if sorted(b["id"] for b in box["buttons"]) != [1, 2]:
        wd.fail(f"the box's buttons read {box['buttons']}")
    probe.do("press", window=box["hwnd"], button=1)
    text_becomes(probe, window, 101, "答了确定")
    if probe.boxes():
        wd.fail("the message box stayed")

    # A busy window's labels are read from what the system keeps, without waiting for
    # each of them in turn.
    probe.do("click", control=controls[110]["hwnd"])
    wd.wait_for(lambda: (lambda c: c["text"] is None and c.get("kept") == "答了确定")(
        probe.controls(window)[101]), WAIT_S, "a reading of the busy window")
    text_becomes(probe, window, 101, "答了确定")

    session.screenshot(window["rect"], "probe_target.png")
    if probe.ended() is not None:
        wd.fail("the target ended before the close request")
    probe.do("close", window=window["hwnd"])
    status = probe.exit_status(WAIT_S, "the close request")
    if status != CLOSED_STATUS:
        wd.fail(f"the probe reports status {status}, not {CLOSED_STATUS}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("--wine", "--probe", "--target", "--artefacts"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    wd.stop_on_termination()
    session = wd.Session(args.artefacts)
    try:
        session.start_screen()
        probe = session.start_probe(args.wine.split(";"), args.probe)
        check(probe, session, args.target)
        probe.quit()
        print("PASS: the probe read and drove every control of the target")
    finally:
        session.stop()


if __name__ == "__main__":
    main()
