// An element's record made from the fragments kit's own item data, for when the file itself
// could not be read: the header and the attributes, in the form the panel takes.
import { plainValue } from "./ifc-values.js";

export async function describeFromKit(model, localId) {
  const [data] = await model.getItemsData([localId], {
    attributesDefault: true,
    relationsDefault: { attributes: false, relations: false },
  });
  if (!data) return null;
  const value = (key) => data[key]?.value;
  const rows = [];
  for (const [key, member] of Object.entries(data)) {
    if (key.startsWith("_") || !member || Array.isArray(member) || !("value" in member)) continue;
    if (member.value === null || member.value === undefined || member.value === "") continue;
    rows.push({ name: key, value: plainValue({ value: member.value, name: member.type }) });
  }
  return {
    localId,
    category: value("_category") || "Elemento",
    guid: value("_guid") || null,
    title: value("Name") || "",
    sections: rows.length > 0 ? [{ kind: "attributes", title: "Atributos", rows }] : [],
  };
}
