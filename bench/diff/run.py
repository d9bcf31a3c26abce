#!/usr/bin/env python3
"""Benchmark of the model comparison: ifc-diff on two versions of a model of at least 25 MB (the
IDS bench's generated model, made from the sample house when missing) with a few hundred
scattered changes: renamed, moved and deleted elements, changed property values, added elements.
Prints wall time, processor time and peak resident memory against the two files' size. Targets:
well under 2 s, memory within a few times the two files.

    python3 bench/diff/run.py [BUILD_DIR] [MODEL.ifc]
"""
import json
import os
import pathlib
import random
import re
import resource
import subprocess
import sys
import time

here = pathlib.Path(__file__).resolve().parent
root = here.parent.parent
build = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "build"
old = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else build / "bench" / "ids-25mb.ifc"
if not old.exists():
    old.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run([sys.executable, str(root / "bench/ids/make_model.py"),
                    str(root / "tests/fixtures/samples/Ifc4_SampleHouse.ifc"), str(old), "25"], check=True)

PRODUCT = re.compile(r"^(#\d+\s*=\s*IFC(?:WALL|SLAB|DOOR|WINDOW|FURNITURE|BEAM|COLUMN|MEMBER|COVERING)\w*\(')"
                     r"([0-9A-Za-z_$]{22})(',#\d+,')([^']*)(')")
POINT = re.compile(r"^(#\d+\s*=\s*IFCCARTESIANPOINT\(\()(-?[\d.E+-]+)")
REAL_PROPERTY = re.compile(r"^(#\d+\s*=\s*IFCPROPERTYSINGLEVALUE\('[^']*',\$,IFC(?:AREA|VOLUME|LENGTH)MEASURE\()([\d.E+-]+)")

rng = random.Random(7)
lines = old.read_text(encoding="latin-1").split("\n")
edits = {"renamed": 0, "deleted": 0, "moved points": 0, "property values": 0}
products = [i for i, line in enumerate(lines) if PRODUCT.match(line)]
for i in rng.sample(products, 300):
    kind = rng.choice(["renamed", "deleted"])
    if kind == "renamed":
        lines[i] = PRODUCT.sub(lambda m: m.group(1) + m.group(2) + m.group(3) + m.group(4) + " (v2)" + m.group(5), lines[i])
    else:
        lines[i] = ""
    edits[kind] += 1
points = [i for i, line in enumerate(lines) if POINT.match(line)]
for i in rng.sample(points, 200):
    lines[i] = POINT.sub(lambda m: m.group(1) + repr(float(m.group(2)) + 250.0), lines[i])
    edits["moved points"] += 1
values = [i for i, line in enumerate(lines) if REAL_PROPERTY.match(line)]
for i in rng.sample(values, min(200, len(values))):
    lines[i] = REAL_PROPERTY.sub(lambda m: m.group(1) + repr(float(m.group(2)) * 1.1), lines[i])
    edits["property values"] += 1
end = max(i for i, line in enumerate(lines) if line.startswith("ENDSEC;"))
for n in range(100):
    guid = "".join(rng.choice("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$") for _ in range(21))
    lines.insert(end, f"#{90000000 + n}=IFCBUILDINGELEMENTPROXY('1{guid}',$,'Nuevo {n}',$,$,$,$,$,$);")
new = old.with_name(old.stem + "-v2.ifc")
new.write_text("\n".join(lines), encoding="latin-1")
print("edits:", ", ".join(f"{k} {v}" for k, v in edits.items()), "added 100")

diff = build / "bin" / "ifc-diff"
runs, cpu = [], []
for _ in range(3):
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    result = subprocess.run([str(diff), str(old), str(new), "--json"], capture_output=True, text=True)
    runs.append(time.monotonic() - start)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu.append(after.ru_utime + after.ru_stime - used.ru_utime - used.ru_stime)
    if result.returncode != 1:
        sys.exit(f"ifc-diff failed ({result.returncode}): {result.stderr}")
report = json.loads(result.stdout)
print("report:", json.dumps(report["summary"]))
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
size = old.stat().st_size + new.stat().st_size
print(f"models 2 x {old.stat().st_size / 1e6:.1f} MB; time best {min(runs):.2f} s, worst {max(runs):.2f} s "
      f"(target well under 2 s); processor time best {min(cpu):.2f} s; peak memory {peak / 1e6:.0f} MB = "
      f"{peak / size:.1f}x the two files; load average {os.getloadavg()[0]:.1f}")
