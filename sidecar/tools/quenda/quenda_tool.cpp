/*
 * Registers the routes of the model review under a base path and answers an uploaded model with a
 * JSON summary. A posted body is unpacked, reviewed and serialised in turn, and the first step
 * that fails ends the request with an error object instead. Failures after the empty-body check
 * are also logged to standard error.
 */
#include "tools/quenda/quenda_tool.hpp"

#include <httplib.h>
#include <cstdio>

#include "ifc/model_archive.hpp"
#include "server/page_files.hpp"
#include "step/step_reader.hpp"
#include "tools/quenda/diff_route.hpp"
#include "tools/quenda/ids_route.hpp"
#include "tools/quenda/review.hpp"

namespace ifc_sidecar::quenda {

namespace page_files {
std::span<const EmbeddedFile> embedded_files();  // tools/quenda/page/, embedded at build time
}

namespace {

// With the JSON library's default handler, dump would throw on invalid UTF-8; the replace handler
// substitutes U+FFFD, so the error still reaches the client.
void answer_error(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    // The message may quote bytes of the file, which need not be UTF-8.
    res.set_content(
        nlohmann::json{{"error", message}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
        "application/json; charset=utf-8");
}

// The base is joined without a separator, so it must end in a slash: "/x/" gives "/x/revision".
void mount(httplib::Server& server, const std::string& base) {
    mount_page_files(server, base, page_files::embedded_files());
    mount_ids_check(server, base);
    mount_version_comparison(server, base);
    server.Post(base + "revision", [](const httplib::Request& req, httplib::Response& res) {
        if (req.body.empty()) return answer_error(res, 400, "No se recibió ningún archivo.");
        auto unpacked = ifc::model_text(req.body);
        if (unpacked.problem != ifc::ArchiveProblem::None) {
            std::fprintf(stderr, "quenda: cannot review: %s\n",
                         std::string(ifc::archive_problem_en(unpacked.problem)).c_str());
            // 422 means a body arrived but holds no usable model; 400 is kept for an empty body.
            return answer_error(
                res, 422,
                "No se pudo leer el modelo: " + std::string(ifc::archive_problem_es(unpacked.problem)) + ".");
        }
        // Only these two exception types become a 422 here; others leave the handler.
        try {
            auto summary = review(unpacked.text);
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

}  // namespace

const Tool kQuendaTool{"quenda", mount};

}  // namespace ifc_sidecar::quenda
