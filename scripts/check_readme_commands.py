#!/usr/bin/env python3
"""Checks that the README's commands work in the order it gives them.

The README's fenced shell blocks hold the run command (configure a preset, build some targets,
start the program) and the install line (cmake --install of that tree). The check configures the
run command's preset into a scratch tree (or a tree given with --tree) and reads the build graph
there, building nothing: every file of the build tree that the install line copies must be made
by the targets the run command builds, and so must the program it starts.

  check_readme_commands.py --source <source root> [--cmake <cmake>] [--readme <file>] [--tree <dir>]

Exit code 0 when the commands fit together, else 1 with each fault on a line of its own.
"""

import argparse
import json
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile


class Fault(Exception):
    pass


def fenced_commands(readme_text):
    """The commands of the README's fenced sh blocks, each a list of words; && and ; split them."""
    commands = []
    in_block = False
    for line in readme_text.splitlines():
        stripped = line.strip()
        if stripped.startswith("```"):
            in_block = not in_block and stripped[3:].strip() in ("sh", "bash", "shell")
            continue
        if not in_block or not stripped or stripped.startswith("#"):
            continue
        words = shlex.split(stripped, comments=True)
        command = []
        for word in words + ["&&"]:
            if word in ("&&", ";", "||"):
                if command:
                    commands.append(command)
                command = []
            else:
                command.append(word)
    return commands


def without_sudo(command):
    return command[1:] if command and command[0] == "sudo" else command


def option_values(command, option):
    """Every value given to option (--target a b --target c gives a, b, c)."""
    values = []
    i = 0
    while i < len(command):
        if command[i] == option:
            i += 1
            while i < len(command) and not command[i].startswith("-"):
                values.append(command[i])
                i += 1
        elif command[i].startswith(option + "="):
            values.append(command[i].split("=", 1)[1])
            i += 1
        else:
            i += 1
    return values


def preset_binary_dir(source, preset):
    """The binary folder a configure preset names, relative to the source root."""
    presets = {p["name"]: p for p in json.loads((source / "CMakePresets.json").read_text())["configurePresets"]}
    if preset not in presets:
        raise Fault(f"the README names the configure preset {preset}, which CMakePresets.json does not have")
    current = presets[preset]
    while "binaryDir" not in current and "inherits" in current:
        current = presets[current["inherits"]]
    binary = current["binaryDir"].replace("${presetName}", preset).replace("${sourceDir}/", "")
    return pathlib.PurePosixPath(binary)


def build_preset_configure(source, preset):
    presets = {p["name"]: p for p in json.loads((source / "CMakePresets.json").read_text())["buildPresets"]}
    if preset not in presets:
        raise Fault(f"the README names the build preset {preset}, which CMakePresets.json does not have")
    return presets[preset]["configurePreset"]


class ReadmeCommands:
    """What the README's run command and install lines say."""

    def __init__(self, source, readme_text):
        commands = [without_sudo(c) for c in fenced_commands(readme_text)]
        configures = [c for c in commands if c[:2] == ["cmake", "--preset"]]
        builds = [c for c in commands if c[:2] == ["cmake", "--build"]]
        self.installs = [c for c in commands if c[:2] == ["cmake", "--install"]]
        if len(configures) != 1 or len(builds) != 1:
            raise Fault("the README's fenced commands must configure one preset and build once "
                        f"(found {len(configures)} configure and {len(builds)} build commands)")
        if not self.installs:
            raise Fault("the README's fenced commands hold no install line (cmake --install ...)")
        self.preset = configures[0][2]
        self.tree = preset_binary_dir(source, self.preset)
        build = builds[0]
        if "--preset" in build:
            configure = build_preset_configure(source, build[build.index("--preset") + 1])
            built_tree = preset_binary_dir(source, configure)
        else:
            built_tree = pathlib.PurePosixPath(pathlib.PurePosixPath(build[2]).as_posix().removeprefix("./"))
        if built_tree != self.tree:
            raise Fault(f"the README configures {self.tree} but builds {built_tree}")
        self.targets = option_values(build, "--target") or ["all"]
        after = commands[commands.index(build) + 1:]
        started = [c[0] for c in after if c and "/" in c[0] and not c[0].startswith("-")]
        if not started:
            raise Fault("the README's run command starts no program after the build")
        self.program = pathlib.PurePosixPath(started[0].removeprefix("./"))
        for install in self.installs:
            tree = pathlib.PurePosixPath(install[2].removeprefix("./"))
            if tree != self.tree:
                raise Fault(f"the README's install line installs {tree}, not the tree its run command built ({self.tree})")


