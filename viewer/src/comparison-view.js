// A comparison of two versions in 3D, as Quenda hands it over: the new version (opened from its
// bytes unless it is open already) with its added elements in green, those whose shape changed in
// dark orange and those whose data alone changed in light orange, the rest ghosted; the elements
// the new version no longer has are drawn from the old version in red, ghosted, and nothing else
// of it is shown. A legend gives the counts read back from the kit and leads back to the normal
// view; a picked changed element shows what changed at the top of the panel.
import { GHOST, GHOST_STYLE, colourStyle, countIn, legendBox, localIdsOf, modelOfBytes } from "./highlight-steps.js";
import "./findings.css";

const ADDED = "#12a150";
const SHAPE = "#c2410c";
const DATA = "#f59f00";
const REMOVED = "#d92d20";
const STYLES = {
  added: colourStyle(ADDED, 1),
  shape: colourStyle(SHAPE, 1),
  data: colourStyle(DATA, 1),
  removed: colourStyle(REMOVED, 0.45),
};
const KINDS = ["added", "shape", "data"];

const number = new Intl.NumberFormat("es-ES");

export class ComparisonView {
  // `open(file)` loads a model as the file chooser would; `clearSelection()` drops the picked
  // element, whose highlight the comparison replaces; `requestFrame()` asks for a new picture.
  constructor({ container, loader, camera, open, clearSelection, requestFrame = () => {} }) {
    this.loader = loader;
    this.camera = camera;
    this.open = open;
    this.clearSelection = clearSelection;
    this.requestFrame = requestFrame;
    this.legend = legendBox("comparison-legend", "Comparación de versiones", [
      ["added", ADDED],
      ["shape", SHAPE],
      ["data", DATA],
      ["removed", REMOVED],
      ["ghost", GHOST, "Sin cambios (atenuado)"],
    ]);
    container.append(this.legend);
    this.legend.querySelector("button").addEventListener("click", () => this.enqueue(() => this.normal()));
    this.chain = Promise.resolve();
    this.shown = null;
    this.oldVisible = null;
  }

  // The colour the comparison gave an element, while it is shown.
  styleOf(model, localId) {
    if (!this.shown) return null;
    if (model === this.shown.model) {
      for (const kind of KINDS) if (this.shown.ids[kind].has(localId)) return STYLES[kind];
    } else if (model === this.shown.old && this.shown.removed.has(localId)) {
      return STYLES.removed;
    }
    return GHOST_STYLE;
  }

  enqueue(step) {
    this.chain = this.chain.then(step).catch((error) => {
      console.error(error);
      this.note("error", `No se pudo mostrar la comparación: ${error?.message ?? error}`);
    });
    return this.chain;
  }

  show(comparison) {
    return this.enqueue(() => this.apply(comparison));
  }

  note(state, text) {
    this.legend.dataset.state = state;
    this.legend.querySelector(".findings-note").textContent = text;
    this.legend.hidden = false;
  }

  setCounts(counts) {
    const words = {
      added: "Añadidos",
      shape: "Forma cambiada",
      data: "Datos cambiados",
      removed: "Eliminados (de la versión anterior)",
    };
    for (const [key, value] of Object.entries(counts)) {
      this.legend.dataset[key] = String(value);
      const row = this.legend.querySelector(`[data-row="${key}"] span:last-child`);
      if (row) row.textContent = `${words[key]}: ${number.format(value)}`;
    }
  }

  async apply({ title, oldName, oldBytes, newName, newBytes, added, removed, shape, data, changes }) {
    this.legend.querySelector("h2").textContent = title;
    this.setCounts({ added: 0, shape: 0, data: 0, removed: 0, missing: 0 });
    this.note("loading", "Preparando la comparación…");
    const model = await modelOfBytes(this.loader, this.open, newBytes, newName, () =>
      this.note("loading", `Abriendo ${newName}…`),
    );
    if (!model) return this.note("error", `No se pudo abrir ${newName}; la comparación no se puede mostrar.`);
    // The old version is needed only for what it alone has.
    const old =
      removed.length > 0
        ? await modelOfBytes(this.loader, this.open, oldBytes, oldName, () =>
            this.note("loading", `Abriendo ${oldName}…`),
          )
        : null;
    await this.clearSelection();
    this.shown = null;

    const ids = {};
    for (const [kind, guids] of [
      ["added", added],
      ["shape", shape],
      ["data", data],
    ])
      ids[kind] = await localIdsOf(model, guids);
    const removedIds = old ? await localIdsOf(old, removed) : [];
    const missing =
      added.length +
      shape.length +
      data.length +
      removed.length -
      removedIds.length -
      KINDS.reduce((sum, kind) => sum + ids[kind].length, 0);

    for (const other of this.loader.models) {
      await other.resetHighlight();
      if (other !== old) await other.highlight(undefined, GHOST_STYLE);
    }
    for (const kind of KINDS) if (ids[kind].length > 0) await model.highlight(ids[kind], STYLES[kind]);
    if (old && old !== model) {
      this.oldVisible = await old.getItemsByVisibility(true);
      await old.setVisible(undefined, false);
      if (removedIds.length > 0) {
        await old.setVisible(removedIds, true);
        await old.highlight(removedIds, STYLES.removed);
      }
    }
    await this.loader.manager?.update(true);
    this.requestFrame();
    const byGuid = new Map(changes);
    this.shown = {
      model,
      old: old !== model ? old : null,
      ids: Object.fromEntries(KINDS.map((kind) => [kind, new Set(ids[kind])])),
      removed: new Set(removedIds),
      byGuid,
    };

    this.setCounts({
      added: await countIn(model, ids.added, STYLES.added),
      shape: await countIn(model, ids.shape, STYLES.shape),
      data: await countIn(model, ids.data, STYLES.data),
      removed: old ? await countIn(old, removedIds, STYLES.removed) : 0,
      missing,
    });
    this.note(
      "shown",
      missing > 0 ? `${number.format(missing)} elementos de la comparación no están en los modelos abiertos.` : "",
    );
  }

  // What the comparison says of a picked element: the lines of its changes, or null.
  async changesOf({ model, localId }) {
    if (!this.shown || model !== this.shown.model) return null;
    const [guid] = await model.getGuidsByLocalIds([localId]);
    return (guid && this.shown.byGuid.get(guid)) ?? null;
  }

  // Writes the picked element's changes at the top of the panel that picking has just filled.
  async describe(target, panel) {
    panel.querySelector(".comparison-changes")?.remove();
    const text = target ? await this.changesOf(target) : null;
    if (!text) return;
    const box = document.createElement("section");
    box.className = "comparison-changes";
    const heading = document.createElement("h3");
    heading.textContent = "Cambios respecto a la versión anterior";
    box.append(heading);
    for (const line of text.split("\n")) {
      const row = document.createElement("p");
      row.textContent = line;
      box.append(row);
    }
    panel.prepend(box);
  }

  async normal() {
    const old = this.shown?.old;
    this.shown = null;
    for (const model of this.loader.models) await model.resetHighlight();
    // The old version comes back as it was shown before (spaces and what the user hid stay hidden).
    if (old && this.oldVisible?.length) await old.setVisible(this.oldVisible, true);
    this.oldVisible = null;
    await this.loader.manager?.update(true);
    this.requestFrame();
    this.legend.hidden = true;
    this.legend.dataset.state = "cleared";
  }
}
