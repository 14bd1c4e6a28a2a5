#!/usr/bin/env python3
"""scripts/check-layers over small trees: which platform headers each folder may include."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers"

# (file, included header, allowed there)
CASES = [
    ("platform/posix/files.cpp", "<unistd.h>", True),
    ("platform/posix/http_curl.cpp", "<curl/curl.h>", True),
    ("platform/posix/process.cpp", "<sys/wait.h>", True),
    ("platform/files.cpp", "<unistd.h>", False),
    ("platform/files.h", "<sys/types.h>", False),
    ("common/text.cpp", "<iconv.h>", False),
    ("common/posix/text_conversion.cpp", "<iconv.h>", True),
    ("updater/core/download.cpp", "<curl/curl.h>", False),
    ("tools/main.cpp", "<arpa/inet.h>", False),
    ("wire/protocol.cpp", "<netinet/in.h>", False),
    ("platform/win32/files.cpp", "<windows.h>", True),
    ("platform/win32/http_winhttp.cpp", "<winhttp.h>", True),
    ("common/win32/text_conversion.cpp", "<Windows.h>", True),
    ("platform/http.cpp", "<Windows.h>", False),
    ("platform/clock.cpp", "<winsock2.h>", False),
    ("platform/posix/clock.cpp", "<windows.h>", False),
    ("platform/win32/clock.cpp", "<pthread.h>", False),
    ("platform/win32/process.cpp", "<sys/wait.h>", False),
    ("tools/win32/console.cpp", "<fcntl.h>", True),
    ("platform/win32/files.cpp", "<sys/stat.h>", True),
    ("tools/console.cpp", "<fcntl.h>", False),
    ("appserver/serve.cpp", "<sys/socket.h>", True),
    ("appserver/serve.cpp", "<windows.h>", False),
    ("app/qt/toolkit.cpp", "<unistd.h>", True),
    ("app/qt/main_window.cpp", "<QWidget>", True),
    ("app/main.cpp", "<QWidget>", False),
    ("app/win32/main_window.cpp", "<QWidget>", False),
    ("app/win32/main_window.cpp", "<windows.h>", True),
    ("app/win32/main_window.cpp", "<unistd.h>", False),
    ("app/qt/main_window.cpp", "<windows.h>", False),
    ("app/toolkit.cpp", "<unistd.h>", False),
    ("tests/platform/process_test.cpp", "<windows.h>", True),
    ("tests/platform/process_test.cpp", "<unistd.h>", True),
    ("fuzz/replay_main.cpp", "<dirent.h>", True),
    ("common/hex.cpp", "<string_view>", True),
    ("common/md5.cpp", "<cstdio>", True),
    ("platform/process.cpp", "<signal.h>", True),
    ("updater/updater_window.cpp", "<QWidget>", True),
    ("common/options.cpp", "<QString>", False),
    ("desktop/main_view.cpp", "<QLabel>", False),
    ("desktop/program.cpp", "<windows.h>", False),
    ("desktop/program.cpp", "<unistd.h>", False),
    ("desktop/program.cpp", '"update/update_check.h"', True),
    ("desktop/program.cpp", '"updater/updater_image.h"', True),
    ("desktop/program.cpp", '"updater/core/download.h"', False),
    ("desktop/main_view.cpp", '"app/main_window.h"', False),
    ("plans/plan_board.cpp", '"desktop/main_view.h"', False),
    ("app/program.cpp", '"desktop/program.h"', True),
]


def run_check(files):
    """Runs check-layers over a tree of the given {path: text}; its status and fault files."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        result = subprocess.run([sys.executable, str(CHECK), root], capture_output=True,
                                text=True, check=False)
    faults = {line.split(":", 1)[0] for line in result.stdout.splitlines()}
    return result.returncode, faults


class PlatformFolders(unittest.TestCase):
    def test_each_header_is_judged_by_the_folder_it_is_included_in(self):
        for name, header, allowed in CASES:
            with self.subTest(file=name, header=header):
                status, faults = run_check({name: f"#include {header}\nint x;\n"})
                self.assertEqual((status, faults), (0, set()) if allowed else (1, {name}))

    def test_a_tree_reports_every_fault_and_only_those(self):
        tree = {name: f"#include <string>\n#include {header}\n" for name, header, _ in CASES
                if not name.startswith("appserver/serve")}
        expected = {name for name, header, allowed in CASES
                    if not allowed and name in tree}
        status, faults = run_check(tree)
        self.assertEqual(status, 1)
        self.assertEqual(faults, expected)


if __name__ == "__main__":
    unittest.main()
