#include "ids/session.hpp"

#include <new>

#include "ifc/model.hpp"
#include "ifc/relations.hpp"

namespace ifc_sidecar::ids {

SessionOutcome run_check(const std::string& model_name, std::string model_bytes,
                         const std::vector<NamedBytes>& ids_files, const SessionProgress& progress) {
    SessionOutcome outcome;
    auto report = [&](std::string_view stage, std::size_t done, std::size_t total) {
        if (progress) progress(stage, done, total);
    };
    std::vector<std::pair<std::string, IdsDocument>> documents;
    for (std::size_t i = 0; i < ids_files.size(); ++i) {
        report("ids", i, ids_files.size());
        auto read = read_ids(ids_files[i].bytes);
        for (auto& problem : read.problems)
            outcome.problems.push_back({ids_files[i].name, std::move(problem.es), std::move(problem.en)});
        if (read.document) documents.emplace_back(ids_files[i].name, std::move(*read.document));
    }
    if (!outcome.problems.empty()) {
        outcome.kind = SessionOutcome::Kind::InvalidIds;
        return outcome;
    }
    report("model", 0, 1);
    std::optional<ifc::Model> model;
    try {
        model.emplace(ifc::Model::read(std::move(model_bytes)));
    } catch (const step::ParseError& error) {
        outcome.kind = SessionOutcome::Kind::UnreadableModel;
        outcome.problems.push_back({model_name,
                                    std::string("el archivo IFC está dañado (") + error.what() + ")",
                                    "the IFC file is damaged at line " + std::to_string(error.line())});
        return outcome;
    } catch (const ifc::ModelError& error) {
        outcome.kind = SessionOutcome::Kind::UnreadableModel;
        outcome.problems.push_back({model_name, error.what(),
                                    "the file names no IFC schema the checker knows (IFC2X3, IFC4, IFC4X3)"});
        return outcome;
    } catch (const std::bad_alloc&) {
        outcome.kind = SessionOutcome::Kind::UnreadableModel;
        outcome.problems.push_back({model_name, "el modelo no cabe en la memoria disponible",
                                    "the model does not fit in the available memory"});
        return outcome;
    }
    report("relations", 0, 1);
    ifc::Relations relations(*model);
    outcome.report.model_file = model_name;
    outcome.report.schema = model->schema().name();
    for (auto& [file, document] : documents) {
        DocumentReport entry;
        entry.file = file;
        entry.report = check(relations, document,
                             [&](std::size_t done, std::size_t total) { report("check", done, total); });
        outcome.report.documents.push_back(std::move(entry));
    }
    return outcome;
}

}  // namespace ifc_sidecar::ids
