#include "tools/ostrino/ostrino_tool.hpp"

#include <httplib.h>

#include "server/page_layout.hpp"
#include "tools/ostrino/ids_api.hpp"
#include "tools/ostrino/schema_api.hpp"

namespace ifc_sidecar::ostrino {

namespace page_files {
std::string_view embedded_file(std::string_view name);  // tools/ostrino/page/, embedded at build time
}

void OstrinoTool::mount(httplib::Server& server, const std::string& base) const {
    const std::string body = "<style>\n" + std::string(page_files::embedded_file("editor.css")) +
                             "</style>\n" + std::string(page_files::embedded_file("editor.html"));
    const std::string page = render_page({
        "Ostrino · Editor de especificaciones IDS",
        "Esta versión local de Ostrino edita en este equipo documentos IDS 1.0 (especificaciones de "
        "requisitos de información): abra uno o empiece uno nuevo, describa a qué elementos se aplica "
        "cada especificación y qué deben cumplir, pruébelo con un modelo y guárdelo como archivo .ids.",
        body,
        page_files::embedded_file("editor.js"),
    });
    server.Get(base, [page](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html; charset=utf-8");
    });
    mount_ids_api(server, base);
    mount_schema_api(server, base);
}

}  // namespace ifc_sidecar::ostrino
