// A file the user opens, as the loader reads it: an IFC file as it is, or the one .ifc model
// inside a ZIP archive (.ifczip, as exchange platforms hand models out), unpacked once on first
// use. An archive may inflate to fifty times its size, at least 256 MiB and at most 2 GiB, as the
// engine allows; past that, with no model or with several, reading it fails with a Spanish reason
// the status line shows.
import { Unzip, UnzipInflate } from "fflate";

const MiB = 1024 * 1024;

export function unpackedLimit(archiveSize) {
  return Math.min(2048 * MiB, Math.max(256 * MiB, archiveSize * 50));
}

const namesAModel = (name) => /\.ifc$/i.test(name) && !name.endsWith("/") && !name.startsWith("__MACOSX/");

// The model's bytes inside an archive; throws an Error whose message says why there are none.
export function unpackModel(buffer, limit = unpackedLimit(buffer.byteLength)) {
  const found = [];
  let chunks = [];
  let size = 0;
  let done = false;
  let problem = null;
  const unzip = new Unzip();
  unzip.register(UnzipInflate);
  unzip.onfile = (entry) => {
    if (!namesAModel(entry.name)) return;
    found.push(entry.name);
    if (found.length > 1) return;
    // The declared size only refuses early; the count of what comes out holds the bound.
    if (entry.originalSize > limit) {
      problem = "too-large";
      return;
    }
    entry.ondata = (error, chunk, final) => {
      if (problem) return;
      if (error) {
        problem = "damaged";
        return;
      }
      size += chunk.length;
      if (size > limit) {
        problem = "too-large";
        chunks = [];
        entry.terminate();
        return;
      }
      chunks.push(chunk);
      done = final;
    };
    entry.start();
  };
  try {
    unzip.push(new Uint8Array(buffer), true);
  } catch {
    problem ??= "damaged";
  }
  if (found.length > 1) throw new Error("el archivo comprimido contiene varios modelos .ifc; debe contener uno solo");
  if (problem === "too-large") throw new Error("el modelo del archivo comprimido ocupa demasiado al descomprimirlo");
  if (found.length === 0 && !problem) throw new Error("el archivo comprimido no contiene ningún modelo .ifc");
  if (problem || !done) throw new Error("el archivo comprimido está dañado");
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes.buffer;
}

// What the loader reads for a chosen file: the file itself, or for an .ifczip an object with a
// File's name, text() and arrayBuffer() that reads the model inside. The unpacked bytes are kept
// until the loader takes them (it hands them on to its workers), as a granted file keeps its own.
export function modelFile(file) {
  if (!/\.ifczip$/i.test(file.name)) return file;
  let reading = null;
  const read = () => {
    reading ??= file.arrayBuffer().then((buffer) => unpackModel(buffer));
    return reading;
  };
  return {
    name: file.name,
    text: () => read().then((buffer) => new TextDecoder().decode(buffer)),
    arrayBuffer: () =>
      read().then((buffer) => {
        reading = null;
        return buffer;
      }),
  };
}

// A chosen, dropped or handed-over file as a File the page may read more than once and hand to a
// worker (the loader and the model data worker both read it): a File of the page's own as it is,
// else (a file the native side hands over, which reads once; an .ifczip) its model's bytes read
// once into a File of the same name.
export async function readableModelFile(chosen) {
  if (typeof File !== "undefined" && chosen instanceof File && modelFile(chosen) === chosen) return chosen;
  return new File([await modelFile(chosen).arrayBuffer()], chosen.name);
}
