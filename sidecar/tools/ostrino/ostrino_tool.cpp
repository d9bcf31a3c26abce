#include "tools/ostrino/ostrino_tool.hpp"

#include <httplib.h>
#include <cstdio>

#include "server/page_layout.hpp"
#include "tools/ostrino/ids_api.hpp"
#include "tools/ostrino/ids_builder.hpp"

namespace ifc_sidecar::ostrino {

namespace {

constexpr std::string_view kBody = R"html(
<div class="card">
  <form id="ids-form" method="post" action="ids">
    <label for="ids-title">Título de la especificación</label>
    <input id="ids-title" name="title" type="text" required placeholder="Muros exteriores">
    <label for="ids-description">Descripción (opcional)</label>
    <input id="ids-description" name="description" type="text">
    <label for="ids-version">Versión de IFC</label>
    <select id="ids-version" name="ifcVersion">
      <option value="IFC4" selected>IFC4</option>
      <option value="IFC2X3">IFC2X3</option>
      <option value="IFC4X3_ADD2">IFC4X3_ADD2</option>
    </select>
    <label for="ids-entity">Se aplica a la entidad IFC</label>
    <input id="ids-entity" name="entity" type="text" required placeholder="IfcWall">
    <label for="ids-pset">Conjunto de propiedades requerido</label>
    <input id="ids-pset" name="propertySet" type="text" required placeholder="Pset_WallCommon">
    <label for="ids-property">Propiedad requerida</label>
    <input id="ids-property" name="property" type="text" required placeholder="IsExternal">
    <label for="ids-value">Valor exigido (opcional)</label>
    <input id="ids-value" name="value" type="text" placeholder="TRUE">
    <label for="ids-type">Tipo de dato (opcional)</label>
    <input id="ids-type" name="dataType" type="text" placeholder="IfcBoolean">
    <div><button id="ids-button" type="submit">Generar archivo IDS</button></div>
  </form>
  <p id="ids-status" class="status" role="status"></p>
</div>
)html";

constexpr std::string_view kScript = R"js(
const form = document.getElementById("ids-form");
const statusText = document.getElementById("ids-status");
const button = document.getElementById("ids-button");

function setStatus(text, isError) {
  statusText.textContent = text;
  statusText.classList.toggle("is-error", Boolean(isError));
}

form.addEventListener("submit", async (event) => {
  event.preventDefault();
  button.disabled = true;
  setStatus("Generando…");
  try {
    const response = await fetch("ids", { method: "POST", body: new URLSearchParams(new FormData(form)) });
    if (!response.ok) throw new Error((await response.text()) || "No se pudo generar el archivo IDS.");
    const url = URL.createObjectURL(await response.blob());
    const link = document.createElement("a");
    link.href = url;
    link.download = "especificacion.ids";
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    setStatus("Archivo IDS generado: especificacion.ids");
  } catch (error) {
    setStatus(error instanceof Error ? error.message : "No se pudo generar el archivo IDS.", true);
  } finally {
    button.disabled = false;
  }
});
)js";

}  // namespace

void OstrinoTool::mount(httplib::Server& server, const std::string& base) const {
    const std::string page = render_page({
        "Ostrino · Generador de especificaciones",
        "Esta versión local de Ostrino crea en este equipo un archivo IDS 1.0 (especificación de "
        "requisitos de información): elija a qué entidades IFC se aplica y qué propiedad deben "
        "tener, y descargue el documento para comprobar modelos con él.",
        kBody,
        kScript,
    });
    server.Get(base, [page](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html; charset=utf-8");
    });
    mount_ids_api(server, base);
    server.Post(base + "ids", [](const httplib::Request& req, httplib::Response& res) {
        IdsForm form;
        form.title = req.get_param_value("title");
        form.description = req.get_param_value("description");
        form.ifc_version = req.get_param_value("ifcVersion");
        form.entity = req.get_param_value("entity");
        form.property_set = req.get_param_value("propertySet");
        form.property = req.get_param_value("property");
        form.value = req.get_param_value("value");
        form.data_type = req.get_param_value("dataType");
        try {
            res.set_content(build_ids(form), "application/xml; charset=utf-8");
            res.set_header("Content-Disposition", "attachment; filename=\"especificacion.ids\"");
        } catch (const IdsFormError& error) {
            std::fprintf(stderr, "ostrino: form refused: %s\n", error.what());
            res.status = 400;
            res.set_content(error.what(), "text/plain; charset=utf-8");
        }
    });
}

}  // namespace ifc_sidecar::ostrino
