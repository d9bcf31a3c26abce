// What a file's first and last bytes say before any conversion: whether it is an IFC model in its
// STEP text form at all, and whether it ends where such a file must. The converter would take a
// foreign file for seconds and fail in its own words; a cut-short one it would show in part.
const HEAD = "ISO-10303-21;";
const TAIL = "END-ISO-10303-21;";
// Room enough for a byte order mark and blank lines before the head, and for trailing blank lines
// or a comment after the tail.
const LOOK = 1024;

const ascii = (bytes) => String.fromCharCode(...bytes);

// null for a file that may be a model, else the reason it is none: "empty", "not-ifc", "cut-short".
export function stepProblem(buffer) {
  const bytes = new Uint8Array(buffer);
  if (bytes.length === 0 || ascii(bytes.subarray(0, LOOK)).trim() === "") return "empty";
  const head = ascii(bytes.subarray(0, LOOK))
    .replace(/^\u00ef\u00bb\u00bf/, "")
    .trimStart();
  if (!head.startsWith(HEAD)) return "not-ifc";
  const tail = ascii(bytes.subarray(Math.max(0, bytes.length - LOOK)));
  const end = tail.lastIndexOf(TAIL);
  if (end < 0) return "cut-short";
  // After the tail only blanks or comments may follow.
  const after = tail.slice(end + TAIL.length).replace(/\/\*[^]*?\*\//g, "");
  return after.trim() === "" ? null : "cut-short";
}

export const STEP_PROBLEM_TEXT = {
  empty: "el archivo está vacío",
  "not-ifc": "el archivo no es un modelo IFC: no empieza por «ISO-10303-21;»",
  "cut-short": "el archivo IFC está incompleto: no termina en «END-ISO-10303-21;» (la descarga o la copia se cortó)",
};

export const NO_GEOMETRY_TEXT = "El modelo no tiene geometría visible";
