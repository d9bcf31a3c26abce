/*
 * Runs one check from raw bytes to an outcome: reads the IDS documents, then unpacks and parses
 * the IFC model, builds its relations once and checks the documents against them in turn. Failures
 * that are handled here come back as a kind plus messages in Spanish and English, and end the run
 * at that stage. The report is filled only after the model has been read, so a failed outcome
 * carries an empty one.
 */
#include "ids/session.hpp"

#include <new>

#include "ids/audit/catalogue.hpp"
#include "ifc/model.hpp"
#include "ifc/model_archive.hpp"
#include "ifc/relations.hpp"

namespace ifc_sidecar::ids {

SessionOutcome run_check(const std::string& model_name, std::string model_bytes,
                         const std::vector<NamedBytes>& ids_files, const SessionProgress& progress,
                         CheckOptions options) {
    SessionOutcome outcome;
    // An empty std::function throws when called, so the test lets callers leave progress out.
    auto report = [&](std::string_view stage, std::size_t done, std::size_t total) {
        if (progress) progress(stage, done, total);
    };
    std::vector<std::pair<std::string, IdsReadResult>> documents;
    for (std::size_t i = 0; i < ids_files.size(); ++i) {
        report("ids", i, ids_files.size());
        auto read = read_ids(ids_files[i].bytes);
        // Problems of a document that could still be read are not put in the outcome; they stay in
        // `read` and reach check() further down.
        if (!read.document)
            for (const auto& problem : read.problems)
                outcome.problems.push_back(
                    {ids_files[i].name, audit::full_text(problem, audit::Language::Spanish),
                     audit::full_text(problem, audit::Language::English), problem.place.line});
        else
            documents.emplace_back(ids_files[i].name, std::move(read));
    }
    // Tested after the loop, so one run names the problems of all unreadable documents, not just
    // the first.
    if (!outcome.problems.empty()) {
        outcome.kind = SessionOutcome::Kind::InvalidIds;
        return outcome;
    }
    report("model", 0, 1);
    // model_bytes is moved from here and must not be used afterwards.
    auto unpacked = ifc::model_text(std::move(model_bytes));
    if (unpacked.problem != ifc::ArchiveProblem::None) {
        outcome.kind = SessionOutcome::Kind::UnreadableModel;
        outcome.problems.push_back({model_name, std::string(ifc::archive_problem_es(unpacked.problem)),
                                    std::string(ifc::archive_problem_en(unpacked.problem))});
        return outcome;
    }
    // Optional because the model is built inside the try but used after it; declared before
    // `relations`, it is also destroyed after it.
    std::optional<ifc::Model> model;
    try {
        model.emplace(ifc::Model::read(std::move(unpacked.text)));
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
    // Reports follow the order of ids_files, and kind keeps its default, Checked.
    for (auto& [file, read] : documents) {
        DocumentReport entry;
        entry.file = file;
        entry.report = check(
            relations, *read.document, read.problems,
            [&](std::size_t done, std::size_t total) { report("check", done, total); }, options);
        outcome.report.documents.push_back(std::move(entry));
    }
    return outcome;
}

}  // namespace ifc_sidecar::ids
