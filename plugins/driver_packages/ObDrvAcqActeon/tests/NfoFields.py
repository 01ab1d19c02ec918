"""Prints the fields of an image information file as an independent ini reader sees them, one
"name=value" line each, for the reader's tests to compare with."""
import configparser
import sys

parser = configparser.ConfigParser(interpolation=None, strict=False)
with open(sys.argv[1], encoding="latin-1") as f:
    parser.read_string(f.read())
sections = {name.lower(): parser[name] for name in parser.sections()}


def text(section, key, default=""):
    found = sections.get(section.lower())
    return found.get(key, default) if found is not None else default


def integer(section, key):
    try:
        return int(text(section, key, "0"))
    except ValueError:
        return 0


def number(section, key):
    value = text(section, key, "0")
    try:
        return float(value) if value.strip() else 0.0
    except ValueError:
        return 0.0


fields = [
    ("PatientName", text("Patient", "Name")),
    ("DoctorName", text("doctor", "name")),
    ("SensorType", text("sensor", "type")),
    ("SensorSerial", text("sensor", "serial")),
    ("SensorSize", integer("sensor", "size")),
    ("SensorInside", text("sensor", "inside")),
    ("Resolution", text("acquisition", "resolution")),
    ("Width", integer("acquisition", "width")),
    ("Height", integer("acquisition", "height")),
    ("PixelWidth", "%.15g" % number("acquisition", "PixelWidth")),
    ("PixelHeight", "%.15g" % number("acquisition", "PixelHeight")),
    ("Mire", int(integer("acquisition", "mire") == 1)),
    ("File8", text("acquisition", "File8")),
    ("File16", text("acquisition", "File16")),
]
for name, value in fields:
    print(f"{name}={value}")
