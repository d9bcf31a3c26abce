// Quenda's findings in 3D: the checked model (opened from the bytes handed over unless it is
// open already), its failing elements in one colour, the passing applicable ones in another and
// everything else ghosted, with a legend that also leads back to the normal view. The legend's
// data attributes give the counts read back from the kit, not the counts asked for.
import { GHOST, GHOST_STYLE, colourStyle, countIn, legendBox, localIdsOf, modelOfBytes } from "./highlight-steps.js";
import "./findings.css";

const FAILING = "#d92d20";
const PASSING = "#12a150";
const STYLES = {
  failing: colourStyle(FAILING, 1),
  passing: colourStyle(PASSING, 1),
  ghost: GHOST_STYLE,
};

const number = new Intl.NumberFormat("es-ES");

export class FindingsView {
  // `open(file)` loads a model as the file chooser would, resolving once the load has ended;
  // `clearSelection()` drops the picked element, whose highlight the findings replace.
  constructor({ container, loader, camera, open, clearSelection }) {
    this.loader = loader;
    this.camera = camera;
    this.open = open;
    this.clearSelection = clearSelection;
    this.legend = legendBox("findings-legend", "Resultados de Quenda", [
      ["failing", FAILING],
      ["passing", PASSING],
      ["ghost", GHOST, "Resto del modelo (atenuado)"],
    ]);
    container.append(this.legend);
    this.legend.querySelector("button").addEventListener("click", () => this.enqueue(() => this.normal()));
    this.chain = Promise.resolve();
    this.shown = null;
  }

  // The colour the findings gave an element, while they are shown.
  styleOf(model, localId) {
    if (!this.shown) return null;
    if (model === this.shown.model) {
      if (this.shown.failing.has(localId)) return STYLES.failing;
      if (this.shown.passing.has(localId)) return STYLES.passing;
    }
    return STYLES.ghost;
  }

  enqueue(step) {
    this.chain = this.chain.then(step).catch((error) => {
      console.error(error);
      this.note("error", `No se pudieron mostrar los resultados: ${error?.message ?? error}`);
    });
    return this.chain;
  }

  show(findings) {
    return this.enqueue(() => this.apply(findings));
  }

  note(state, text) {
    this.legend.dataset.state = state;
    this.legend.querySelector(".findings-note").textContent = text;
    this.legend.hidden = false;
  }

  setCounts(counts) {
    for (const [key, value] of Object.entries(counts)) this.legend.dataset[key] = String(value);
    this.legend.querySelector('[data-row="failing"] span:last-child').textContent =
      `No cumplen: ${number.format(counts.failing)}`;
    this.legend.querySelector('[data-row="passing"] span:last-child').textContent =
      `Cumplen: ${number.format(counts.passing)}`;
  }

  async apply({ title, name, bytes, failing, passing }) {
    this.legend.querySelector("h2").textContent = title;
    this.setCounts({ failing: 0, passing: 0, ghosted: 0, missing: 0 });
    this.note("loading", "Preparando los resultados…");
    const model = await modelOfBytes(this.loader, this.open, bytes, name, () =>
      this.note("loading", `Abriendo ${name}…`),
    );
    if (!model) return this.note("error", `No se pudo abrir ${name}; los resultados no se pueden mostrar.`);
    await this.clearSelection();
    this.shown = null;

    const failIds = await localIdsOf(model, failing);
    const failSet = new Set(failIds);
    // An element both failing and passing (named twice) counts as failing.
    const passIds = (await localIdsOf(model, passing)).filter((id) => !failSet.has(id));
    const missing = failing.length + passing.length - failIds.length - passIds.length;

    for (const other of this.loader.models) {
      await other.resetHighlight();
      await other.highlight(undefined, STYLES.ghost);
    }
    if (passIds.length > 0) await model.highlight(passIds, STYLES.passing);
    if (failIds.length > 0) await model.highlight(failIds, STYLES.failing);
    await this.loader.manager?.update(true);
    this.shown = { model, failing: failSet, passing: new Set(passIds) };

    const shown = new Set([...failIds, ...passIds]);
    const rest = (await model.getItemsIdsWithGeometry()).filter((id) => !shown.has(id));
    this.setCounts({
      failing: await countIn(model, failIds, STYLES.failing),
      passing: await countIn(model, passIds, STYLES.passing),
      ghosted: await countIn(model, rest, STYLES.ghost),
      missing,
    });
    // Shown once the camera has come to rest on them: the failing ones, else the passing ones.
    const focus = failIds.length > 0 ? failIds : passIds;
    if (focus.length > 0) await this.camera.fitBox(await model.getMergedBox(focus));
    this.note(
      "shown",
      missing > 0 ? `${number.format(missing)} elementos del informe no están en el modelo abierto.` : "",
    );
  }

  async normal() {
    this.shown = null;
    for (const model of this.loader.models) await model.resetHighlight();
    await this.loader.manager?.update(true);
    this.legend.hidden = true;
    this.legend.dataset.state = "cleared";
  }
}
