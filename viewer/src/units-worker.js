// Reads a chosen file's unit assignment off the page's thread: the whole text of a large model
// (decoding it alone held the page for a tenth of a second and more) never reaches the page,
// only the units found in it.
import { readUnitAssignment } from "./units.js";

self.onmessage = async ({ data: { id, file } }) => {
  try {
    self.postMessage({ id, found: readUnitAssignment(await file.text()) });
  } catch (error) {
    self.postMessage({ id, error: error?.message ?? String(error) });
  }
};
