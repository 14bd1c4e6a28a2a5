#!/usr/bin/env python3
"""The Windows installer and its uninstaller under Wine and Xvfb, in a prefix of their own,
read and driven through window_probe.exe.

    installer_test.py lifecycle --wine COMMAND --probe window_probe.exe --installer SETUP.exe
                        --files DIR --title TITLE --version VERSION --ssc-server FILE
                        --artefacts DIR

In one prefix, in this order:
  1. SETUP.exe /S puts the program, its DLLs (the files the build gathered for it in DIR,
     byte for byte) and 卸载.exe into %LOCALAPPDATA%\\Programs\\TITLE; the Start-menu and desktop
     shortcuts start the program in that folder; the uninstall entry under HKCU holds the
     values the updater and "Apps & features" read; no menu entry reaches the (Wine)
     user's desktop menus.
  2. The program started from the install folder, finding no DLL but Windows' own and the
     installed ones, shows its main window against the Linux ssc-server; a changed setting
     lands in the install folder's 配置.ini.
  3. SETUP.exe run by hand over that installation: its pages (welcome, folder, components
     with both components ticked, finish) are shot; 配置.ini stays as it was.
  4. 卸载.exe /S, as the uninstall entry's QuietUninstallString runs it (from a copy in
     %TEMP%), removes the program, the DLLs, 更新器.exe and the "*.tmp-*" leftovers planted
     beside them, the shortcuts, the uninstall entry and itself, and keeps 配置.ini.
  5. After another silent install, 卸载.exe run by hand (in place, _?=, so that its
     windows are the probe's program's): its components page is shot, "同时删除设置文件"
     ticked, and then 配置.ini goes as well; only the running 卸载.exe stays.

The program dials fixed ports, so the test runs itself again in a network namespace with
only loopback up. Screenshots go to DIR. Printed figures: the installer's size and the
installed size. Exit status 77 (a skip) when no namespace can be made.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_desktop as wd  # noqa: E402

UNINSTALLER = "卸载.exe"
SETTINGS = "配置.ini"
UPDATER = "更新器.exe"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
# The finish page's "运行 TITLE" tick and the main window's controls
# (desktop/window_layout.h).
FORMULA_COMBO, SWITCH = 1017, 1018
# The wizard's own buttons: next (install, finish, uninstall).
NEXT_BUTTON = 1
# The tick boxes of the components list, by their state image: a component the user can
# tick or untick, and one that is always installed (or removed).
UNTICKED, TICKED, FIXED_TICKED = 1, 2, 5
# A fresh draw now and then; the test needs the first ones only.
DRAW_EVERY_S = 30
# Hang guards, far above what any step takes.
SETUP_S = 180
STEP_S = 60


class Installation:
    """Where the installer puts things in the probe's prefix, as Windows and as Linux name
    them."""

    def __init__(self, probe, title):
        self.probe = probe
        self.title = title
        folders = probe.do("user-folders")["folders"]
        environment = probe.do("environment", names=[
            "WINEPREFIX", "WINEHOMEDIR", "XDG_DATA_HOME", "WINEDLLOVERRIDES"])
        self.environment = environment["values"]
        if not self.environment["WINEPREFIX"]:
            wd.fail("the probe's prefix is unknown (no WINEPREFIX in its environment)")
        self.folder = folders["local_app_data"] + "\\Programs\\" + title
        self.program = self.folder + "\\" + title + ".exe"
        self.uninstaller = self.folder + "\\" + UNINSTALLER
        self.shortcuts = [folders["programs"] + "\\" + title + ".lnk",
                          folders["desktop"] + "\\" + title + ".lnk"]
        self.key = UNINSTALL_KEY + title

    def linux(self, path):
        """The Linux path of a path on one of the prefix's drives."""
        drive, rest = path[:2].lower(), path[3:]
        return os.path.join(self.environment["WINEPREFIX"], "dosdevices", drive,
                            *[part for part in rest.split("\\") if part])

    def files(self):
        folder = self.linux(self.folder)
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else None

    def settings_bytes(self):
        return read_bytes(os.path.join(self.linux(self.folder), SETTINGS))

    def uninstall_entry(self):
        return self.probe.do("user-registry", key=self.key)["values"]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def same_path(a, b):
    return a.rstrip("\\").lower() == b.rstrip("\\").lower()


