#!/usr/bin/env python3
"""Benchmark of the IDS checker: ifc-check on a model of at least 25 MB (generated from the sample
house when missing) against ten specifications touching all six facets. Prints wall time, peak
resident memory and its ratio to the file size. Targets: under 2 s and under 4x the file size.
Then the audit alone (ifc-check --audit) of a document of 1,000 specifications (make_ids.py):
target under 0.5 s.

    python3 bench/ids/run.py [BUILD_DIR] [MODEL.ifc]
"""
import os
import pathlib
import resource
import subprocess
import sys
import time

here = pathlib.Path(__file__).resolve().parent
root = here.parent.parent
build = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "build"
model = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else build / "bench" / "ids-25mb.ifc"
if not model.exists():
    model.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run([sys.executable, str(here / "make_model.py"), str(root / "tests/fixtures/samples/Ifc4_SampleHouse.ifc"),
                    str(model), "25"], check=True)
ids = here / "ten_specifications.ids"
check = build / "bin" / "ifc-check"
runs = []
cpu = []
load_before = os.getloadavg()[0]
for _ in range(3):
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    result = subprocess.run([str(check), str(model), str(ids)], capture_output=True, text=True)
    runs.append(time.monotonic() - start)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu.append(after.ru_utime + after.ru_stime - used.ru_utime - used.ru_stime)
    if result.returncode not in (0, 1):
        sys.exit(f"ifc-check failed ({result.returncode}): {result.stderr}")
print(result.stdout, end="")
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
size = model.stat().st_size
# On a shared machine the wall time follows the load; the processor time (user + system) does not.
print(f"model {size / 1e6:.1f} MB; time best {min(runs):.2f} s, worst {max(runs):.2f} s (target < 2 s); "
      f"processor time best {min(cpu):.2f} s; peak memory {peak / 1e6:.0f} MB = {peak / size:.1f}x the file "
      f"(target < 4x); load average {load_before:.1f} before, {os.getloadavg()[0]:.1f} after")

document = build / "bench" / "ids-1000-specifications.ids"
subprocess.run([sys.executable, str(here / "make_ids.py"), str(document), "1000"], check=True)
audits = []
for _ in range(3):
    start = time.monotonic()
    result = subprocess.run([str(check), "--audit", str(document)], capture_output=True, text=True)
    audits.append(time.monotonic() - start)
    if result.returncode != 0:
        sys.exit(f"the audit found problems in the benchmark's document ({result.returncode}): {result.stdout}")
print(result.stdout, end="")
print(f"audit of {document.stat().st_size / 1e6:.1f} MB, 1000 specifications: time best {min(audits):.3f} s, "
      f"worst {max(audits):.3f} s (target < 0.5 s)")
