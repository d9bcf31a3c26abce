// The element table ("Tabla"): the elements the search found, one row each, with the columns the
// user picks (identity, type, storey, and any property or quantity as "Set.Property"), sorted by
// a click on a column's heading, narrowed by a filter, exported as CSV or XLSX through the
// downloads. A click on a row selects its element as a pick would; the selected element's row is
// marked wherever the selection came from.
import { download, toCsv, toXlsx } from "./table-export.js";

const LIMIT = 5000;
const BASE_COLUMNS = [
  { key: "guid", title: "GlobalId" },
  { key: "name", title: "Nombre" },
  { key: "category", title: "Clase" },
  { key: "type", title: "Tipo" },
  { key: "storey", title: "Planta" },
];

function el(tag, attrs = {}, text) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (v === null || v === undefined || v === false) continue;
    if (k === "className") node.className = v;
    else node.setAttribute(k, v === true ? "" : String(v));
  }
  if (text !== undefined) node.textContent = text;
  return node;
}

const collator = new Intl.Collator("es", { numeric: true, sensitivity: "base" });

export class TableView {
  // `source()` gives the search's elements as [{ model, ids }] or null; `select(target)` selects.
  constructor({ root, toggle, context, source, select }) {
    this.root = root;
    this.toggle = toggle;
    this.context = context;
    this.source = source;
    this.select = select;
    this.properties = []; // chosen "Set.Property" columns
    this.rows = [];
    this.offered = [];
    this.sort = null; // { column index, descending }
    this.filter = "";
    this.selected = null;
    this.build();
    toggle.addEventListener("click", () => this.setOpen(this.root.hidden));
  }

  build() {
    const bar = el("div", { className: "table-bar" });
    this.count = el("span", { className: "table-count" });
    this.filterInput = el("input", { type: "search", placeholder: "Filtrar filas", "aria-label": "Filtrar filas" });
    this.columnSelect = el("select", { "aria-label": "Columna de propiedad" });
    const add = el("button", { type: "button", "data-action": "add-column" }, "Añadir columna");
    const csv = el("button", { type: "button", "data-action": "csv" }, "CSV");
    const xlsx = el("button", { type: "button", "data-action": "xlsx" }, "XLSX");
    const refresh = el(
      "button",
      { type: "button", "data-action": "refresh", title: "Toma los resultados de la búsqueda" },
      "Actualizar",
    );
    const close = el("button", { type: "button", "data-action": "close", "aria-label": "Cerrar la tabla" }, "✕");
    bar.append(el("h4", {}, "Tabla"), this.count, this.filterInput, this.columnSelect, add, refresh, csv, xlsx, close);
    this.scroller = el("div", { className: "table-scroll" });
    this.table = el("table", { className: "element-table-grid" });
    this.scroller.append(this.table);
    this.root.replaceChildren(bar, this.scroller);
    this.filterInput.addEventListener("input", () => {
      this.filter = this.filterInput.value.trim().toLocaleLowerCase("es");
      this.render();
    });
    bar.addEventListener("click", (event) => {
      const action = event.target.closest("button[data-action]")?.dataset.action;
      if (action === "add-column" && this.columnSelect.value) {
        if (!this.properties.includes(this.columnSelect.value)) this.properties.push(this.columnSelect.value);
        this.load().catch((error) => console.error(error));
      } else if (action === "refresh") this.load().catch((error) => console.error(error));
      else if (action === "csv") this.exportCsv();
      else if (action === "xlsx") this.exportXlsx().catch((error) => console.error(error));
      else if (action === "close") this.setOpen(false);
    });
    this.table.addEventListener("click", (event) => {
      const remove = event.target.closest("button[data-remove]");
      if (remove) {
        this.properties = this.properties.filter((p) => p !== remove.dataset.remove);
        this.load().catch((error) => console.error(error));
        return;
      }
      const heading = event.target.closest("th[data-column]");
      if (heading) {
        const column = Number(heading.dataset.column);
        this.sort =
          this.sort?.column === column ? { column, descending: !this.sort.descending } : { column, descending: false };
        this.render();
        return;
      }
      const row = event.target.closest("tr[data-row]");
      if (row) {
        const found = this.rows[Number(row.dataset.row)];
        if (found) this.select({ model: found.model, localId: found.id });
      }
    });
  }

  setOpen(open) {
    this.root.hidden = !open;
    this.toggle.setAttribute("aria-pressed", String(open));
    if (open) this.load().catch((error) => console.error(error));
  }

