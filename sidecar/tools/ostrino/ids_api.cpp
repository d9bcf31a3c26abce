#include "tools/ostrino/ids_api.hpp"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "ids/audit/catalogue.hpp"
#include "ids/document.hpp"
#include "ids/document_json.hpp"
#include "ids/form_text.hpp"
#include "ids/writer.hpp"

namespace ifc_sidecar::ostrino {

namespace {

using nlohmann::json;

// The reader refuses larger documents anyway; the limit keeps a JSON form in the same bounds.
constexpr std::size_t kMaxBodyBytes = 32u * 1024u * 1024u;

// By default dump() throws on bytes that are not UTF-8; the replace handler puts U+FFFD in their
// place, so the answer still goes out.
void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    // Texts from the documents need not be valid UTF-8.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

// The default empty array keeps "problems" in the body even when there is nothing to list, as for
// a missing document.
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

// Answers the request itself when it returns true, so the caller must return at once. A body of
// exactly 33554432 bytes still passes.
bool too_large(const httplib::Request& req, httplib::Response& res) {
    if (req.body.size() <= kMaxBodyBytes) return false;
    std::fprintf(stderr, "ostrino: %s refused: body larger than 32 MB\n", req.path.c_str());
    refuse(res, 413, "El documento ocupa más de 32 MB.");
    return true;
}

// A form may bring a problem for each of a million entries: the log says the first few and how
// many more, and the answer lists as many as a person could read.
constexpr std::size_t kLoggedProblems = 10;
// The form's reader stops at its own bound and says so in one problem more.
constexpr std::size_t kAnsweredProblems = ids::kMaxFormProblems + 1;

void log_refusal(const char* what, const json& problems) {
    for (std::size_t i = 0; i < problems.size() && i < kLoggedProblems; ++i) {
        const json& problem = problems[i];
        std::string where = problem.contains("line") && problem["line"].is_number()
                                ? "line " + problem["line"].dump() + ": "
                                : "";
        std::fprintf(stderr, "ostrino: %s refused: %s%s\n", what, where.c_str(),
                     problem["en"].get<std::string>().c_str());
    }
    if (problems.size() > kLoggedProblems)
        std::fprintf(stderr, "ostrino: %s refused: ... and %zu more problems\n", what,
                     problems.size() - kLoggedProblems);
}

// `where`: the key that places a problem ("path" in a form, "line" in a document), left empty
// in the entry that counts the rest.
json answered(json problems, const char* where) {
    if (problems.size() <= kAnsweredProblems) return problems;
    std::size_t more = problems.size() - kAnsweredProblems;
    problems.erase(problems.begin() + static_cast<std::ptrdiff_t>(kAnsweredProblems), problems.end());
    json rest = {{"en", "... and " + std::to_string(more) + " more problems"},
                 {"es", "... y " + std::to_string(more) + " problemas más"}};
    rest[where] = std::string(where) == "line" ? json(nullptr) : json("");
    problems.push_back(std::move(rest));
    return problems;
}

void parse(const httplib::Request& req, httplib::Response& res) {
    if (too_large(req, res)) return;
    if (req.body.empty()) return refuse(res, 400, "Falta el documento IDS.");
    auto result = ids::read_ids(req.body);
    // A document the audit faults opens all the same when nothing of it was lost in reading, so
    // that it can be mended here; the editor's next check of the form names its problems.
    if (result.read_whole()) return answer(res, 200, ids::to_json(*result.document));
    json problems = json::array();
    for (const auto& problem : result.problems) problems.push_back(problem_entry(problem));
    log_refusal("IDS document", problems);
    refuse(res, 422, "El documento IDS no es válido.", answered(std::move(problems), "line"));
}

void write(const httplib::Request& req, httplib::Response& res) {
    if (too_large(req, res)) return;
    auto text = ids::read_form_text(req.body);
    if (!text.form) {
        std::fprintf(stderr, "ostrino: IDS form refused: %s\n", text.en.c_str());
        return refuse(res, 400, "El formulario no es un JSON legible.",
                      json::array({{{"path", ""}, {"en", text.en}, {"es", text.es}}}));
    }
    auto read = ids::from_json(*text.form);
    text.form.reset();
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
    log_refusal("IDS form", problems);
    refuse(res, 422, "El formulario IDS no describe un documento válido.",
           answered(std::move(problems), "path"));
}

}  // namespace

void mount_ids_api(httplib::Server& server, const std::string& base) {
    server.Post(base + "api/parse", parse);
    server.Post(base + "api/write", write);
}

}  // namespace ifc_sidecar::ostrino
