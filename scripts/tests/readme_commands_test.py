#!/usr/bin/env python3
"""The README's run command builds everything its install line installs, and starts a program it
built: judged on the build graph of the preset it names, configured once into a scratch tree.

  readme_commands_test.py <cmake>
"""

import pathlib
import re
import shutil
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(__file__).resolve().parent.parent.parent
sys.path.insert(0, str(SOURCE / "scripts"))

import check_readme_commands as check  # noqa: E402

CMAKE = "cmake"


class ReadmeCommandsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.readme = (SOURCE / "README.md").read_text()
        cls.tree = pathlib.Path(tempfile.mkdtemp(prefix="ob-readme-"))
        # The real README configures the tree the other cases judge too.
        cls.faults = check.check(SOURCE, CMAKE, cls.readme, cls.tree)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree, ignore_errors=True)

    def changed(self, pattern, replacement):
        text, count = re.subn(pattern, replacement, self.readme)
        self.assertEqual(1, count, pattern)
        return text

    def test_the_run_command_builds_what_the_install_line_installs(self):
        self.assertEqual([], self.faults)

    def test_a_run_command_that_builds_the_program_alone_leaves_the_installation_short(self):
        faults = check.check(SOURCE, CMAKE, self.changed(r"--target \S+", "--target Orbenta"), self.tree)
        short = "\n".join(faults)
        for missing in ("replication/ObReplicationServer/ObReplicationServer", "tools/obstart/OBStart"):
            self.assertIn(missing, short)
        self.assertNotIn("program/Orbenta", short)

    def test_the_started_program_must_be_one_the_build_made(self):
        faults = check.check(SOURCE, CMAKE, self.changed(r"program/Orbenta", "app/Orbenta"), self.tree)
        self.assertEqual(1, len(faults), faults)
        self.assertIn("app/Orbenta", faults[0])

    def test_the_install_line_must_install_the_tree_that_was_built(self):
        with self.assertRaisesRegex(check.Fault, "build/default"):
            check.check(SOURCE, CMAKE, self.changed(r"cmake --install build/release", "cmake --install build/default"),
                        self.tree)

    def test_commands_are_read_from_fenced_shell_blocks_only(self):
        text = "Run `cmake --build x` in prose.\n```sh\na && b ; c  # note\n```\n```text\ncmake --install y\n```\n"
        self.assertEqual([["a"], ["b"], ["c"]], check.fenced_commands(text))


if __name__ == "__main__":
    if len(sys.argv) > 1:
        CMAKE = sys.argv.pop(1)
    unittest.main()
