// The "Estructura" side panel: the loaded models (hide, remove), and the model tree in two views
// (spatial structure, classes) as an ARIA tree with a visibility toggle on every node. Only rows
// of expanded nodes are drawn, and element names are fetched when their rows first show.
import {
  buildModelTree,
  buildClassList,
  buildTypeList,
  orderStoreys,
  itemsUnder,
  visibleRows,
  ancestorIds,
  visibilityOf,
  isContainer,
  PAGE_SIZE,
} from "./tree-data.js";

const NAME_ONLY = { attributesDefault: false, attributes: ["Name", "LongName", "Elevation"] };

// A room is known by its number and its name ("4 Schlafzimmer"), as the panel heads it.
export function labelOf(data) {
  const name = data?.Name?.value ? String(data.Name.value) : "";
  const longName = data?.LongName?.value ? String(data.LongName.value) : "";
  if (longName && longName !== name) return name ? `${name} ${longName}` : longName;
  return name;
}

function el(tag, attrs = {}, text) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs)) {
    if (value === undefined || value === null || value === false) continue;
    if (key === "className") node.className = value;
    else node.setAttribute(key, value === true ? "" : String(value));
  }
  if (text !== undefined) node.textContent = text;
  return node;
}

export class StructurePanel {
  // `select(target)` selects an element as a click would; `removeModel(entry)` frees one;
  // `labelOf(model)` names a model as the user knows it (the file they chose).
  // `typesOf(model)` gives the model's type objects with their elements ([{ id, name, category,
  // ids }]) once its file has been read, or null.
  // `storeysOf(model)` its storeys with the elevations the file gives ([{ id, elevation }]).
  constructor({
    root,
    visibility,
    select,
    removeModel,
    labelOf = (model) => model.modelId,
    typesOf = async () => null,
    storeysOf = async () => null,
  }) {
    this.typesOf = typesOf;
    this.storeysOf = storeysOf;
    this.types = new Map(); // model key -> what typesOf gave
    this.root = root;
    this.labelOf = labelOf;
    this.visibility = visibility;
    this.select = select;
    this.removeModel = removeModel;
    this.entries = new Map(); // model key -> { key, model, label, tree }
    this.nextKey = 1;
    this.view = "spatial";
    this.expanded = new Set();
    this.pages = new Map(); // node id -> children shown
    this.names = new Map(); // model key -> Map(local id -> name)
    this.elevations = new Map(); // model key -> Map(local id -> storey elevation)
    this.typeGroups = null;
    this.selectedId = null;
    this.focusedId = null;
    this.classes = null;
    this.rows = [];
    this.build();
  }

  build() {
    const header = el("div", { className: "structure-header" });
    header.append(el("h3", {}, "Estructura"));
    const actions = el("div", { className: "structure-actions" });
    this.isolateButton = el("button", { type: "button", disabled: true }, "Aislar");
    this.showAllButton = el("button", { type: "button" }, "Mostrar todo");
    actions.append(this.isolateButton, this.showAllButton);
    header.append(actions);

    this.modelList = el("ul", { className: "structure-models", "aria-label": "Modelos cargados" });

    const tabs = el("div", { className: "structure-tabs", role: "group", "aria-label": "Vista del árbol" });
    this.spatialTab = el("button", { type: "button", "aria-pressed": "true" }, "Espacial");
    this.classesTab = el("button", { type: "button", "aria-pressed": "false" }, "Clases");
    this.typesTab = el("button", { type: "button", "aria-pressed": "false" }, "Tipos");
    tabs.append(this.spatialTab, this.classesTab, this.typesTab);

    this.tree = el("div", { className: "structure-tree", role: "tree", "aria-label": "Estructura del modelo" });
    this.empty = el("p", { className: "structure-empty" }, "Abre un modelo para ver su estructura.");
    this.root.replaceChildren(header, this.modelList, tabs, this.empty, this.tree);

    this.isolateButton.addEventListener("click", () => this.isolate());
    this.showAllButton.addEventListener("click", () => this.showAll());
    this.spatialTab.addEventListener("click", () => this.setView("spatial"));
    this.classesTab.addEventListener("click", () => this.setView("classes"));
    this.typesTab.addEventListener("click", () => this.setView("types"));
    this.tree.addEventListener("click", (event) => this.onClick(event));
    this.tree.addEventListener("keydown", (event) => this.onKey(event));
    this.render();
  }

