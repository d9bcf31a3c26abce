#include "tools/ostrino/ids_api.hpp"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "ids/audit/catalogue.hpp"
#include "ids/document.hpp"
#include "ids/document_json.hpp"
#include "ids/writer.hpp"

namespace ifc_sidecar::ostrino {

namespace {

using nlohmann::json;

// The reader refuses larger documents anyway; the limit keeps a JSON form in the same bounds.
constexpr std::size_t kMaxBodyBytes = 32u * 1024u * 1024u;

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    // Texts from the documents need not be valid UTF-8.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void refuse(httplib::Response& res, int status, const std::string& es, json problems = json::array()) {
    answer(res, status, {{"error", es}, {"problems", std::move(problems)}});
}

// The form's path of the facet a problem is in ("specifications[0].requirements[1]"), so that the
// page can point at it; the text is the catalogue's, without the place the path already says.
std::string form_path(const ids::audit::Place& place) {
    if (!place.specification) return "";
    std::string path = "specifications[" + std::to_string(*place.specification) + "]";
    if (place.section == ids::audit::Section::None || !place.facet) return path;
    path += place.section == ids::audit::Section::Applicability ? ".applicability[" : ".requirements[";
    return path + std::to_string(*place.facet) + "]";
}

json problem_entry(const ids::audit::Problem& problem) {
    using ids::audit::Language;
    std::string es = ids::audit::message(problem, Language::Spanish);
    if (auto mend = ids::audit::advice(problem, Language::Spanish); !mend.empty()) es += " (" + mend + ")";
    return {{"path", form_path(problem.place)},
            {"part", problem.place.part},
            {"code", ids::audit::code_id(problem.code)},
            {"line", problem.place.line > 0 ? json(problem.place.line) : json(nullptr)},
            {"en", ids::audit::full_text(problem, Language::English)},
            {"es", std::move(es)}};
}

bool too_large(const httplib::Request& req, httplib::Response& res) {
    if (req.body.size() <= kMaxBodyBytes) return false;
    std::fprintf(stderr, "ostrino: %s refused: body larger than 32 MB\n", req.path.c_str());
    refuse(res, 413, "El documento ocupa más de 32 MB.");
    return true;
}

void parse(const httplib::Request& req, httplib::Response& res) {
    if (too_large(req, res)) return;
    if (req.body.empty()) return refuse(res, 400, "Falta el documento IDS.");
    auto result = ids::read_ids(req.body);
    // A document the audit faults opens all the same when nothing of it was lost in reading, so
    // that it can be mended here; the editor's next check of the form names its problems.
    if (result.read_whole()) return answer(res, 200, ids::to_json(*result.document));
    json problems = json::array();
    for (const auto& problem : result.problems) {
        problems.push_back(problem_entry(problem));
        std::fprintf(stderr, "ostrino: IDS document refused: %s\n",
                     ids::audit::full_text(problem, ids::audit::Language::English).c_str());
    }
    refuse(res, 422, "El documento IDS no es válido.", std::move(problems));
}

void write(const httplib::Request& req, httplib::Response& res) {
    if (too_large(req, res)) return;
    json form;
    try {
        form = json::parse(req.body);
    } catch (const json::parse_error& error) {
        std::fprintf(stderr, "ostrino: IDS form refused: %s\n", error.what());
        return refuse(
            res, 400, "El formulario no es un JSON legible.",
            json::array({{{"path", ""},
                          {"en", "the body is not JSON (at byte " + std::to_string(error.byte) + ")"},
                          {"es", "el cuerpo no es JSON (en el byte " + std::to_string(error.byte) + ")"}}}));
    }
    auto read = ids::from_json(form);
    json problems = json::array();
    for (const auto& problem : read.problems)
        problems.push_back({{"path", problem.path}, {"en", problem.en}, {"es", problem.es}});
    if (read.document) {
        std::string written = ids::write_ids(*read.document);
        // What is written must be what the checker reads: the schema and the IFC schemas of the
        // chosen versions (an unknown class, a value that does not fit its data type) decide.
        auto reread = ids::read_ids(written);
        if (reread.valid()) {
            res.set_content(written, "application/xml; charset=utf-8");
            res.set_header("Content-Disposition", "attachment; filename=\"especificacion.ids\"");
            return;
        }
        for (const auto& problem : reread.problems) problems.push_back(problem_entry(problem));
    }
    for (const auto& problem : problems)
        std::fprintf(stderr, "ostrino: IDS form refused: %s\n", problem["en"].get<std::string>().c_str());
    refuse(res, 422, "El formulario IDS no describe un documento válido.", std::move(problems));
}

}  // namespace

void mount_ids_api(httplib::Server& server, const std::string& base) {
    server.Post(base + "api/parse", parse);
    server.Post(base + "api/write", write);
}

}  // namespace ifc_sidecar::ostrino
