#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Validates JSON documents against a JSON Schema (draft 2020-12).

  check_json.py SCHEMA [POINTER]  < documents, one per line

POINTER (such as /reading) validates that part of each document instead.
Prints one line per fault, "N valid" at the end, and exits 1 on any fault.
Runs on Debian's python3 with python3-jsonschema (scripts/setup installs it).
"""
import json
import sys

import jsonschema


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    pointer = [p for p in (argv[2] if len(argv) == 3 else "").split("/") if p]
    faults = valid = 0
    for number, line in enumerate(sys.stdin, 1):
        if not line.strip():
            continue
        try:
            doc = json.loads(line)
            for key in pointer:
                doc = doc[key]
        except (ValueError, KeyError, TypeError) as e:
            print(f"line {number}: not a document with {argv[2] if len(argv) == 3 else 'JSON'}: {e}")
            faults += 1
            continue
        errors = sorted(validator.iter_errors(doc), key=lambda e: list(e.path))
        for e in errors:
            print(f"line {number}: {'/'.join(map(str, e.path)) or '(root)'}: {e.message}")
        faults += bool(errors)
        valid += not errors
    print(f"{valid} valid")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
