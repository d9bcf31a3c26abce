// Files that reach the viewer from outside the page: those the user named when starting the
// application (the native side grants them and hands over a token for each; the page can read
// nothing else through it) and those dropped on the 3D area. Both go to `open(file)`, the same
// path as a file chosen in the toolbar, with an object that has a File's name, text() and
// arrayBuffer().

// What the page tells of a granted file that cannot be read, by the native side's error code.
const READ_ERRORS = {
  not_found: "el archivo no existe",
  not_a_file: "no es un archivo",
  too_large: "el archivo es demasiado grande",
  not_granted: "no se puede leer este archivo",
};

export function readErrorText(error) {
  return READ_ERRORS[error?.code] ?? "no se pudo leer el archivo";
}

// A granted file, read once on first use: the unit reader takes its text before the loader takes
// its bytes (the loader moves them into the converter, after which the file cannot be read again).
export function grantedFile({ token, name }, bridge) {
  let reading = null;
  const read = () => {
    reading ??= bridge.read(token).catch((error) => {
      console.error(`granted file ${name}:`, error);
      throw new Error(readErrorText(error));
    });
    return reading;
  };
  return {
    name,
    text: () => read().then((bytes) => new TextDecoder().decode(bytes)),
    arrayBuffer: () =>
      read().then((bytes) => {
        reading = null;
        return bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength
          ? bytes.buffer
          : bytes.slice().buffer;
      }),
  };
}

// Opens, in order, the files handed over to this page, and says how many there were. Without the
// bridge (a plain browser) there are none.
export async function openHandedOver(open, bridge = window.__TARVELA__?.grantedFiles) {
  if (!bridge) return 0;
  let handed;
  try {
    handed = await bridge.pending();
  } catch (error) {
    console.error("handed-over files unavailable:", error);
    return 0;
  }
  for (const entry of handed) open(grantedFile(entry, bridge));
  return handed.length;
}

// A file manager's drag shows as files, or, where the web view keeps a dropped file's path from
// its pages, as an address list whose files the native side hands over when the drop happens.
const carriesFiles = (event) => {
  const types = [...(event.dataTransfer?.types ?? [])];
  return types.includes("Files") || types.includes("text/uri-list");
};

// Files dropped on `area` are opened in the order they come: those the native side handed over
// for the drop, else the drop's own. A drop anywhere else in the page does nothing: left to
// itself, the web view would leave the page for the dropped file or address.
export function acceptDrops(area, open, bridge = window.__TARVELA__?.grantedFiles) {
  const refuse = (event) => {
    // The area's own answer comes first and must stand as the event passes on to the window.
    if (!carriesFiles(event) || area.contains(event.target)) return;
    event.preventDefault();
    if (event.type === "dragover") event.dataTransfer.dropEffect = "none";
  };
  window.addEventListener("dragover", refuse);
  window.addEventListener("drop", refuse);
  area.addEventListener("dragover", (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
  });
  area.addEventListener("drop", (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.stopPropagation();
    const dropped = [...event.dataTransfer.files];
    openHandedOver(open, bridge).then((handed) => {
      if (handed === 0) for (const file of dropped) open(file);
    });
  });
}
