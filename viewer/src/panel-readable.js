// Makes the panel's values readable: each value's unit in its own element beside it, long
// decimals shown rounded (the element keeps the full text, which hovering and copying give), a
// copy button on every row, and the sections of the type's property sets, the materials and the
// storey after the element's own. All texts go in as plain text: they come from the user's file.
import { describeItem } from "./panel-data.js";
import {
  DETAIL_SETTINGS,
  INHERITED_MARK,
  MATERIALS_TITLE,
  PLACE_TITLE,
  STOREY_LABEL,
  inheritedSets,
  materialRows,
} from "./panel-details.js";
import { readableNumber, unitFor } from "./units.js";

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// The unit assignment of a file, read in a worker of its own (units-worker.js), one for the page's
// life. Resolves with what readUnitAssignment gives.
class UnitReader {
  constructor() {
    this.worker = null;
    this.next = 1;
    this.waiting = new Map();
  }

  read(file) {
    if (!this.worker) {
      this.worker = new Worker(new URL("./units-worker.js", import.meta.url), { type: "module" });
      this.worker.onmessage = ({ data }) => {
        const settle = this.waiting.get(data.id);
        this.waiting.delete(data.id);
        if (data.error === undefined) settle?.resolve(data.found);
        else settle?.reject(new Error(data.error));
      };
      this.worker.onerror = (event) => {
        for (const { reject } of this.waiting.values()) reject(new Error(event.message || "units worker failed"));
        this.waiting.clear();
        this.worker.terminate();
        this.worker = null;
      };
    }
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      this.worker.postMessage({ id, file });
    });
  }
}

// Units come from the files as they are chosen, matched to models by their project's GlobalId.
export class UnitCatalogue {
  constructor() {
    this.byProject = new Map();
    this.byModel = new WeakMap();
    this.pending = new Set();
    this.reader = new UnitReader();
  }

  readFile(file) {
    const read = this.reader
      .read(file)
      .then((found) => {
        if (found) this.byProject.set(found.projectGuid, found.units);
      })
      .catch((error) => console.error(error))
      .finally(() => this.pending.delete(read));
    this.pending.add(read);
    return read;
  }

  async unitsOf(model) {
    if (this.byModel.has(model)) return this.byModel.get(model);
    await Promise.all(this.pending);
    const found = await model.getItemsOfCategories([/^IFCPROJECT$/]);
    const [projectId] = Object.values(found).flat();
    const [guid] = projectId === undefined ? [null] : await model.getGuidsByLocalIds([projectId]);
    const units = this.byProject.get(guid) ?? null;
    this.byModel.set(model, units);
    return units;
  }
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

// Gives a row from panel-view its unit, its rounded reading and its copy button.
function enhanceRow(line, measure, units) {
  const value = line.querySelector(".panel-row-value");
  const full = value.textContent;
  const readable = readableNumber(full);
  if (readable !== full) {
    value.dataset.readable = readable;
    value.title = full;
  }
  const unit = unitFor(measure, units);
  if (unit) value.after(el("span", "panel-row-unit", unit));
  const copy = el("button", "panel-copy", "📋");
  copy.type = "button";
  copy.title = "Copiar valor";
  copy.setAttribute("aria-label", `Copiar ${line.querySelector(".panel-row-name").textContent}`);
  copy.dataset.value = full;
  line.append(copy);
}

function extraSection(title, rows, units, mark) {
  const section = el("div", "panel-extra");
  const heading = el("h4", null, title);
  if (mark) heading.append(" ", el("span", "panel-inherited", mark));
  section.append(heading);
  const table = el("div", "panel-table");
  for (const row of rows) {
    const line = el("div", "panel-row");
    line.append(el("span", "panel-row-name", row.name), el("span", "panel-row-value", row.value));
    enhanceRow(line, row.measure, units);
    table.append(line);
  }
  section.append(table);
  return section;
}

// `storeyOf(target)` names the storey that holds an element, from the model tree.
export function panelDetails({ units, storeyOf }) {
  return {
    async fetch(target) {
      try {
        const [unitTable, [data]] = await Promise.all([
          units.unitsOf(target.model),
          target.model.getItemsData([target.localId], DETAIL_SETTINGS),
        ]);
        return {
          units: unitTable,
          inherited: inheritedSets(data),
          materials: materialRows(data),
          storey: storeyOf(target),
        };
      } catch (error) {
        console.error(error);
        return null;
      }
    },

    render(panel, data, extra) {
      if (!data) return;
      const view = describeItem(data, { withMeasures: true });
      const sections = panel.querySelectorAll(".panel-section");
      view.sections.forEach((section, i) => {
        const lines = sections[i]?.querySelectorAll(".panel-row") ?? [];
        section.rows.forEach((row, j) => lines[j] && enhanceRow(lines[j], row.measure, extra?.units));
      });
      if (!extra) return;
      for (const set of extra.inherited) {
        const section = extraSection(set.title, set.rows, extra.units, INHERITED_MARK);
        section.classList.add("panel-extra-inherited");
        section.dataset.type = set.typeName;
        section.querySelector(".panel-inherited").title = `Del tipo ${set.typeName}`;
        panel.append(section);
      }
      if (extra.materials.length > 0) panel.append(extraSection(MATERIALS_TITLE, extra.materials, extra.units));
      if (extra.storey) {
        panel.append(
          extraSection(PLACE_TITLE, [{ name: STOREY_LABEL, value: extra.storey, measure: null }], extra.units),
        );
      }
    },
  };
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
