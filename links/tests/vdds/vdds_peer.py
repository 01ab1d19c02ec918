#!/usr/bin/env python3
"""A VDDS-media peer of the tests, written from the interface's description alone.

Imaging-program role (the program calls it as a registered command):
    vdds_peer.py <parameter file>
  It reads the parameter file, records what it read as JSON in $VDDS_PEER_RECORD (when set) and
  answers as $VDDS_PEER_MODE says: "ok" (ERRORLEVEL 0, then READY 1; with MAKEMMOS=1 the image list
  of $VDDS_PEER_IMAGES, a JSON list of sections), "error:<level>:<text>" (ERRORTEXT, ERRORLEVEL,
  then READY 1) or "silent" (no answer).

Practice-program role (it drives the program):
    vdds_peer.py pvs-write <folder> <command> <JSON of keys>
  writes the parameter file of the command (PATDATIMPORT, MMOINFEXPORT, MMOEXPORT) into the
  folder ("work": the imaging program's work folder, ObVddsWorkDir in its user's cache) and a
  command file beside it, and prints the command file's path and the parameter file's, a line
  each. For MMOVIEW the keys are {"TransferFn": <image ID>} and only the command file is written.
    vdds_peer.py pvs-read <parameter file> <status section> <timeout seconds>
  polls the parameter file until READY=1 and prints every value it then holds as
  "<section>|<key>=<value>", a line each; ends with 2 on a time-out.
"""

import configparser
import json
import os
import sys
import tempfile
import time

STATUS_SECTIONS = {"PATDATIMPORT": "PATIENT", "MMOINFEXPORT": "PATID", "MMOEXPORT": "MMOIDS"}


def read_ini(path):
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str  # keys keep their case
    with open(path, encoding="utf-8", errors="replace") as handle:
        parser.read_file(handle)
    return parser


def write_ini(path, parser):
    # Written beside and renamed over, so that a reader never sees half a file.
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".peer")
    with os.fdopen(handle, "w", encoding="utf-8", newline="\r\n") as out:
        for section in parser.sections():
            out.write(f"[{section}]\n")
            for key, value in parser.items(section):
                out.write(f"{key}={value}\n")
    os.replace(temporary, path)


def as_dict(parser):
    return {section: dict(parser.items(section)) for section in parser.sections()}


def set_value(path, section, key, value):
    parser = read_ini(path)
    if not parser.has_section(section):
        parser.add_section(section)
    parser.set(section, key, value)
    write_ini(path, parser)


def imaging_program(path):
    try:
        parser = read_ini(path)
    except OSError:
        return 1  # the caller gave up and cleaned its files away
    record = os.environ.get("VDDS_PEER_RECORD")
    if record:
        with open(record, "w", encoding="utf-8") as out:
            json.dump({"file": path, "sections": as_dict(parser)}, out)
    section = next((s for s in ("PATIENT", "PATID", "MMOIDS") if parser.has_section(s)), None)
    if section is None:
        return 1
    mode = os.environ.get("VDDS_PEER_MODE", "ok")
    if mode == "silent":
        return 0
    if mode.startswith("error:"):
        _, level, text = mode.split(":", 2)
        set_value(path, section, "ERRORTEXT", text)
        set_value(path, section, "ERRORLEVEL", level)
        set_value(path, section, "READY", "1")
        return 0
    if parser.get(section, "MAKEMMOS", fallback="0") not in ("", "0"):
        images = json.loads(os.environ.get("VDDS_PEER_IMAGES", "[]"))
        parser = read_ini(path)
        parser.add_section("MMOS")
        parser.set("MMOS", "COUNT", str(len(images)))
        for number, keys in enumerate(images, 1):
            parser.add_section(f"MMO{number}")
            for key, value in keys.items():
                parser.set(f"MMO{number}", key, value)
        write_ini(path, parser)
    set_value(path, section, "ERRORLEVEL", "0")
    set_value(path, section, "READY", "1")
    return 0


def work_folder():
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(cache, "Orbenta", "tmp", "ObVddsWorkDir")


def pvs_write(folder, command, keys_json):
    keys = json.loads(keys_json)
    if folder == "work":
        folder = work_folder()
    if command.upper() == "MMOVIEW":
        commands = configparser.RawConfigParser(interpolation=None)
        commands.optionxform = str
        commands.add_section("Vdds")
        commands.set("Vdds", "ModuleName", command)
        commands.set("Vdds", "TransferFn", keys["TransferFn"])
        command_file = os.path.join(folder, f"command-peer-{os.getpid()}.ini")
        write_ini(command_file, commands)
        print(command_file)
        return 0
    section = STATUS_SECTIONS[command]
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str
    parser.add_section(section)
    for key, value in keys.items():
        parser.set(section, key, value)
    parameters = os.path.join(folder, f"{command}-peer-{os.getpid()}.ini")
    write_ini(parameters, parser)
    commands = configparser.RawConfigParser(interpolation=None)
    commands.optionxform = str
    commands.add_section("Vdds")
    commands.set("Vdds", "ModuleName", command)
    commands.set("Vdds", "TransferFn", parameters)
    command_file = os.path.join(folder, f"command-peer-{os.getpid()}.ini")
    write_ini(command_file, commands)
    print(command_file)
    print(parameters)
    return 0


def pvs_read(path, section, timeout):
    deadline = time.monotonic() + float(timeout)
    while True:
        try:
            parser = read_ini(path)
            if parser.get(section, "READY", fallback="") == "1":
                for name in parser.sections():
                    for key, value in parser.items(name):
                        print(f"{name}|{key}={value}")
                return 0
        except (OSError, configparser.Error):
            pass
        if time.monotonic() > deadline:
            return 2
        time.sleep(0.05)


def main(argv):
    if len(argv) == 5 and argv[1] == "pvs-write":
        return pvs_write(argv[2], argv[3], argv[4])
    if len(argv) == 5 and argv[1] == "pvs-read":
        return pvs_read(argv[2], argv[3], argv[4])
    if len(argv) == 2:
        return imaging_program(argv[1])
    print(__doc__, file=sys.stderr)
    return 64


if __name__ == "__main__":
    sys.exit(main(sys.argv))