def ninja_edges(tree):
    """{output: [inputs of its edge]} of tree/build.ninja and the files it includes; paths below
    tree relative to it, as the generator mostly writes them."""
    edges = {}
    prefix = str(tree).rstrip("/") + "/"

    def node(word):
        word = word.replace("$ ", " ").replace("$:", ":").replace("$$", "$")
        return word[len(prefix):] if word.startswith(prefix) else word

    def read(path):
        text = re.sub(r"\$\n\s*", "", path.read_text())
        for line in text.splitlines():
            if line.startswith(("include ", "subninja ")):
                read(tree / line.split(None, 1)[1].strip())
                continue
            if not line.startswith("build "):
                continue
            # Words split at blanks that are not escaped ("$ "); the outputs end at the first ":"
            # that is not escaped ("$:").
            words = re.findall(r"(?:\$.|[^\s$])+", line[len("build "):])
            colon = next(i for i, w in enumerate(words) if re.search(r"(?<!\$):$", w))
            outputs = words[:colon] + [words[colon][:-1]]
            inputs = [node(w) for w in words[colon + 2:] if w not in ("|", "||", "|@")]
            for output in outputs:
                if output and output != "|":
                    edges[node(output)] = inputs

    read(pathlib.Path(tree) / "build.ninja")
    return edges


def built_by(edges, targets):
    """Every build-tree file and target that building targets makes."""
    made = set()
    todo = list(targets)
    while todo:
        current = todo.pop()
        if current not in made:
            made.add(current)
            todo.extend(i for i in edges.get(current, []) if i in edges)
    return made


def installed_build_files(tree, component):
    """Files below tree that cmake --install [--component component] copies, relative to tree."""
    tree = pathlib.PurePosixPath(tree)
    files = set()
    for script in pathlib.Path(tree).rglob("cmake_install.cmake"):
        wanted = True
        for line in script.read_text().splitlines():
            match = re.match(r'\s*if\(CMAKE_INSTALL_COMPONENT STREQUAL "([^"]*)"', line)
            if match:
                # A component left out of the whole installation (EXCLUDE_FROM_ALL) is asked
                # only by name; the others also come with an installation of everything.
                everything = "OR NOT CMAKE_INSTALL_COMPONENT" in line
                wanted = match.group(1) == component or (component is None and everything)
            if wanted and "file(INSTALL" in line and " FILES " in line:
                for path in re.findall(r'"([^"]+)"', line.split(" FILES ", 1)[1]):
                    path = pathlib.PurePosixPath(path)
                    if path.is_relative_to(tree):
                        files.add(path.relative_to(tree))
    return files


def check(source, cmake, readme_text, tree=None):
    """The faults of the README's commands (empty when they fit together)."""
    commands = ReadmeCommands(source, readme_text)
    scratch = None
    if tree is None:
        scratch = tempfile.mkdtemp(prefix="ob-readme-tree-")
        tree = pathlib.Path(scratch)
    try:
        if not (tree / "build.ninja").exists():
            configured = subprocess.run([cmake, "--preset", commands.preset, "-B", str(tree)], cwd=source,
                                        capture_output=True, text=True)
            if configured.returncode != 0:
                raise Fault(f"cmake --preset {commands.preset} failed:\n{configured.stdout}{configured.stderr}")
        edges = ninja_edges(tree)
        unknown = [t for t in commands.targets if t not in edges]
        if unknown:
            raise Fault(f"the README builds targets the tree does not have: {', '.join(unknown)}")
        made = built_by(edges, commands.targets)
        faults = []
        program = commands.program
        if program.is_relative_to(commands.tree):
            program = program.relative_to(commands.tree)
        if str(program) not in made:
            faults.append(f"the README starts {commands.program}, which its build command does not make")
        for install in commands.installs:
            component = (option_values(install, "--component") or [None])[0]
            for needed in sorted(str(f) for f in installed_build_files(tree, component)):
                if needed in made:
                    continue
                if needed in edges:
                    faults.append(f"{' '.join(install)} needs {needed}, which the README's build command does not make")
                elif not (tree / needed).exists():
                    faults.append(f"{' '.join(install)} needs {needed}, which nothing in the tree makes")
        return faults
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--readme", type=pathlib.Path)
    parser.add_argument("--tree", type=pathlib.Path)
    args = parser.parse_args()
    source = args.source.resolve()
    readme = args.readme or source / "README.md"
    try:
        faults = check(source, args.cmake, readme.read_text(), args.tree.resolve() if args.tree else None)
    except Fault as fault:
        faults = [str(fault)]
    for fault in faults:
        print(fault)
    if not faults:
        print("The README's run command builds what its install lines install.")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
