#!/usr/bin/env python3
"""The layer check on small trees: it must find every wrong-way include and only those."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parent.parent / "check_layers.py"


def run_check(files):
    """Runs the check on a tree holding files ({path: text}); returns (exit code, output lines)."""
    with tempfile.TemporaryDirectory() as root:
        (pathlib.Path(root) / "platform").mkdir()
        for name, text in files.items():
            path = pathlib.Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


class LayerCheckTest(unittest.TestCase):
    def test_includes_are_judged_by_the_layer_order(self):
        cases = [
            # (file, its text, wrong-way includes expected)
            ("foundation/a/A.cpp", '#include "platform/rtl/X.h"\n#include "foundation/b/B.h"\n', 0),
            ("app/A.cpp", '#include "viewer/V.h"\n#include "links/L.h"\n#include "storage/S.h"\n', 0),
            ("fuzz/F.cpp", '#include "app/A.h"\n', 0),
            ("platform/imglib/src/D.cpp", '#include "imaging/dicom/DicomReader.h"\n', 1),
            ("viewer/tools/T.cpp", '#include <QWidget>\n#  include <app/settings/P.h>\n', 1),
            ("model/ui/tests/T.cpp", '#include "storage/firebird/tests/F.h"\n#include "app/roles/R.h"\n', 2),
            ("storage/S.inc", '#include "fuzz/FuzzStreams.h"\n', 1),
            ("model/M.cpp", '// #include "app/A.h" is not wanted here\n', 0),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                code, lines = run_check({name: text})
                self.assertEqual(expected, len(lines), lines)
                self.assertEqual(1 if expected else 0, code)
                for line in lines:
                    self.assertTrue(line.startswith(name + ":"), line)

    def test_the_line_of_each_wrong_way_include_is_named(self):
        code, lines = run_check({"imaging/I.h": '#pragma once\n\n#include "model/records/P.h"\n'})
        self.assertEqual(1, code)
        self.assertEqual(["imaging/I.h:3: imaging includes model/records/P.h, which belongs to a higher layer"],
                         lines)

    def test_a_folder_of_sources_outside_the_order_fails(self):
        code, lines = run_check({"gadgets/C.cpp": '#include "platform/rtl/X.h"\n'})
        self.assertEqual(1, code)
        self.assertEqual(1, len(lines))
        self.assertTrue(lines[0].startswith("gadgets/:"), lines)
        # Folders without sources (data, scripts) need no place.
        self.assertEqual((0, []), run_check({"tests/data/a.dcm": "", "resources/x.txt": ""}))


if __name__ == "__main__":
    unittest.main()
