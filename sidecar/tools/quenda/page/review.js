// The model review of the local Quenda: sends the model to the engine and shows its summary.
// Everything from the file reaches the page through textContent, never as markup.
(() => {
  const form = document.getElementById("review-form");
  const statusText = document.getElementById("review-status");
  const button = document.getElementById("review-button");
  const result = document.getElementById("review-result");
  const number = new Intl.NumberFormat("es-ES");

  const setStatus = statusLine(statusText);

  function fillRows(tbody, rows, emptyText) {
    tbody.replaceChildren();
    if (rows.length === 0) rows = [[emptyText, ""]];
    for (const cells of rows) {
      const tr = document.createElement("tr");
      cells.forEach((cell, i) => {
        const td = document.createElement("td");
        td.textContent = cell;
        if (i === 1 && typeof cell === "string" && /^[\d.]+$/.test(cell)) td.className = "number";
        tr.append(td);
      });
      tbody.append(tr);
    }
  }

  function more(shown, total) {
    return total > shown ? [[`… y ${number.format(total - shown)} más`, ""]] : [];
  }

  function showSummary(s) {
    document.getElementById("result-schema").textContent = s.schema;
    document.getElementById("result-entities").textContent = number.format(s.entityCount);
    document.getElementById("result-elements").textContent = number.format(s.elementCount);
    document.getElementById("result-unnamed").textContent = number.format(s.unnamedElementsTotal);
    document.getElementById("result-duplicates").textContent = number.format(s.duplicateGlobalIdsTotal);
    fillRows(
      document.getElementById("result-classes"),
      s.classCounts.map((c) => [c.class, number.format(c.count)]),
      "Sin entidades",
    );
    fillRows(
      document.getElementById("result-unnamed-list"),
      s.unnamedElements
        .map((e) => [`#${e.id}`, e.class])
        .concat(more(s.unnamedElements.length, s.unnamedElementsTotal)),
      "Todos los elementos tienen nombre",
    );
    fillRows(
      document.getElementById("result-duplicates-list"),
      s.duplicateGlobalIds
        .map((d) => [d.globalId, d.ids.map((id) => `#${id}`).join(", ")])
        .concat(more(s.duplicateGlobalIds.length, s.duplicateGlobalIdsTotal)),
      "Ningún GlobalId está repetido",
    );
    result.classList.remove("is-hidden");
  }

  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const file = document.getElementById("ifc-file").files[0];
    if (!file) return setStatus("Elija un archivo .ifc.", true);
    button.disabled = true;
    result.classList.add("is-hidden");
    setStatus(`Revisando ${file.name}…`);
    try {
      const response = await fetch("revision", {
        method: "POST",
        headers: { "Content-Type": "application/octet-stream" },
        body: file,
      });
      if (response.status === 413) throw new Error("El archivo es demasiado grande para revisarlo aquí.");
      const answer = await response.json();
      if (!response.ok) throw new Error(answer.error || "No se pudo revisar el modelo.");
      showSummary(answer);
      setStatus(`Revisión de ${file.name} terminada.`);
    } catch (error) {
      setStatus(error instanceof Error ? error.message : "No se pudo revisar el modelo.", true);
    } finally {
      button.disabled = false;
    }
  });
})();