  // Loaded models come and go through the loader; this catches the panel up with its list.
  async sync(models) {
    const known = new Set([...this.entries.values()].map((e) => e.model));
    for (const model of models) {
      if (known.has(model)) continue;
      const key = this.nextKey++;
      // Timed for the benchmark (bench/viewer/tree.mjs reads the measure).
      const started = performance.now();
      const spatial = await model.getSpatialStructure();
      const label = this.labelOf(model);
      const tree = buildModelTree(key, label, spatial);
      this.entries.set(key, { key, model, label, tree });
      this.expanded.add(tree.root.id);
      // Containers are few and name the levels the user looks for: fetch them at once, and open
      // the path down to the storeys.
      const containers = [...tree.index.values()].filter((n) => isContainer(n.category));
      await this.fetchNames(
        key,
        containers.map((n) => n.localId),
      );
      for (const node of containers) if (node.category !== "IFCBUILDINGSTOREY") this.expanded.add(node.id);
      // The file's elevations order the storeys once it has been read; the kit's until then.
      const elevations = this.elevations.get(key);
      orderStoreys(tree.root, (node) => elevations?.get(node.localId));
      this.storeysOf(model)
        .then((storeys) => {
          if (!storeys || !this.entries.has(key)) return;
          const exact = new Map(storeys.map((s) => [s.id, s.elevation]));
          orderStoreys(tree.root, (node) => exact.get(node.localId));
          this.render();
        })
        .catch((error) => console.error(error));
      this.typesOf(model)
        .then((types) => {
          this.types.set(key, types ?? []);
          this.typeGroups = null;
          if (this.view === "types") this.render();
        })
        .catch((error) => console.error(error));
      performance.measure(`estructura ${label}`, { start: started });
    }
    for (const [key, entry] of this.entries) {
      if (!models.includes(entry.model)) this.forget(key);
    }
    this.classes = null;
    this.typeGroups = null;
    this.render();
  }

  forget(key) {
    const entry = this.entries.get(key);
    this.entries.delete(key);
    this.names.delete(key);
    this.elevations.delete(key);
    this.types.delete(key);
    if (entry) this.visibility.forget(entry);
    if (this.selectedId?.replace(/^[ct]:/, "").startsWith(`m${key}:`)) this.selectedId = null;
  }

  entryOf(model) {
    for (const entry of this.entries.values()) if (entry.model === model) return entry;
    return null;
  }

  nodeOf(model, localId) {
    return this.entryOf(model)?.tree.index.get(localId) ?? null;
  }

  async fetchNames(key, ids) {
    const entry = this.entries.get(key);
    if (!entry || ids.length === 0) return;
    let names = this.names.get(key);
    if (!names) this.names.set(key, (names = new Map()));
    for (const id of ids) names.set(id, null);
    const data = await entry.model.getItemsData(ids, NAME_ONLY);
    let elevations = this.elevations.get(key);
    if (!elevations) this.elevations.set(key, (elevations = new Map()));
    ids.forEach((id, i) => {
      names.set(id, labelOf(data[i]));
      const elevation = Number(data[i]?.Elevation?.value);
      if (data[i]?.Elevation && Number.isFinite(elevation)) elevations.set(id, elevation);
    });
  }

  nameOf(node) {
    if (node.kind === "model") return node.label;
    if (node.kind === "group") return node.label ?? node.category;
    const name = this.names.get(node.modelKey)?.get(node.localId);
    return name || node.category;
  }

  roots() {
    if (this.view === "classes") {
      this.classes ??= buildClassList([...this.entries.values()].map((e) => e.tree));
      return this.classes;
    }
    if (this.view === "types") {
      this.typeGroups ??= buildTypeList(
        [...this.entries.values()].map((e) => e.tree),
        (key) => this.types.get(key),
      );
      return this.typeGroups;
    }
    return [...this.entries.values()].map((e) => e.tree.root);
  }

  setView(view) {
    this.view = view;
    this.spatialTab.setAttribute("aria-pressed", String(view === "spatial"));
    this.classesTab.setAttribute("aria-pressed", String(view === "classes"));
    this.typesTab.setAttribute("aria-pressed", String(view === "types"));
    this.focusedId = null;
    this.render();
  }

