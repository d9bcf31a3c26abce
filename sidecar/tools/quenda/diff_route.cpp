/*
 * Takes two uploaded models, has them compared, and returns the report, its HTML form and the
 * words for its codes in one JSON object. The handler goes through stages that can each end the
 * request: a faulty form gives 400, a model that cannot be read gives 422, and only then is the
 * body built. The BCF archive is the one optional part, so a client must cope with "bcf" being
 * absent.
 */
#include "tools/quenda/diff_route.hpp"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "diff/session.hpp"
#include "diff/wording.hpp"
#include "server/base64.hpp"

namespace ifc_sidecar::quenda {

namespace {

void answer(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    // Texts from the files need not be UTF-8.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

}  // namespace

void mount_version_comparison(httplib::Server& server, const std::string& base) {
    server.Post(base + "comparacion", [](const httplib::Request& req, httplib::Response& res) {
        if (!req.is_multipart_form_data())
            return answer(res, 400,
                          {{"error", "Envíe las dos versiones como formulario (multipart/form-data)."}});
        // An empty file counts as missing. "old" is tested first, so when both are missing the
        // message names the earlier version.
        for (const char* field : {"old", "new"})
            if (!req.has_file(field) || req.get_file_value(field).content.empty())
                return answer(
                    res, 400,
                    {{"error", std::string("Falta la versión ") +
                                   (field == std::string("old") ? "anterior" : "nueva") + " del modelo."}});
        // These are copies of the form parts, so their contents can be moved into the comparison
        // while the request stays untouched.
        auto old_file = req.get_file_value("old");
        auto new_file = req.get_file_value("new");
        std::string old_name = old_file.filename.empty() ? "anterior.ifc" : old_file.filename;
        std::string new_name = new_file.filename.empty() ? "nueva.ifc" : new_file.filename;
        auto outcome = diff::compare_files({old_name, std::move(old_file.content)},
                                           {new_name, std::move(new_file.content)});
        // The result may be dereferenced only past this point; a failure instead names the file at
        // fault, with English for the log and Spanish for the user.
        if (!outcome.compared) {
            std::fprintf(stderr, "quenda: cannot compare: %s: %s\n", outcome.failed_file.c_str(),
                         outcome.en.c_str());
            return answer(
                res, 422,
                {{"error", "No se pudo leer el modelo «" + outcome.failed_file + "»: " + outcome.es + "."}});
        }
        nlohmann::json body = {{"report", diff::to_json(*outcome.compared)},
                               {"html", diff::to_html(*outcome.compared)}};
        // The page words the report's codes with the engine's one catalogue.
        for (diff::ChangeKind kind : diff::kChangeKinds)
            body["words"]["kinds"].push_back(
                {{"code", diff::words(kind).code}, {"es", diff::words(kind).es}});
        // Indexing a key that does not exist creates it, so "words" and its inner objects need no
        // setting up.
        for (const auto& [name, es] : diff::named_fields()) body["words"]["fields"][std::string(name)] = es;
        for (auto reason : {diff::UnpairedReason::MissingGlobalId, diff::UnpairedReason::MalformedGlobalId,
                            diff::UnpairedReason::DuplicatedGlobalId})
            body["words"]["reasons"][std::string(diff::words(reason).code)] = diff::words(reason).es;
        // If the archive fails, the report and HTML already in the body still go out with status
        // 200, just without "bcf".
        try {
            body["bcf"] = base64(diff::to_bcf(*outcome.compared));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "quenda: cannot build the BCF file: %s\n", error.what());
        }
        answer(res, 200, body);
    });
}

}  // namespace ifc_sidecar::quenda
