// What stops a model from being converted here, and how the user is told. The converter (web-ifc)
// is 32-bit WebAssembly: all it holds, the whole file and what it reads from it, lives in one
// memory of at most 4 GiB, and a conversion that asks for more ends with the converter broken.
// Files that cannot fit are refused before they are read; a conversion that runs out of memory
// all the same ends its worker, which gives the memory back, and the next file gets a new one.

const GIB = 2 ** 30;
const MIB = 2 ** 20;
// The converter's memory holds the file's bytes and its index of the file's entities, which
// together took 2.35 times the file's size on a 100 MB model; geometry and the converted model
// come on top. A file larger than this cannot fit at all.
export const LARGEST_CONVERTIBLE_BYTES = Math.floor((4 * GIB) / 2.35);

const sizeText = (bytes) =>
  bytes >= GIB
    ? `${new Intl.NumberFormat("es-ES", { maximumFractionDigits: 1 }).format(bytes / GIB)} GB`
    : `${new Intl.NumberFormat("es-ES", { maximumFractionDigits: 0 }).format(bytes / MIB)} MB`;

export const TOO_LARGE_TEXT = (bytes) =>
  `el modelo es demasiado grande para convertirlo (${sizeText(bytes)}; el conversor admite hasta ` +
  `${sizeText(LARGEST_CONVERTIBLE_BYTES)})`;
export const OUT_OF_MEMORY_TEXT = "el conversor se quedó sin memoria: el modelo es demasiado grande para convertirlo";
export const CONVERTER_STOPPED_TEXT = "el conversor se detuvo, quizá por falta de memoria";
export const READ_OUT_OF_MEMORY_TEXT = "no hay memoria para leer el archivo: el modelo es demasiado grande";

// How the web engine and the converter say they ran out of memory: a refused allocation of an
// array or a memory, or the converter's own words for it. The converter's bare abort and its
// traps say nothing of the cause (an empty file makes it read out of bounds): the worker also
// watches whether its memory was refused room (see convert-worker.js).
const OUT_OF_MEMORY = [
  /out of memory/i,
  /allocation failed/i,
  /invalid (typed )?array (buffer )?length/i,
  /maximum memory size exceeded/i,
  /cannot enlarge memory/i,
  /\bOOM\b/,
  /bad_alloc/i,
];

// `error` as the worker caught it: an Error, or plain text.
export function isOutOfMemory(error) {
  const text = typeof error === "string" ? error : `${error?.message ?? ""}`;
  return OUT_OF_MEMORY.some((pattern) => pattern.test(text));
}
