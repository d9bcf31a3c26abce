// The comparison of two versions in the local Quenda: sends both files to the engine and shows
// what changed, with filters by kind of change, class and text. Everything from the files reaches
// the page through textContent, never as markup.
(() => {
  const form = document.getElementById("diff-form");
  const button = document.getElementById("diff-button");
  const statusText = document.getElementById("diff-status");
  const result = document.getElementById("diff-result");
  const rows = document.querySelector("#diff-elements tbody");
  const shown = document.getElementById("diff-shown");
  const filterKind = document.getElementById("diff-filter-kind");
  const filterClass = document.getElementById("diff-filter-class");
  const filterText = document.getElementById("diff-filter-text");
  const number = new Intl.NumberFormat("es-ES");
  // Rows drawn at once; the filters narrow the rest down.
  const MAX_ROWS = 500;
  // What the viewer is handed of one element's changes (the Shell page's bound).
  const MAX_CHANGE_TEXT = 4000;
  const GLOBAL_ID = /^[0-9A-Za-z_$]{22}$/;
  // Inside the Shell page (and only there) the comparison can be seen in its viewer; the models'
  // bytes go to the page that frames this one and to no other.
  const shellOrigin = window.parent !== window ? location.ancestorOrigins?.[0] : undefined;
  const lumbraButton = document.getElementById("diff-lumbra");
  let current = null;

  const setStatus = statusLine(statusText);

  function option(value, label) {
    const node = element("option", "", label);
    node.value = value;
    return node;
  }

  // One list of every element the report names: { change, kinds, element, details }.
  function entries(answer) {
    const report = answer.report;
    const fields = answer.words.fields;
    const list = [];
    for (const e of report.added) list.push({ change: "added", kinds: ["added"], element: e, details: [] });
    for (const e of report.removed) list.push({ change: "removed", kinds: ["removed"], element: e, details: [] });
    for (const e of report.changed) {
      const details = e.changes.map((c) => {
        const field = fields[c.field] || c.field;
        if (c.kind === "shape") return `${field}: la geometría ha cambiado`;
        return `${field}: ${c.old || "—"} → ${c.new || "—"}`;
      });
      list.push({ change: "changed", kinds: e.kinds, element: e, details });
    }
    return list;
  }

  function matches(entry, kind, ifcClass, needle) {
    if (kind !== "all" && !entry.kinds.includes(kind)) return false;
    if (ifcClass !== "all" && entry.element.class !== ifcClass) return false;
    if (!needle) return true;
    return [entry.element.global_id, entry.element.name, ...entry.details].some((text) =>
      String(text || "")
        .toLowerCase()
        .includes(needle),
    );
  }

  function render() {
    if (!current) return;
    const kind = filterKind.value;
    const ifcClass = filterClass.value;
    const needle = filterText.value.trim().toLowerCase();
    const changeWord = { added: "Añadido", removed: "Eliminado", changed: "Cambiado" };
    const wanted = current.entries.filter((entry) => matches(entry, kind, ifcClass, needle));
    rows.replaceChildren();
    for (const entry of wanted.slice(0, MAX_ROWS)) {
      const row = element("tr");
      row.dataset.change = entry.change;
      row.dataset.globalId = entry.element.global_id;
      row.append(element("td", "", changeWord[entry.change]));
      for (const text of [entry.element.global_id, entry.element.class, entry.element.name])
        row.append(element("td", "", text));
      const details = element("td", "change-list");
      for (const line of entry.details) details.append(element("div", "", line));
      row.append(details);
      rows.append(row);
    }
    shown.textContent =
      wanted.length > MAX_ROWS
        ? `Se muestran ${number.format(MAX_ROWS)} de ${number.format(wanted.length)} elementos; filtre para ver el resto.`
        : `${number.format(wanted.length)} elementos.`;
  }

  function showReport(answer, files) {
    const report = answer.report;
    current = { ...answer, files, entries: entries(answer) };
    lumbraButton.hidden = !shellOrigin;
    document.getElementById("diff-added").textContent = number.format(report.summary.added);
    document.getElementById("diff-removed").textContent = number.format(report.summary.removed);
    document.getElementById("diff-changed").textContent = number.format(report.summary.changed);
    document.getElementById("diff-unpaired").textContent = number.format(report.summary.unpaired);
    document.getElementById("diff-download-bcf").disabled = !answer.bcf;
    filterKind.replaceChildren(
      option("all", "Todos los cambios"),
      option("added", "Añadidos"),
      option("removed", "Eliminados"),
      ...answer.words.kinds
        .filter((k) => report.summary.changed_by_kind[k.code] > 0)
        .map((k) => option(k.code, `${k.es} (${number.format(report.summary.changed_by_kind[k.code])})`)),
    );
    const classes = [...new Set(current.entries.map((entry) => entry.element.class))].sort();
    filterClass.replaceChildren(option("all", "Todas las clases"), ...classes.map((c) => option(c, c)));
    render();
    result.classList.remove("is-hidden");
  }

  async function showInLumbra() {
    const { report, files, entries: list } = current;
    const [oldBytes, newBytes] = await Promise.all([files.before.arrayBuffer(), files.after.arrayBuffer()]);
    const ids = (elements) => elements.map((e) => e.global_id).filter((id) => GLOBAL_ID.test(id));
    const changed = report.changed.filter((e) => GLOBAL_ID.test(e.global_id));
    const message = {
      type: "quenda.comparison",
      version: 1,
      title: `${files.before.name} → ${files.after.name}`.slice(0, 200),
      old: { name: files.before.name, bytes: oldBytes },
      new: { name: files.after.name, bytes: newBytes },
      added: ids(report.added),
      removed: ids(report.removed),
      shape: ids(changed.filter((e) => e.kinds.includes("shape"))),
      data: ids(changed.filter((e) => !e.kinds.includes("shape"))),
      changes: list
        .filter((entry) => entry.change === "changed" && GLOBAL_ID.test(entry.element.global_id))
        .map((entry) => [entry.element.global_id, entry.details.join("\n").slice(0, MAX_CHANGE_TEXT)]),
    };
    window.parent.postMessage(message, shellOrigin, [oldBytes, newBytes]);
    setStatus("Abriendo la comparación en Lumbra…");
  }

  function baseName() {
    return `comparacion-${current.report.new.file.replace(/\.ifc(zip)?$/i, "")}`;
  }

  document.getElementById("diff-download-html").addEventListener("click", () => {
    if (current) saveBlob(`${baseName()}.html`, new Blob([current.html], { type: "text/html;charset=utf-8" }));
  });
  document.getElementById("diff-download-json").addEventListener("click", () => {
    if (current)
      saveBlob(`${baseName()}.json`, new Blob([JSON.stringify(current.report, null, 2)], { type: "application/json" }));
  });
  document.getElementById("diff-download-bcf").addEventListener("click", () => {
    if (!current || !current.bcf) return;
    const bytes = Uint8Array.from(atob(current.bcf), (c) => c.charCodeAt(0));
    saveBlob(`${baseName()}.bcf`, new Blob([bytes], { type: "application/octet-stream" }));
  });
  lumbraButton.addEventListener("click", () => {
    if (current) showInLumbra().catch(() => setStatus("No se pudo abrir la comparación en Lumbra.", true));
  });
  for (const control of [filterKind, filterClass]) control.addEventListener("change", render);
  filterText.addEventListener("input", render);

  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const before = document.getElementById("diff-old").files[0];
    const after = document.getElementById("diff-new").files[0];
    if (!before || !after) return setStatus("Elija las dos versiones del modelo (.ifc).", true);
    const body = new FormData();
    body.append("old", before, before.name);
    body.append("new", after, after.name);
    button.disabled = true;
    result.classList.add("is-hidden");
    setStatus(`Comparando ${before.name} con ${after.name}…`);
    try {
      const response = await fetch("comparacion", { method: "POST", body });
      if (response.status === 413) throw new Error("Los archivos son demasiado grandes para compararlos aquí.");
      const answer = await response.json().catch(() => ({}));
      if (!response.ok) throw new Error(answer.error || "No se pudieron comparar las versiones.");
      showReport(answer, { before, after });
      const s = answer.report.summary;
      setStatus(
        s.added + s.removed + s.changed === 0
          ? "Comparación terminada: las dos versiones no tienen diferencias."
          : `Comparación terminada: ${number.format(s.added)} añadidos, ${number.format(s.removed)} eliminados, ${number.format(s.changed)} cambiados.`,
      );
    } catch (error) {
      setStatus(error instanceof Error ? error.message : "No se pudieron comparar las versiones.", true);
    } finally {
      button.disabled = false;
    }
  });
})();
