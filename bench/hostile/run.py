#!/usr/bin/env python3
"""Benchmark of hostile input: small files made to cost far more than their size, through ifc-check
and through a fresh engine each. Prints wall time and peak resident memory per case; the goal is
that no input of N bytes costs more than a small multiple of N, and that the engine still answers.

    python3 bench/hostile/run.py [BUILD_DIR]

Run the engine cases inside a private network namespace (they listen on a free loopback port):
    unshare -n bash -c 'ip link set lo up; python3 bench/hostile/run.py build'
"""
import http.client
import json
import os
import pathlib
import socket
import subprocess
import sys
import tempfile
import time
import uuid

here = pathlib.Path(__file__).resolve().parent
root = here.parent.parent
build = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "build"
fixtures = root / "tests/unit/sidecar/fixtures"
work = pathlib.Path(tempfile.mkdtemp(prefix="hostile-bench-"))
HEADER = ("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(),(),'','','');\n"
          "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n")
FOOTER = "ENDSEC;\nEND-ISO-10303-21;\n"


def ids_with_name_pattern(pattern):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<ids xmlns="http://standards.buildingsmart.org/IDS" '
            'xmlns:xs="http://www.w3.org/2001/XMLSchema"><info><title>Nombres</title></info><specifications>'
            '<specification name="Nombres" ifcVersion="IFC4"><applicability><entity><name><simpleValue>IFCWALL'
            '</simpleValue></name></entity></applicability><requirements><attribute><name><simpleValue>Name'
            '</simpleValue></name><value><xs:restriction base="xs:string"><xs:pattern value="' + pattern +
            '"/></xs:restriction></value></attribute></requirements></specification></specifications></ids>\n')


def report(name, seconds, peak_bytes, note=""):
    print(f"{name:<58} {seconds:8.2f} s {peak_bytes / 1e6:9.1f} MB  {note}", flush=True)


def cli_case(name, model, ids, extra=()):
    # Measured by time(1): a child forked from this process would count its large strings.
    start = time.monotonic()
    peak_file = work / "peak"
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(peak_file), str(build / "bin/ifc-check"),
                             str(model), str(ids), *extra], capture_output=True)
    peak = int(peak_file.read_text().split()[-1]) * 1024
    report(name, time.monotonic() - start, peak,
           f"exit {result.returncode}, output {len(result.stdout) + len(result.stderr)} bytes")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Engine:
    def __init__(self):
        self.port = free_port()
        env = dict(os.environ, TARVELA_SIDECAR_PORT=str(self.port))
        self.log = open(work / f"engine-{self.port}.log", "w+b")
        self.process = subprocess.Popen([str(build / "bin/ifc-sidecar")], env=env, stdout=subprocess.PIPE,
                                        stderr=self.log)
        for line in self.process.stdout:
            if b"listening" in line:
                break

    def post(self, path, body, content_type, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=600)
        connection.request("POST", path, body, {"Content-Type": content_type, **(headers or {})})
        answer = connection.getresponse()
        data = answer.read()
        return answer.status, data

    def healthy(self):
        try:
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
            connection.request("GET", "/health")
            return connection.getresponse().status == 200
        except OSError:
            return False

    def peak(self):
        try:
            for line in open(f"/proc/{self.process.pid}/status"):
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        except OSError:
            pass
        return 0

    def log_lines(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read().count(b"\n")

    def close(self):
        self.process.kill()
        self.process.wait()


def multipart(fields):
    boundary = uuid.uuid4().hex
    out = b""
    for name, filename, content in fields:
        out += (f"--{boundary}\r\nContent-Disposition: form-data; name=\"{name}\"; filename=\"{filename}\"\r\n"
                f"Content-Type: application/octet-stream\r\n\r\n").encode() + content + b"\r\n"
    return out + f"--{boundary}--\r\n".encode(), f"multipart/form-data; boundary={boundary}"


def engine_case(name, path, body, content_type, headers=None):
    engine = Engine()
    try:
        start = time.monotonic()
        try:
            status, data = engine.post(path, body, content_type, headers)
            note = f"status {status}, answer {len(data)} bytes"
            if headers and "ndjson" in headers.get("Accept", ""):
                last = [line for line in data.split(b"\n") if line][-1] if data else b"{}"
                note += f", last line status {json.loads(last).get('status')}"
        except (OSError, http.client.HTTPException) as error:
            note = f"no answer ({type(error).__name__})"
        seconds = time.monotonic() - start
        peak = engine.peak()
        note += f", health {'ok' if engine.healthy() else 'GONE'}, {engine.log_lines()} log lines"
        report(name, seconds, peak, note)
    finally:
        engine.close()


material_ids = fixtures / "wall_material.ids"
self_listing = fixtures / "self_listing_material.ifc"
semicolons = work / "semicolons.ifc"
semicolons.write_text(HEADER + "/*" + ";" * 100_000_000 + "*/\n" + FOOTER)
long_name = (HEADER + "#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'" + "a" * 100_000 + "',$,$,$,$,$,$);\n" +
             FOOTER).encode()
pattern_ids = work / "pattern.ids"
pattern_ids.write_text(ids_with_name_pattern("(a|aa)*b"))
huge_pattern_ids = ids_with_name_pattern("a" * 6_000_000).encode()
million = ('{"info": {"title": "Muros"}, "specifications": [' + ",".join(["{}"] * 1_000_000) + "]}").encode()

print(f"{'case':<58} {'time':>10} {'peak':>12}")
cli_case(f"ifc-check: self-listing material set ({self_listing.stat().st_size} B)", self_listing, material_ids,
         ["--json"])
cli_case(f"ifc-check: data a comment of 100 M ';' ({semicolons.stat().st_size / 1e6:.0f} MB)", semicolons,
         material_ids)
body, kind = multipart([("model", "m.ifc", self_listing.read_bytes()), ("ids", "r.ids", material_ids.read_bytes())])
engine_case("/quenda/ids streamed: self-listing material set", "/quenda/ids", body, kind,
            {"Accept": "application/x-ndjson"})
body, kind = multipart([("model", "m.ifc", semicolons.read_bytes()), ("ids", "r.ids", material_ids.read_bytes())])
engine_case("/quenda/ids streamed: data a comment of 100 M ';'", "/quenda/ids", body, kind,
            {"Accept": "application/x-ndjson"})
engine_case("/ostrino/api/pattern: (a|aa)*b, 100 samples of 40 'a'", "/ostrino/api/pattern",
            json.dumps({"pattern": "(a|aa)*b", "samples": ["a" * 40] * 100}).encode(), "application/json")
body, kind = multipart([("model", "m.ifc", long_name), ("ids", "r.ids", pattern_ids.read_bytes())])
engine_case("/quenda/ids: 100,000-character name against (a|aa)*b", "/quenda/ids", body, kind)
body, kind = multipart([("model", "m.ifc", long_name), ("ids", "r.ids", huge_pattern_ids)])
engine_case("/quenda/ids: a 6 MB pattern", "/quenda/ids", body, kind)
engine_case("/ostrino/api/write: 30 MiB of '['", "/ostrino/api/write", b"[" * (30 << 20), "application/json")
engine_case("/ostrino/api/write: a million empty specifications", "/ostrino/api/write", million,
            "application/json")