def check_installed(place, args):
    """The files, the shortcuts and the uninstall entry of a whole installation."""
    files = place.files()
    if files is None:
        wd.fail(f"no install folder {place.folder}")
    shipped = sorted(os.listdir(args.files))
    if f"{args.title}.exe" not in shipped or sorted(set(files) - {SETTINGS}) != sorted(
            shipped + [UNINSTALLER]):
        wd.fail(f"the install folder holds {files}, not the program, its DLLs {shipped} "
                f"and {UNINSTALLER}")
    for name in shipped:
        if read_bytes(os.path.join(args.files, name)) != \
                read_bytes(os.path.join(place.linux(place.folder), name)):
            wd.fail(f"the installed {name} is not the build's")

    for path in place.shortcuts:
        link = place.probe.do("shortcut", path=path)
        if not same_path(link["target"], place.program) or \
                not same_path(link["folder"], place.folder) or link["arguments"]:
            wd.fail(f"the shortcut {path} reads {link}: not the program in {place.folder}")

    entry = place.uninstall_entry()
    installed_kb = sum(os.path.getsize(os.path.join(place.linux(place.folder), name))
                       for name in files) // 1024
    wanted = {
        "DisplayName": args.title, "DisplayVersion": args.version, "Publisher": "sscplan",
        "DisplayIcon": place.program, "InstallLocation": place.folder,
        "UninstallString": f'"{place.uninstaller}"',
        "QuietUninstallString": f'"{place.uninstaller}" /S',
        "NoModify": 1, "NoRepair": 1,
    }
    if entry is None:
        wd.fail(f"no uninstall entry HKCU\\{place.key}")
    estimated = entry.pop("EstimatedSize", None)
    if entry != wanted:
        wd.fail(f"the uninstall entry holds {entry},\nnot {wanted}")
    # In kB, rounded by the installer per file.
    if not isinstance(estimated, int) or abs(estimated - installed_kb) > len(files):
        wd.fail(f"the entry's EstimatedSize {estimated} kB is not the folder's {installed_kb} kB")
    return installed_kb


def check_no_menu_entries(place):
    """Wine's menu builder is off and its user folders are not the test's own, so no
    shortcut becomes a desktop menu entry of the user's: none is written in Wine's either."""
    values = place.environment
    if "winemenubuilder.exe=" not in (values["WINEDLLOVERRIDES"] or "").split(","):
        wd.fail(f"Wine's menu builder is not switched off: {values['WINEDLLOVERRIDES']!r}")
    # Wine names its home folder in NT form, \??\Z:\...
    home = (values["WINEHOMEDIR"] or "").replace("\\??\\Z:", "").replace("\\", "/")
    if not home or os.path.realpath(home) == os.path.realpath(os.path.expanduser("~")):
        wd.fail(f"the Wine programs' home is {values['WINEHOMEDIR']!r}, the user's own")
    for data in {values["XDG_DATA_HOME"], os.path.join(home, ".local", "share")}:
        for folder, _, names in os.walk(os.path.join(data or home, "applications")):
            for name in names:
                wd.fail(f"a desktop menu entry was written: {os.path.join(folder, name)}")


def check_removed(place, kept):
    """Nothing of the installation is left but the files `kept`."""
    files = place.files() or []
    if sorted(files) != sorted(kept):
        wd.fail(f"the install folder holds {files} after the uninstall, not {kept}")
    if place.uninstall_entry() is not None:
        wd.fail(f"the uninstall entry HKCU\\{place.key} is still there")
    for path in place.shortcuts:
        if os.path.exists(place.linux(path)):
            wd.fail(f"the shortcut {path} is still there")