  // A pick in 3D: the element's row is opened up to, selected and scrolled into view.
  reveal(target) {
    const node = target && this.nodeOf(target.model, target.localId);
    this.isolateButton.disabled = !node;
    if (!node) {
      this.selectedId = null;
      this.render();
      return;
    }
    // In the types view an element of a type sits under its type; any other is shown where it is
    // in the spatial structure, which the view switches to.
    const typeGroup =
      this.view === "types" ? this.roots().find((g) => g.children.some((c) => c.id === `t:${node.id}`)) : null;
    if (this.view === "types" && !typeGroup) this.setView("spatial");
    const inClasses = this.view === "classes" && !isContainer(node.category);
    const prefix = typeGroup ? "t:" : inClasses ? "c:" : "";
    const id = `${prefix}${node.id}`;
    const path = typeGroup ? [typeGroup.id] : inClasses ? [`c:${node.category}`] : ancestorIds(node);
    for (const ancestor of path) this.expanded.add(ancestor);
    if (typeGroup || inClasses) {
      const group = typeGroup ?? this.roots().find((g) => g.id === `c:${node.category}`);
      const at = group?.children.findIndex((c) => c.id === id) ?? -1;
      if (at >= (this.pages.get(group?.id) ?? PAGE_SIZE)) this.pages.set(group.id, at + 1);
    } else if (node.parent) {
      const at = node.parent.children.indexOf(node);
      if (at >= (this.pages.get(node.parent.id) ?? PAGE_SIZE)) this.pages.set(node.parent.id, at + 1);
    }
    this.selectedId = id;
    this.focusedId = id;
    this.render();
    this.tree.querySelector(`[data-id="${CSS.escape(id)}"]`)?.scrollIntoView({ block: "nearest" });
  }

  render() {
    const hadFocus = this.tree.contains(document.activeElement);
    this.empty.hidden = this.entries.size > 0;
    this.renderModels();
    const hidden = this.visibility.hidden;
    this.rows = visibleRows(this.roots(), this.expanded, (node) => this.pages.get(node.id) ?? PAGE_SIZE);
    if (!this.rows.some((r) => !r.more && r.node.id === this.focusedId)) this.focusedId = this.rows[0]?.node.id ?? null;
    const missing = new Map();
    const fragment = document.createDocumentFragment();
    for (const row of this.rows) {
      if (row.more) {
        const more = el("div", {
          className: "structure-more",
          "data-more": row.node.id,
          role: "none",
          style: `--level:${row.level}`,
        });
        more.append(
          el(
            "button",
            { type: "button", tabindex: "-1" },
            `Mostrar ${Math.min(row.more, PAGE_SIZE)} más (quedan ${row.more})`,
          ),
        );
        fragment.append(more);
        continue;
      }
      const { node } = row;
      const hasChildren = (node.source ?? node).children.length > 0;
      const state = visibilityOf(node, hidden);
      const item = el("div", {
        className: "structure-row",
        role: "treeitem",
        "data-id": node.id,
        "aria-level": row.level,
        "aria-setsize": row.setsize,
        "aria-posinset": row.posinset,
        "aria-expanded": node.children.length > 0 ? String(this.expanded.has(node.id)) : null,
        "aria-selected": String(node.id === this.selectedId),
        "data-visibility": state,
        tabindex: node.id === this.focusedId ? "0" : "-1",
        style: `--level:${row.level}`,
      });
      item.append(
        el(
          "span",
          { className: "structure-twisty", "aria-hidden": "true" },
          node.children.length === 0 ? "" : this.expanded.has(node.id) ? "▾" : "▸",
        ),
      );
      // Long names are cut to the panel's width; hovering reads them whole.
      const label = this.nameOf(node);
      item.append(el("span", { className: "structure-label", title: label }, label));
      if (node.kind !== "item" || hasChildren)
        item.append(el("span", { className: "structure-count" }, String(node.count)));
      item.append(
        el(
          "button",
          {
            type: "button",
            className: "structure-eye",
            tabindex: "-1",
            "aria-pressed": String(state === "hidden"),
            "aria-label": state === "hidden" ? "Mostrar" : "Ocultar",
            title: state === "hidden" ? "Mostrar" : "Ocultar",
          },
          state === "hidden" ? "◌" : "●",
        ),
      );
      fragment.append(item);
      if (node.kind === "item" && !this.names.get(node.modelKey)?.has(node.localId)) {
        if (!missing.has(node.modelKey)) missing.set(node.modelKey, []);
        missing.get(node.modelKey).push(node.localId);
      }
    }
    this.tree.replaceChildren(fragment);
    if (hadFocus) this.focusRow(this.focusedId);
    if (missing.size > 0) {
      Promise.all([...missing].map(([key, ids]) => this.fetchNames(key, ids)))
        .then(() => this.render())
        .catch((error) => console.error(error));
    }
  }

