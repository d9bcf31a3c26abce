/*
 * Checks an uploaded model against one or more IDS documents and replies with a single JSON object
 * or a stream of JSON lines, as the Accept header asks. Both paths run the same check and turn its
 * outcome into a status and body through answer_for. A streamed reply sends its HTTP status before
 * the check starts, so there the real result is the "status" field of the last line. Incomplete
 * uploads are refused with 400 before either path is chosen.
 */
#include "tools/quenda/ids_route.hpp"

#include <httplib.h>
#include <cstdio>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>

#include "ids/audit/catalogue.hpp"
#include "ids/report.hpp"
#include "ids/session.hpp"
#include "server/base64.hpp"

namespace ifc_sidecar::quenda {

namespace {

// Holds its own copy of the upload, because the streaming callback runs after the route handler
// has returned and keeps the job alive through a shared_ptr.
struct Job {
    std::string model_name;
    std::string model;
    std::vector<ids::NamedBytes> documents;
};

std::string dump(const nlohmann::json& json) {
    // Texts from the files need not be UTF-8.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The answer body and its HTTP status.
std::pair<int, nlohmann::json> answer_for(const ids::SessionOutcome& outcome) {
    using Kind = ids::SessionOutcome::Kind;
    if (outcome.kind == Kind::Checked) {
        // What the audit found is in the report for the page; the log says it in English.
        for (const auto& document : outcome.report.documents) {
            auto log = [&](const ids::audit::Problem& problem) {
                std::fprintf(stderr, "quenda: IDS problem: %s: %s\n", document.file.c_str(),
                             ids::audit::full_text(problem, ids::audit::Language::English).c_str());
            };
            for (const auto& problem : document.report.problems) log(problem);
            for (const auto& spec : document.report.specifications)
                for (const auto& problem : spec.problems) log(problem);
        }
        nlohmann::json body = {{"report", ids::to_json(outcome.report)},
                               {"html", ids::to_html(outcome.report)}};
        // A failed archive costs only the "bcf" key and the status stays 200. Running out of
        // memory here is caught too, so it does not reach failure_line.
        try {
            body["bcf"] = base64(ids::to_bcf(outcome.report));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "quenda: cannot build the BCF file: %s\n", error.what());
        }
        return {200, std::move(body)};
    }
    // Any outcome other than Checked ends as 422: the form was complete but its content could not
    // be used. The Spanish text goes to the page and the English one to the log.
    nlohmann::json problems = nlohmann::json::array();
    for (const auto& problem : outcome.problems) {
        problems.push_back({{"file", problem.file}, {"message", problem.es}});
        std::fprintf(stderr, "quenda: IDS check refused: %s: %s\n", problem.file.c_str(), problem.en.c_str());
    }
    std::string file = outcome.problems.empty() ? std::string() : outcome.problems.front().file;
    std::string error =
        outcome.kind == Kind::InvalidIds
            ? "El documento IDS «" + file + "» no es válido: " + outcome.problems.front().es + "."
            : "No se pudo leer el modelo «" + file + "»: " + outcome.problems.front().es + ".";
    return {422, {{"error", error}, {"problems", std::move(problems)}}};
}

// The last line of a streamed check that could not finish.
nlohmann::json failure_line(const std::string& model_name, const std::exception& error) {
    // The caller catches std::exception, so the dynamic type tells memory exhaustion (507) from
    // other failures (500). The exception's own text is not sent to the page.
    bool memory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    return {
        {"status", memory ? 507 : 500},
        {"error", memory ? "No hay memoria suficiente para comprobar el modelo «" + model_name + "»."
                         : "La comprobación del modelo «" + model_name + "» falló por un error interno."}};
}

void answer_error(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(dump({{"error", message}}), "application/json; charset=utf-8");
}

}  // namespace

void mount_ids_check(httplib::Server& server, const std::string& base) {
    server.Post(base + "ids", [](const httplib::Request& req, httplib::Response& res) {
        if (!req.is_multipart_form_data())
            return answer_error(
                res, 400, "Envíe el modelo y los documentos IDS como formulario (multipart/form-data).");
        if (!req.has_file("model") || req.get_file_value("model").content.empty())
            return answer_error(res, 400, "Falta el modelo IFC.");
        auto job = std::make_shared<Job>();
        auto model = req.get_file_value("model");
        job->model_name = model.filename.empty() ? "modelo.ifc" : model.filename;
        job->model = std::move(model.content);
        // A form may repeat the "ids" field; the multimap range collects each of its parts in the
        // order they were sent.
        auto [first, last] = req.files.equal_range("ids");
        for (auto it = first; it != last; ++it)
            job->documents.push_back(
                {it->second.filename.empty() ? "documento.ids" : it->second.filename, it->second.content});
        // Only the number of documents is tested: unlike an empty model, an empty IDS file goes on
        // to the check.
        if (job->documents.empty()) return answer_error(res, 400, "Falta al menos un documento IDS.");

        if (req.get_header_value("Accept").find("application/x-ndjson") == std::string::npos) {
            // An exception on this path is left to the server's own handling of routes, unlike in
            // the streamed path below.
            auto [status, body] =
                answer_for(ids::run_check(job->model_name, std::move(job->model), job->documents));
            res.status = status;
            res.set_content(dump(body), "application/json; charset=utf-8");
            return;
        }
        res.set_chunked_content_provider(
            "application/x-ndjson; charset=utf-8", [job](std::size_t, httplib::DataSink& sink) {
                // The dump has no indentation and escapes line breaks inside strings, so the added
                // "\n" is the only one and a reader can split the stream on it.
                auto line = [&](const nlohmann::json& json) {
                    std::string text = dump(json) + "\n";
                    return sink.write(text.data(), text.size());
                };
                // The provider runs outside the server's own guard of routes: anything thrown here
                // would end the engine. The page reads the last line as the answer.
                try {
                    // The model is moved out, so a job serves for one check only; its name stays
                    // intact for the failure messages below.
                    auto outcome = ids::run_check(
                        job->model_name, std::move(job->model), job->documents,
                        [&](std::string_view stage, std::size_t done, std::size_t total) {
                            line({{"progress", {{"stage", stage}, {"done", done}, {"total", total}}}});
                        });
                    auto [status, body] = answer_for(outcome);
                    // The HTTP status has already gone out, so the outcome travels in the body.
                    // Progress lines have no "status", which lets a reader recognise the final
                    // line.
                    body["status"] = status;
                    line(body);
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "quenda: IDS check of %s failed: %s\n", job->model_name.c_str(),
                                 error.what());
                    line(failure_line(job->model_name, error));
                }
                // Ends the chunked reply after success and failure alike. Without it the library
                // would call this provider again, when the model has already been moved away.
                sink.done();
                return true;
            });
    });
}

}  // namespace ifc_sidecar::quenda
