// The IDS check of the local Quenda: sends the model and the IDS documents to the engine, follows
// its progress lines, and shows the report. Everything from the files reaches the page through
// textContent, never as markup.
(() => {
  const form = document.getElementById("ids-form");
  const button = document.getElementById("ids-button");
  const statusText = document.getElementById("ids-status");
  const progressBar = document.getElementById("ids-progress");
  const problemList = document.getElementById("ids-problems");
  const result = document.getElementById("ids-result");
  const specsBox = document.getElementById("ids-specs");
  const filterStatus = document.getElementById("ids-filter-status");
  const filterText = document.getElementById("ids-filter-text");
  const number = new Intl.NumberFormat("es-ES");
  const stageText = {
    ids: "Leyendo las especificaciones IDS…",
    model: "Leyendo el modelo…",
    relations: "Resolviendo las relaciones del modelo…",
    check: "Comprobando especificaciones…",
  };
  let current = null;
  // Inside the Shell page (and only there) the report's elements can be seen in its viewer; the
  // model's bytes go to the page that frames this one and to no other.
  const shellOrigin = window.parent !== window ? location.ancestorOrigins?.[0] : undefined;
  const GLOBAL_ID = /^[0-9A-Za-z_$]{22}$/;

  const setStatus = statusLine(statusText);

  function showProgress(progress) {
    progressBar.classList.remove("is-hidden");
    const stages = ["ids", "model", "relations", "check"];
    const index = Math.max(0, stages.indexOf(progress.stage));
    const within = progress.total > 0 ? progress.done / progress.total : 0;
    progressBar.value = Math.round(((index + within) / stages.length) * 100);
    let text = stageText[progress.stage] || "Comprobando…";
    if (progress.stage === "check" && progress.total > 0)
      text = `Comprobando la especificación ${progress.done + 1} de ${progress.total}…`;
    setStatus(text);
  }

  function failureMatches(failure, needle) {
    if (!needle) return true;
    return [failure.globalId, failure.class, failure.name, failure.reason, failure.requirement].some((field) =>
      String(field || "")
        .toLowerCase()
        .includes(needle),
    );
  }

  async function showInLumbra(title, failing, passing) {
    const file = current.modelFile;
    const bytes = await file.arrayBuffer();
    const ids = (list) => list.filter((id) => GLOBAL_ID.test(id));
    const message = {
      type: "quenda.findings",
      version: 1,
      title: title.slice(0, 200),
      file: { name: file.name, bytes },
      failing: ids(failing),
      passing: ids(passing),
    };
    window.parent.postMessage(message, shellOrigin, [bytes]);
    setStatus(`Abriendo los resultados en Lumbra…`);
  }

  function lumbraButton(label, onClick) {
    const button = element("button", "ids-lumbra", "Ver en Lumbra");
    button.type = "button";
    button.setAttribute("aria-label", label);
    button.addEventListener("click", () =>
      onClick().catch(() => setStatus("No se pudieron abrir los resultados en Lumbra.", true)),
    );
    return button;
  }

  // What the audit found in a document or a specification: where, what, and how to mend it.
  function problemsList(problems) {
    const list = element("ul", "ids-spec-problems");
    for (const problem of problems) {
      const text = [problem.where, problem.message].filter(Boolean).join(": ");
      const item = element("li", "", problem.advice ? `${text} (${problem.advice})` : text);
      item.dataset.code = problem.code;
      list.append(item);
    }
    return list;
  }

  function render() {
    if (!current) return;
    const report = current.report;
    const wanted = filterStatus.value;
    const needle = filterText.value.trim().toLowerCase();
    specsBox.replaceChildren();
    for (const documentReport of report.documents) {
      specsBox.append(element("h3", "", `${documentReport.title || documentReport.file} (${documentReport.file})`));
      if (documentReport.problems?.length) specsBox.append(problemsList(documentReport.problems));
      for (const spec of documentReport.specifications) {
        if (wanted !== "all" && spec.status !== wanted) continue;
        const failures = spec.failures.filter((f) => failureMatches(f, needle));
        if (needle && failures.length === 0) continue;
        const box = element("section", "ids-spec");
        box.dataset.status = spec.status;
        const title = element("h3", "", spec.name);
        title.append(element("span", `ids-status ${spec.status}`, spec.statusText));
        box.append(title);
        if (spec.description) box.append(element("p", "", spec.description));
        box.append(element("p", "muted", `Se aplica a ${spec.applicability} · especificación ${spec.cardinality}`));
        // Only a checked specification has elements to count.
        if (spec.status === "passed" || spec.status === "failed")
          box.append(
            element(
              "p",
              "ids-counts",
              `Aplicables: ${number.format(spec.applicable)} · cumplen: ${number.format(spec.passed)} · no cumplen: ${number.format(spec.failed)}`,
            ),
          );
        if (spec.statusReason) box.append(element("p", "muted", spec.statusReason));
        if (spec.problems?.length) box.append(problemsList(spec.problems));
        if (shellOrigin && spec.applicable > 0)
          box.append(
            lumbraButton(`Ver en Lumbra: ${spec.name}`, () =>
              showInLumbra(spec.name, spec.failingGlobalIds, spec.passingGlobalIds),
            ),
          );
        if (failures.length > 0) {
          const table = element("table");
          const head = element("tr");
          for (const label of ["GlobalId", "Clase", "Nombre", "Motivo"]) head.append(element("th", "", label));
          if (shellOrigin) head.append(element("th", "", ""));
          const thead = element("thead");
          thead.append(head);
          table.append(thead);
          const body = element("tbody");
          for (const f of failures) {
            const row = element("tr");
            row.title = f.requirement;
            for (const cell of [f.globalId, f.class, f.name, f.reason]) row.append(element("td", "", cell));
            if (shellOrigin) {
              const cell = element("td");
              if (GLOBAL_ID.test(f.globalId))
                cell.append(
                  lumbraButton(`Ver en Lumbra: ${f.globalId}`, () =>
                    showInLumbra(`${spec.name} · ${f.globalId}`, [f.globalId], spec.passingGlobalIds),
                  ),
                );
              row.append(cell);
            }
            body.append(row);
          }
          table.append(body);
          box.append(table);
          if (spec.failuresTotal > spec.failures.length)
            box.append(
              element(
                "p",
                "muted",
                `… y ${number.format(spec.failuresTotal - spec.failures.length)} incumplimientos más (véase el JSON o el HTML).`,
              ),
            );
        }
        specsBox.append(box);
      }
    }
  }

  function showReport(answer, modelFile) {
    current = { ...answer, modelFile };
    const summary = answer.report.summary;
    document.getElementById("ids-total").textContent = number.format(summary.specifications);
    document.getElementById("ids-passed").textContent = number.format(summary.passed);
    document.getElementById("ids-failed").textContent = number.format(summary.failed);
    document.getElementById("ids-not-applicable").textContent = number.format(summary.notApplicable);
    document.getElementById("ids-invalid").textContent = number.format(summary.invalid);
    document.getElementById("ids-download-bcf").disabled = !answer.bcf;
    render();
    result.classList.remove("is-hidden");
  }

  function baseName() {
    const model = current ? current.report.model : "modelo.ifc";
    return `informe-ids-${model.replace(/\.ifc(zip)?$/i, "")}`;
  }

  document.getElementById("ids-download-html").addEventListener("click", () => {
    if (current) saveBlob(`${baseName()}.html`, new Blob([current.html], { type: "text/html;charset=utf-8" }));
  });
  document.getElementById("ids-download-json").addEventListener("click", () => {
    if (current)
      saveBlob(`${baseName()}.json`, new Blob([JSON.stringify(current.report, null, 2)], { type: "application/json" }));
  });
  document.getElementById("ids-download-bcf").addEventListener("click", () => {
    if (!current || !current.bcf) return;
    const bytes = Uint8Array.from(atob(current.bcf), (c) => c.charCodeAt(0));
    saveBlob(`${baseName()}.bcf`, new Blob([bytes], { type: "application/octet-stream" }));
  });
  filterStatus.addEventListener("change", render);
  filterText.addEventListener("input", render);

  async function readLines(response, onLine) {
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    let buffered = "";
    for (;;) {
      const { value, done } = await reader.read();
      buffered += decoder.decode(value || new Uint8Array(), { stream: !done });
      let newline;
      while ((newline = buffered.indexOf("\n")) >= 0) {
        const line = buffered.slice(0, newline).trim();
        buffered = buffered.slice(newline + 1);
        if (line) onLine(JSON.parse(line));
      }
      if (done) break;
    }
    if (buffered.trim()) onLine(JSON.parse(buffered));
  }

  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const model = document.getElementById("ids-model").files[0];
    const documents = Array.from(document.getElementById("ids-files").files);
    if (!model) return setStatus("Elija un modelo .ifc.", true);
    if (documents.length === 0) return setStatus("Elija al menos un documento .ids.", true);
    const body = new FormData();
    body.append("model", model, model.name);
    for (const file of documents) body.append("ids", file, file.name);
    button.disabled = true;
    result.classList.add("is-hidden");
    problemList.replaceChildren();
    setStatus(`Enviando ${model.name}…`);
    progressBar.classList.remove("is-hidden");
    progressBar.removeAttribute("value");
    let final = null;
    try {
      const response = await fetch("ids", { method: "POST", body, headers: { Accept: "application/x-ndjson" } });
      if (response.status === 413) throw new Error("El archivo es demasiado grande para comprobarlo aquí.");
      if (!response.ok) {
        const answer = await response.json().catch(() => ({}));
        throw new Error(answer.error || "No se pudo comprobar el modelo.");
      }
      await readLines(response, (line) => {
        if (line.progress) showProgress(line.progress);
        else final = line;
      });
      if (!final) throw new Error("El motor local no terminó la comprobación.");
      if (final.error) {
        for (const problem of final.problems || [])
          problemList.append(element("li", "", `${problem.file}: ${problem.message}`));
        throw new Error(final.error);
      }
      showReport(final, model);
      const { failed, invalid, notApplicable } = final.report.summary;
      const said = [];
      if (failed > 0) said.push(`${number.format(failed)} especificaciones no se cumplen`);
      if (invalid > 0) said.push(`${number.format(invalid)} especificaciones no son válidas y no se han comprobado`);
      setStatus(
        said.length === 0
          ? `Comprobación de ${model.name} terminada: todas las especificaciones ${notApplicable > 0 ? "aplicables " : ""}se cumplen.`
          : `Comprobación de ${model.name} terminada: ${said.join("; ")}.`,
      );
    } catch (error) {
      setStatus(error instanceof Error ? error.message : "No se pudo comprobar el modelo.", true);
    } finally {
      button.disabled = false;
      progressBar.classList.add("is-hidden");
    }
  });
})();