  renderModels() {
    const items = [];
    for (const entry of this.entries.values()) {
      const hiddenModel = this.visibility.hiddenModels.has(entry.model);
      const li = el("li", { className: "structure-model", "data-key": entry.key });
      li.append(el("span", { className: "structure-model-name", title: entry.label }, entry.label));
      const hide = el(
        "button",
        { type: "button", "aria-pressed": String(hiddenModel) },
        hiddenModel ? "Mostrar" : "Ocultar",
      );
      const remove = el("button", { type: "button" }, "Quitar");
      hide.addEventListener("click", async () => {
        await this.visibility.setModelVisible(entry, hiddenModel);
        this.render();
      });
      remove.addEventListener("click", () => this.removeModel(entry));
      li.append(hide, remove);
      items.push(li);
    }
    this.modelList.replaceChildren(...items);
  }

  rowElement(id) {
    return id ? this.tree.querySelector(`[role="treeitem"][data-id="${CSS.escape(id)}"]`) : null;
  }

  focusRow(id) {
    const row = this.rowElement(id);
    if (!row) return;
    for (const r of this.tree.querySelectorAll('[tabindex="0"]')) r.setAttribute("tabindex", "-1");
    row.setAttribute("tabindex", "0");
    this.focusedId = id;
    row.focus();
  }

  findNode(id) {
    return this.rows.find((r) => !r.more && r.node.id === id)?.node ?? null;
  }

  toggle(node) {
    if (node.children.length === 0) return;
    if (this.expanded.has(node.id)) this.expanded.delete(node.id);
    else this.expanded.add(node.id);
    this.render();
  }

  // Enter or a click on a row: an element is selected as a click in 3D would; other rows open.
  activate(node) {
    this.focusedId = node.id;
    if (node.kind === "item") {
      this.selectedId = node.id;
      this.isolateButton.disabled = false;
      this.render();
      const entry = this.entries.get(node.modelKey);
      if (entry) this.select({ model: entry.model, localId: node.localId });
    } else {
      this.toggle(node);
    }
  }

  async toggleVisibility(node) {
    const visible = visibilityOf(node, this.visibility.hidden) === "hidden";
    await this.visibility.setItems(this.entries, itemsUnder(node), visible);
    this.render();
  }

  selectedNode() {
    if (!this.selectedId) return null;
    const id = /^[ct]:/.test(this.selectedId) ? this.selectedId.slice(2) : this.selectedId;
    for (const entry of this.entries.values()) {
      if (!id.startsWith(`m${entry.key}:`)) continue;
      return entry.tree.index.get(Number(id.slice(`m${entry.key}:`.length))) ?? null;
    }
    return null;
  }

  async isolate() {
    const node = this.selectedNode();
    if (!node) return;
    await this.visibility.isolate(this.entries, itemsUnder(node));
    this.render();
  }

  async showAll() {
    await this.visibility.showAll(this.entries);
    this.render();
  }

  onClick(event) {
    const more = event.target.closest(".structure-more");
    if (more) {
      const id = more.dataset.more;
      this.pages.set(id, (this.pages.get(id) ?? PAGE_SIZE) + PAGE_SIZE);
      this.render();
      return;
    }
    const row = event.target.closest('[role="treeitem"]');
    const node = row && this.findNode(row.dataset.id);
    if (!node) return;
    if (event.target.closest(".structure-eye")) {
      this.toggleVisibility(node).catch((error) => console.error(error));
    } else if (event.target.closest(".structure-twisty")) {
      this.focusedId = node.id;
      this.toggle(node);
    } else {
      this.activate(node);
    }
    this.focusRow(node.id);
  }

  onKey(event) {
    const at = this.rows.findIndex((r) => !r.more && r.node.id === this.focusedId);
    if (at < 0) return;
    const node = this.rows[at].node;
    const step = (from, dir) => {
      for (let i = from + dir; i >= 0 && i < this.rows.length; i += dir)
        if (!this.rows[i].more) return this.rows[i].node.id;
      return null;
    };
    let target = null;
    switch (event.key) {
      case "ArrowDown":
        target = step(at, 1);
        break;
      case "ArrowUp":
        target = step(at, -1);
        break;
      case "Home":
        target = step(-1, 1);
        break;
      case "End":
        target = step(this.rows.length, -1);
        break;
      case "ArrowRight":
        if (node.children.length === 0) break;
        if (!this.expanded.has(node.id)) {
          this.toggle(node);
          target = node.id;
        } else target = step(at, 1);
        break;
      case "ArrowLeft":
        if (node.children.length > 0 && this.expanded.has(node.id)) {
          this.toggle(node);
          target = node.id;
        } else target = node.parent?.id ?? null;
        break;
      case "Enter":
        this.activate(node);
        target = node.id;
        break;
      case " ":
        this.toggleVisibility(node).catch((error) => console.error(error));
        target = node.id;
        break;
      default:
        return;
    }
    event.preventDefault();
    if (target) this.focusRow(target);
  }
}