def run_program(probe, place):
    """The installed program in its folder: the main window, then a setting changed."""
    window = wd.start_to_main_window(probe, place.program, place.folder)
    if window["caption"] != place.title:
        wd.fail(f"the installed program's window reads {window['caption']!r}")
    controls = probe.controls(window)
    probe.do("choose", control=controls[FORMULA_COMBO]["hwnd"], index=0)
    probe.do("click", control=controls[SWITCH]["hwnd"])
    wd.wait_for(lambda: wd.settings(place.linux(place.folder)).get("公式期数") == "1", STEP_S,
                f"公式期数=1 in the install folder's {SETTINGS}")
    probe.do("close", window=window["hwnd"])
    status = probe.exit_status(STEP_S, "the close request")
    if status != 0:
        wd.fail(f"the installed program ended with status {status}")


def wizard_page(probe, what, condition):
    """The wizard's window once one of its controls meets `condition`: (window, controls)."""
    def shown():
        for window in probe.windows():
            if window["visible"]:
                controls = probe.do("controls", window=window["hwnd"])["controls"]
                if any(condition(c) for c in controls):
                    return window, controls
        return None
    return probe.wait_while_running(shown, STEP_S, what)


def text_starts(prefix):
    return lambda control: (control.get("text") or "").startswith(prefix)


def tree_of(controls):
    trees = [c for c in controls if c["class"] == "SysTreeView32" and c["visible"]]
    if len(trees) != 1:
        wd.fail(f"the components page has {len(trees)} component lists")
    return trees[0]


def next_page(probe, window):
    probe.do("press", window=window["hwnd"], button=NEXT_BUTTON)


def install_by_hand(session, probe, args, place):
    """The installer's pages, shot, clicked through as they come."""
    probe.start(args.installer, session.work)
    window, _ = wizard_page(probe, "the welcome page", text_starts("欢迎使用"))
    session.screenshot(window["rect"], "windows_installer_welcome.png")
    next_page(probe, window)

    window, _ = wizard_page(probe, "the folder page",
                            lambda c: same_path(c.get("text") or "", place.folder))
    session.screenshot(window["rect"], "windows_installer_folder.png")
    next_page(probe, window)

    window, controls = wizard_page(probe, "the components page",
                                   lambda c: c["class"] == "SysTreeView32")
    ticks = tree_of(controls)["ticks"]
    if ticks != [FIXED_TICKED, TICKED]:
        wd.fail(f"the components' ticks read {ticks}: not the program's, fixed, and the "
                "desktop shortcut's, ticked by default")
    session.screenshot(window["rect"], "windows_installer_components.png")
    next_page(probe, window)

    window, controls = wizard_page(probe, "the finish page",
                                   text_starts(f"{args.title} 安装程序结束"))
    session.screenshot(window["rect"], "windows_installer_finish.png")
    # The finish page offers to start the program: not here, the install is all.
    run = [c for c in controls if c["class"] == "Button" and
           (c.get("text") or "").startswith("运行")]
    if len(run) != 1:
        wd.fail("the finish page does not offer to start the program")
    probe.do("click", control=run[0]["hwnd"])
    next_page(probe, window)
    status = probe.exit_status(STEP_S, "the installer's 完成")
    if status != 0:
        wd.fail(f"the installer ended with status {status}")


def uninstall_silently(probe, place, work):
    """The uninstall entry's QuietUninstallString: 卸载.exe copies itself to %TEMP%, runs
    the copy and ends. Done when the folder holds 配置.ini alone: the uninstaller removes
    itself last."""
    probe.start(place.uninstaller, work, ["/S"])
    status = probe.exit_status(STEP_S, "卸载.exe /S handing over to its copy")
    if status != 0:
        wd.fail(f"卸载.exe /S ended with status {status}")
    deadline = time.monotonic() + SETUP_S
    while place.files() != [SETTINGS]:
        if time.monotonic() > deadline:
            wd.fail(f"the silent uninstall left {place.files()}, not {SETTINGS} alone, "
                    f"after {SETUP_S} s")
        time.sleep(0.1)