  columns() {
    return [...BASE_COLUMNS, ...this.properties.map((key) => ({ key, title: key, property: true }))];
  }

  // Reads the rows of the search's elements from the model data worker.
  async load() {
    const items = this.source() ?? [];
    const rows = [];
    const offered = new Set();
    let left = LIMIT;
    let total = 0;
    for (const { model, ids } of items) {
      total += ids.length;
      if (left <= 0) continue;
      const info = await this.context.infoOf(model);
      if (!info) continue;
      const answer = await this.context.data.table(info.handle, ids.slice(0, left), this.properties);
      left -= answer.rows.length;
      for (const key of answer.offered) offered.add(key);
      for (const row of answer.rows) rows.push({ ...row, model });
    }
    this.rows = rows;
    this.total = total;
    this.offered = [...offered].sort(collator.compare);
    this.render();
  }

  cellsOf(row) {
    return [row.guid, row.name, row.category, row.type, row.storey, ...row.cells.map((c) => c.text)];
  }

  // The rows as shown: filtered, then sorted (numbers as numbers, texts as a Spanish reader
  // orders them).
  shownRows() {
    let shown = this.rows.map((row, at) => ({ row, at, cells: this.cellsOf(row) }));
    if (this.filter)
      shown = shown.filter((r) => r.cells.some((c) => String(c).toLocaleLowerCase("es").includes(this.filter)));
    if (this.sort) {
      const { column, descending } = this.sort;
      const base = BASE_COLUMNS.length;
      const key = (r) => (column >= base ? (r.row.cells[column - base].number ?? r.cells[column]) : r.cells[column]);
      shown.sort((a, b) => {
        const [x, y] = [key(a), key(b)];
        const order = typeof x === "number" && typeof y === "number" ? x - y : collator.compare(String(x), String(y));
        return descending ? -order : order;
      });
    }
    return shown;
  }

  render() {
    const columns = this.columns();
    const shown = this.shownRows();
    this.columnSelect.replaceChildren(
      el("option", { value: "" }, "Propiedad…"),
      ...this.offered.filter((k) => !this.properties.includes(k)).map((k) => el("option", { value: k }, k)),
    );
    const head = el("tr");
    columns.forEach((column, i) => {
      const sorted = this.sort?.column === i ? (this.sort.descending ? "descending" : "ascending") : "none";
      const th = el("th", { "data-column": i, "aria-sort": sorted, scope: "col" }, column.title);
      if (column.property)
        th.append(
          el("button", { type: "button", "data-remove": column.key, "aria-label": `Quitar ${column.key}` }, "×"),
        );
      head.append(th);
    });
    const body = el("tbody");
    for (const { row, at, cells } of shown) {
      const selected = this.selected && this.selected.model === row.model && this.selected.localId === row.id;
      const tr = el("tr", { "data-row": at, "aria-selected": String(Boolean(selected)) });
      for (const cell of cells) tr.append(el("td", {}, cell));
      body.append(tr);
    }
    this.table.replaceChildren(el("thead", {}), body);
    this.table.firstChild.append(head);
    const note = this.total > this.rows.length ? ` (se muestran los primeros ${this.rows.length})` : "";
    this.count.textContent =
      this.rows.length === 0 && !this.source()
        ? "Busca elementos para verlos aquí."
        : `${shown.length} de ${this.total ?? 0} elementos${note}`;
    this.context.state.table = { rows: shown.length, columns: columns.map((c) => c.title) };
  }

  // The selection changed elsewhere (a pick, the tree, the search): its row is marked.
  selectionChanged(target) {
    this.selected = target;
    if (this.root.hidden) return;
    for (const tr of this.table.querySelectorAll("tr[data-row]")) {
      const row = this.rows[Number(tr.dataset.row)];
      const on = Boolean(target && row.model === target.model && row.id === target.localId);
      tr.setAttribute("aria-selected", String(on));
      if (on) tr.scrollIntoView({ block: "nearest" });
    }
  }

  shown() {
    const shown = this.shownRows();
    return { header: this.columns().map((c) => c.title), rows: shown.map((r) => r.cells.map(String)) };
  }

  exportCsv() {
    const { header, rows } = this.shown();
    download(new TextEncoder().encode(toCsv(header, rows)), "elementos.csv", "text/csv;charset=utf-8");
  }

  async exportXlsx() {
    const { header, rows } = this.shown();
    download(
      await toXlsx(header, rows),
      "elementos.xlsx",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    );
  }
}
