#!/usr/bin/env python3
"""Writes a large, valid IFC model for the IDS benchmark: the DATA section of a sample model
repeated with renumbered instances and fresh GlobalIds until the file passes the wanted size.

    python3 bench/ids/make_model.py SAMPLE.ifc OUTPUT.ifc [MEGABYTES]
"""
import random
import re
import sys

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$"
REFERENCE = re.compile(r"#(\d+)")
GLOBAL_ID = re.compile(r"^(#\d+\s*=\s*IFC\w+\(')([0-9A-Za-z_$]{22})(')")


def main():
    sample, output = sys.argv[1], sys.argv[2]
    megabytes = float(sys.argv[3]) if len(sys.argv) > 3 else 25
    text = open(sample, encoding="latin-1").read()
    head, rest = text.split("DATA;", 1)
    data, tail = rest.rsplit("ENDSEC;", 1)
    lines = [line for line in data.splitlines() if line.strip()]
    top = max(int(n) for n in REFERENCE.findall(data))
    rng = random.Random(1)
    written = 0
    copy = 0
    with open(output, "w", encoding="latin-1") as out:
        out.write(head + "DATA;\n")
        while written < megabytes * 1024 * 1024:
            offset = copy * (top + 1)
            for line in lines:
                line = REFERENCE.sub(lambda m: "#" + str(int(m.group(1)) + offset), line)
                line = GLOBAL_ID.sub(lambda m: m.group(1) + "".join(rng.choice(ALPHABET) for _ in range(22)) + m.group(3), line)
                out.write(line + "\n")
                written += len(line) + 1
            copy += 1
        out.write("ENDSEC;" + tail)
    print(f"{output}: {copy} copies, {written / 1024 / 1024:.1f} MB")


if __name__ == "__main__":
    main()
