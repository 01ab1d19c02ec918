#!/usr/bin/env python3
"""Judges and makes BSON documents for the tests, through the bson package (the BSON codec of the
MongoDB Python driver), written apart from the program's reader and writer.

  bson_tool.py decode        standard input: the document as hex; prints it as JSON with the
                             BSON type of every number ({"$double": "1.5"}, {"$int64": "7"},
                             {"$int32": "5"}, {"$date": <ms>}, {"$type": "<class>"} for the
                             rest), or "invalid: <reason>" with exit code 1 when the codec refuses it
  bson_tool.py make <name>   prints the hex of one of the documents below
"""

import datetime
import json
import sys

import bson
from bson.binary import Binary
from bson.code import Code
from bson.decimal128 import Decimal128
from bson.int64 import Int64
from bson.max_key import MaxKey
from bson.min_key import MinKey
from bson.objectid import ObjectId
from bson.regex import Regex
from bson.timestamp import Timestamp


def documents():
    utc = datetime.timezone.utc
    return {
        # Every type the codec writes, handled ones and skipped ones in turn, and a last element
        # that must still be read right after all the skipping.
        "all_types": {
            "double": 1.5,
            "string": "h\u00e9llo",
            "document": {"inner": Int64(7), "name": "in"},
            "array": [2.5, "x"],
            "binary": Binary(b"\x01\x02\x03", 0),
            "objectid": ObjectId("0123456789abcdef01234567"),
            "true": True,
            "false": False,
            "datetime": datetime.datetime(2023, 5, 1, 10, 20, 30, 500000, tzinfo=utc),
            "null": None,
            "regex": Regex("a.c", "i"),
            "code": Code("f()"),
            "code_w_scope": Code("g()", {"k": 1}),
            "int32": 5,
            "timestamp": Timestamp(1, 2),
            "int64": Int64(-9007199254740993),
            "decimal": Decimal128("1.5"),
            "minkey": MinKey(),
            "maxkey": MaxKey(),
            "tail": "end",
        },
        # Three levels; the element "c" of the innermost one is its second.
        "nested": {"top": 1.0, "a": {"b": {"first": 2.0, "c": "x"}, "after": True}},
    }


def described(value):
    if isinstance(value, bool) or value is None or isinstance(value, str):
        return value
    if isinstance(value, Int64):
        return {"$int64": str(int(value))}
    if isinstance(value, int):
        return {"$int32": str(value)}
    if isinstance(value, float):
        return {"$double": repr(value)}
    if isinstance(value, datetime.datetime):
        epoch = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
        return {"$date": (value - epoch) // datetime.timedelta(milliseconds=1)}
    if isinstance(value, dict):
        return {name: described(item) for name, item in value.items()}
    if isinstance(value, list):
        return [described(item) for item in value]
    return {"$type": type(value).__name__}


def main(argv):
    if len(argv) == 2 and argv[1] == "decode":
        data = bytes.fromhex(sys.stdin.read().strip())
        try:
            doc = bson.decode(data, codec_options=bson.CodecOptions(tz_aware=True))
        except Exception as error:  # the codec's refusal is the verdict
            print(f"invalid: {error}")
            return 1
        print(json.dumps(described(doc), ensure_ascii=False))
        return 0
    if len(argv) == 3 and argv[1] == "make":
        print(bson.encode(documents()[argv[2]]).hex())
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
