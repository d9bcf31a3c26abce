// Writes an element's record (ifc-data.js, fetched once from the model data worker) into the
// properties panel in one pass: the header, the GlobalId line, then every section with its rows,
// each value in the viewer's number format with its unit beside it and a copy button that gives
// the exact value. Every text goes in as plain text: names and values come from the user's file.
import { valueText } from "./panel-values.js";

export const PROMPT_TEXT = "Selecciona un elemento del modelo para ver sus propiedades.";
export const NO_PROPERTIES_TEXT = "Este elemento no tiene propiedades adicionales.";
export const INHERITED_MARK = "heredado del tipo";

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function rowElement(row) {
  const line = el("div", "panel-row");
  const name = el("span", "panel-row-name", row.name);
  const { text, unit, exact } = valueText(row.value);
  const value = el("span", "panel-row-value", text);
  line.append(name, value);
  // A note (a layer's name, a parent's class) reads on a line of its own below the row.
  if (row.note) line.append(el("span", "panel-row-note", row.note));
  if (unit) line.append(el("span", "panel-row-unit", unit));
  if (exact !== null && exact !== undefined && exact !== "") {
    const full = unit ? `${exact} ${unit}` : exact;
    if (exact !== text) value.title = full;
    const copy = el("button", "panel-copy", "📋");
    copy.type = "button";
    copy.title = "Copiar valor";
    copy.setAttribute("aria-label", `Copiar ${row.name || "valor"}`);
    copy.dataset.value = exact;
    line.append(copy);
  }
  return line;
}

function sectionElement(section) {
  // Sections beyond the element's own data keep the class the panel has always given them.
  const extra = section.inherited || !["attributes", "set"].includes(section.kind);
  const block = el("div", extra ? "panel-section panel-extra" : "panel-section");
  block.dataset.kind = section.kind;
  const heading = el("h4", null, section.title);
  if (section.inherited) {
    const mark = el("span", "panel-inherited", INHERITED_MARK);
    mark.title = `Del tipo ${section.inherited}`;
    heading.append(" ", mark);
    block.dataset.type = section.inherited;
    block.classList.add("panel-extra-inherited");
  }
  block.append(heading);
  const table = el("div", "panel-table");
  for (const row of section.rows) table.append(rowElement(row));
  block.append(table);
  return block;
}

// `record` is what the model data worker gives for an element, null for no selection.
export function renderPanel(panel, record) {
  const children = [];
  if (!record) {
    children.push(el("p", "panel-empty", PROMPT_TEXT));
  } else {
    const category = record.category || "Elemento";
    const header = el("div", "panel-header");
    header.append(el("h3", null, record.title || category), el("span", "panel-category", category));
    children.push(header);
    if (record.guid) children.push(el("p", "panel-guid", `GlobalId: ${record.guid}`));
    for (const section of record.sections) children.push(sectionElement(section));
    if (record.sections.length === 0) children.push(el("p", "panel-empty", NO_PROPERTIES_TEXT));
  }
  panel.replaceChildren(...children);
  // A new element is read from its heading down.
  panel.scrollTop = 0;
}

async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Some web views refuse the asynchronous clipboard; a selected text area still copies.
    const area = el("textarea");
    area.value = text;
    document.body.append(area);
    area.select();
    document.execCommand("copy");
    area.remove();
  }
}

// One listener for every copy button the panel will ever hold.
export function enableCopy(panel) {
  panel.addEventListener("click", (event) => {
    const button = event.target.closest(".panel-copy");
    if (!button) return;
    copyText(button.dataset.value).then(() => {
      button.dataset.copied = "";
      button.textContent = "✓";
      setTimeout(() => {
        delete button.dataset.copied;
        button.textContent = "📋";
      }, 1200);
    });
  });
}
