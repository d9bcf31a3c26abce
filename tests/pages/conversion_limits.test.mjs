// How the viewer tells a conversion that ran out of memory from one that failed otherwise, on the
// texts the web engines and the converter give, and how it words the size it refuses.
import { test } from "node:test";
import assert from "node:assert/strict";
import { isOutOfMemory, LARGEST_CONVERTIBLE_BYTES, TOO_LARGE_TEXT } from "../../viewer/src/conversion-limits.js";

test("failures of memory are told from other failures", () => {
  const cases = [
    // The converter's own words for it.
    ["Aborted(OOM)", true],
    ["Aborted(Cannot enlarge memory arrays to size 4294967296 bytes (OOM).)", true],
    ["std::bad_alloc", true],
    // The web engines refusing an array or a memory.
    [new RangeError("Array buffer allocation failed"), true],
    [new RangeError("Out of memory"), true],
    [new RangeError("WebAssembly.Memory.grow(): Maximum memory size exceeded"), true],
    [new RangeError("Invalid typed array length: 5000000000"), true],
    // Failures that say nothing of memory: the converter's bare abort and its traps (an empty
    // file reads out of bounds), a stack too deep, a schema it does not know.
    [new WebAssembly.RuntimeError("Aborted(). Build with -sASSERTIONS for more info."), false],
    [new WebAssembly.RuntimeError("memory access out of bounds"), false],
    [new RangeError("Maximum call stack size exceeded"), false],
    [new Error("Unsupported schema: IFC5"), false],
    ["Model not found", false],
    [new TypeError("Cannot read properties of undefined (reading 'length')"), false],
  ];
  for (const [error, expected] of cases) assert.equal(isOutOfMemory(error), expected, String(error));
});

test("the size refused is worded in Spanish units, with the limit", () => {
  assert.ok(LARGEST_CONVERTIBLE_BYTES < 2 ** 32, "below what 32-bit memory addresses");
  assert.equal(
    TOO_LARGE_TEXT(3.5 * 2 ** 30),
    "el modelo es demasiado grande para convertirlo (3,5 GB; el conversor admite hasta 1,7 GB)",
  );
  assert.match(TOO_LARGE_TEXT(1800 * 2 ** 20), /\(1,8 GB;/);
});
