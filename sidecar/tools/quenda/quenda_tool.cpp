#include "tools/quenda/quenda_tool.hpp"

#include <httplib.h>
#include <cstdio>

#include "server/page_layout.hpp"
#include "step/step_reader.hpp"
#include "tools/quenda/ids_route.hpp"
#include "tools/quenda/review.hpp"

namespace ifc_sidecar::quenda {

namespace page_files {
std::string_view embedded_file(std::string_view name);  // tools/quenda/page/, embedded at build time
}

namespace {

constexpr std::string_view kBody = R"html(
<div class="card">
  <form id="review-form">
    <label for="ifc-file">Modelo IFC (.ifc)</label>
    <input id="ifc-file" name="ifc-file" type="file" accept=".ifc" required>
    <div><button id="review-button" type="submit">Revisar modelo</button></div>
  </form>
  <p id="review-status" class="status" role="status"></p>
</div>
<section id="review-result" class="is-hidden">
  <h2>Resumen</h2>
  <div class="figures">
    <div class="figure"><strong id="result-schema"></strong><span>Esquema</span></div>
    <div class="figure"><strong id="result-entities"></strong><span>Entidades</span></div>
    <div class="figure"><strong id="result-elements"></strong><span>Elementos</span></div>
    <div class="figure"><strong id="result-unnamed"></strong><span>Elementos sin nombre</span></div>
    <div class="figure"><strong id="result-duplicates"></strong><span>GlobalId repetidos</span></div>
  </div>
  <h2>Entidades por clase IFC</h2>
  <table><thead><tr><th>Clase</th><th>Cantidad</th></tr></thead><tbody id="result-classes"></tbody></table>
  <h2>Elementos sin nombre</h2>
  <table><thead><tr><th>Instancia</th><th>Clase</th></tr></thead><tbody id="result-unnamed-list"></tbody></table>
  <h2>GlobalId repetidos</h2>
  <table><thead><tr><th>GlobalId</th><th>Instancias</th></tr></thead><tbody id="result-duplicates-list"></tbody></table>
</section>
)html";

// Everything from the file reaches the page through textContent, never as markup.
constexpr std::string_view kScript = R"js(
const form = document.getElementById("review-form");
const statusText = document.getElementById("review-status");
const button = document.getElementById("review-button");
const result = document.getElementById("review-result");
const number = new Intl.NumberFormat("es-ES");

function setStatus(text, isError) {
  statusText.textContent = text;
  statusText.classList.toggle("is-error", Boolean(isError));
}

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
  fillRows(document.getElementById("result-classes"),
    s.classCounts.map((c) => [c.class, number.format(c.count)]), "Sin entidades");
  fillRows(document.getElementById("result-unnamed-list"),
    s.unnamedElements.map((e) => [`#${e.id}`, e.class]).concat(more(s.unnamedElements.length, s.unnamedElementsTotal)),
    "Todos los elementos tienen nombre");
  fillRows(document.getElementById("result-duplicates-list"),
    s.duplicateGlobalIds.map((d) => [d.globalId, d.ids.map((id) => `#${id}`).join(", ")])
      .concat(more(s.duplicateGlobalIds.length, s.duplicateGlobalIdsTotal)),
    "Ningún GlobalId está repetido");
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
)js";

void answer_error(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    // The message may quote bytes of the file, which need not be UTF-8.
    res.set_content(
        nlohmann::json{{"error", message}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
        "application/json; charset=utf-8");
}

}  // namespace

void QuendaTool::mount(httplib::Server& server, const std::string& base) const {
    const std::string body = std::string(kBody) + std::string(page_files::embedded_file("ids_check.html"));
    const std::string script = std::string(kScript) + std::string(page_files::embedded_file("ids_check.js"));
    const std::string page = render_page({
        "Quenda · Revisión de modelos",
        "Esta versión local de Quenda revisa un modelo IFC en este equipo, sin enviarlo a ningún "
        "servidor: indica su esquema, cuántas entidades hay de cada clase IFC, qué elementos no "
        "tienen nombre y qué GlobalId están repetidos, y lo comprueba con especificaciones IDS.",
        body,
        script,
    });
    server.Get(base, [page](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html; charset=utf-8");
    });
    mount_ids_check(server, base);
    server.Post(base + "revision", [](const httplib::Request& req, httplib::Response& res) {
        if (req.body.empty()) return answer_error(res, 400, "No se recibió ningún archivo.");
        try {
            auto summary = review(req.body);
            res.set_content(to_json(summary).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                            "application/json; charset=utf-8");
        } catch (const step::ParseError& error) {
            std::fprintf(stderr, "quenda: damaged IFC file: %s\n", error.what());
            answer_error(res, 422, std::string("El archivo IFC está dañado (") + error.what() + ").");
        } catch (const ReviewError& error) {
            std::fprintf(stderr, "quenda: cannot review: %s\n", error.what());
            answer_error(res, 422, error.what());
        }
    });
}

}  // namespace ifc_sidecar::quenda
