// Writes a description from panel-data.js into the properties panel. Every text goes in as plain
// text: names and values come from the user's file.
import { describeItem } from "./panel-data.js";

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function sectionElement({ title, rows }) {
  const section = el("div", "panel-section");
  section.append(el("h4", null, title));
  const table = el("div", "panel-table");
  for (const row of rows) {
    const line = el("div", "panel-row");
    line.append(el("span", "panel-row-name", row.name), el("span", "panel-row-value", row.value));
    table.append(line);
  }
  section.append(table);
  return section;
}

export function renderPanel(panel, data) {
  const view = describeItem(data);
  panel.replaceChildren();
  if (view.prompt) {
    panel.append(el("p", "panel-empty", view.prompt));
    return;
  }
  const header = el("div", "panel-header");
  header.append(el("h3", null, view.title), el("span", "panel-category", view.category));
  panel.append(header);
  if (view.guidLine) panel.append(el("p", "panel-guid", view.guidLine));
  for (const section of view.sections) panel.append(sectionElement(section));
  if (view.notice) panel.append(el("p", "panel-empty", view.notice));
}