def uninstall_by_hand(session, probe, place):
    """The uninstaller run in place (_?=, so that it is the probe's own process), with
    "同时删除设置文件" ticked. Run in place, it cannot remove its own file."""
    probe.start(place.uninstaller, place.folder, [f"_?={place.folder}"])
    window, controls = wizard_page(probe, "the uninstaller's components page",
                                   lambda c: c["class"] == "SysTreeView32")
    tree = tree_of(controls)
    session.screenshot(window["rect"], "windows_uninstaller_components.png")
    if tree["ticks"] != [FIXED_TICKED, UNTICKED]:
        wd.fail(f"the uninstaller's components' ticks read {tree['ticks']}: not the program "
                "files', fixed, and 同时删除设置文件 unticked")
    probe.do("toggle-tree-item", control=tree["hwnd"], index=1)
    wd.wait_for(lambda: probe.controls(window)[tree["id"]]["ticks"] == [FIXED_TICKED, TICKED],
                STEP_S, "同时删除设置文件 ticked")
    session.screenshot(window["rect"], "windows_uninstaller_settings_ticked.png")
    next_page(probe, window)
    window, _ = wizard_page(probe, "the uninstaller's finish page",
                            text_starts(f"{place.title} 卸载程序结束"))
    next_page(probe, window)
    status = probe.exit_status(STEP_S, "the uninstaller's 完成")
    if status != 0:
        wd.fail(f"the uninstaller ended with status {status}")


def plant_leftovers(place):
    """What the program and its updater leave beside the program: the updater, and the
    temporaries of atomic writes cut short."""
    folder = place.linux(place.folder)
    planted = [UPDATER, f"{place.title}.exe.tmp-4242-1", f"{SETTINGS}.tmp-4242-2"]
    for name in planted:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"MZ left over")
    return planted


def run(args, session):
    wd.start_ssc_server(session, args.ssc_server, DRAW_EVERY_S)
    # The installed program finds no DLL but Windows' own and the installed ones.
    probe = session.start_probe(args.wine, args.probe, {"SSCPLAN_WINE_BARE": "1"})
    probe.replace_fonts()
    place = Installation(probe, args.title)

    wd.install_silently(probe, args.installer, session.work, SETUP_S)
    installed_kb = check_installed(place, args)
    check_no_menu_entries(place)
    print(f"silent install: {place.files()} in {place.folder}, shortcuts and uninstall entry",
          flush=True)
    print("figure: installer %.2f MB, installed %.2f MB" % (
        os.path.getsize(args.installer) / 2**20, installed_kb / 1024), flush=True)

    run_program(probe, place)
    settings = place.settings_bytes()
    print(f"the installed program wrote {SETTINGS} in its folder", flush=True)

    install_by_hand(session, probe, args, place)
    check_installed(place, args)
    if place.settings_bytes() != settings:
        wd.fail(f"installing over the program changed {SETTINGS}")
    print(f"installing over it kept {SETTINGS}", flush=True)

    planted = plant_leftovers(place)
    uninstall_silently(probe, place, session.work)
    check_removed(place, [SETTINGS])
    if place.settings_bytes() != settings:
        wd.fail(f"the silent uninstall changed {SETTINGS}")
    print(f"silent uninstall removed everything, {planted} too, and kept {SETTINGS}",
          flush=True)

    wd.install_silently(probe, args.installer, session.work, SETUP_S)
    check_installed(place, args)
    uninstall_by_hand(session, probe, place)
    # Run in place, the uninstaller cannot remove its own running file, nor the folder.
    check_removed(place, [UNINSTALLER])
    print(f"uninstall with 同时删除设置文件 removed {SETTINGS} too", flush=True)


def lifecycle(args, session):
    started = time.monotonic()
    run(args, session)
    print("figure: the test took %.0f s" % (time.monotonic() - started), flush=True)


CASES = {"lifecycle": lifecycle}


def main():
    parser = wd.case_parser(__doc__, CASES)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--files", required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--ssc-server", required=True)
    args = parser.parse_args()
    if not args.installer:
        wd.skip("this build makes no installer (makensis is missing: Debian's nsis)")
    wd.require_files(args, ["installer", "ssc_server"])
    wd.run_case(__file__, args, CASES)


if __name__ == "__main__":
    main()
