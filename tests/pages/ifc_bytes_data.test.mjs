// The check of a file's first and last bytes before any conversion, without a browser.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { stepProblem } from "../../viewer/src/ifc-bytes.js";

const WALL = readFileSync(new URL("./fixtures/wall.ifc", import.meta.url));
const bytes = (text) => new TextEncoder().encode(text).buffer;
const MODEL = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";

test("a file's ends tell a model from what is none, before any conversion", () => {
  const cases = [
    ["a real model", WALL.buffer.slice(WALL.byteOffset, WALL.byteOffset + WALL.byteLength), null],
    ["a minimal model", bytes(MODEL), null],
    ["a byte order mark and blank lines first", bytes(`\ufeff\r\n\n${MODEL}`), null],
    ["blank lines and a comment after the end", bytes(`${MODEL}\n/* exported */\n\n`), null],
    ["nothing", new ArrayBuffer(0), "empty"],
    ["blanks only", bytes("  \n\t\n"), "empty"],
    ["a PDF", bytes("%PDF-1.7\n%âãÏÓ\n1 0 obj"), "not-ifc"],
    ["an IDS document", bytes('<?xml version="1.0"?><ids:ids/>'), "not-ifc"],
    ["a zip archive", new Uint8Array([0x50, 0x4b, 3, 4, 20, 0, 0, 0]).buffer, "not-ifc"],
    ["cut in the data section", bytes(MODEL.slice(0, 40)), "cut-short"],
    ["something after the end", bytes(`${MODEL}#1=IFCWALL();\n`), "cut-short"],
  ];
  for (const [name, buffer, expected] of cases) assert.equal(stepProblem(buffer), expected, name);
});
