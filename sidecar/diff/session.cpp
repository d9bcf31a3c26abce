#include "diff/session.hpp"

#include <future>
#include <memory>

#include "ifc/model.hpp"
#include "ifc/model_archive.hpp"
#include "ifc/relations.hpp"

namespace ifc_sidecar::diff {

namespace {

// One version read through the model layer; the facts point into the model, which stays here.
struct ReadVersion {
    std::unique_ptr<ifc::Model> model;
    std::unique_ptr<ifc::Relations> relations;
    VersionFacts facts;
    std::string es, en;  // why it could not be read; empty when it was
};

ReadVersion read_version(std::string bytes) {
    ReadVersion out;
    auto unpacked = ifc::model_text(std::move(bytes));
    if (unpacked.problem != ifc::ArchiveProblem::None) {
        out.es = ifc::archive_problem_es(unpacked.problem);
        out.en = ifc::archive_problem_en(unpacked.problem);
        return out;
    }
    try {
        out.model = std::make_unique<ifc::Model>(ifc::Model::read(std::move(unpacked.text)));
    } catch (const step::ParseError& error) {
        out.es = std::string("el archivo IFC está dañado (") + error.what() + ")";
        out.en = "the IFC file is damaged at line " + std::to_string(error.line());
        return out;
    } catch (const ifc::ModelError& error) {
        out.es = error.what();
        out.en = "the file names no IFC schema the engine knows (IFC2X3, IFC4, IFC4X3)";
        return out;
    }
    out.relations = std::make_unique<ifc::Relations>(*out.model);
    out.facts = read_version_facts(*out.relations);
    return out;
}

}  // namespace

DiffOutcome compare_files(VersionFile old_version, VersionFile new_version, const CompareOptions& options) {
    // The two versions share nothing until they are compared: each is read on a thread of its own.
    auto reading_old = std::async(std::launch::async, read_version, std::move(old_version.bytes));
    ReadVersion after = read_version(std::move(new_version.bytes));
    ReadVersion before = reading_old.get();
    DiffOutcome outcome;
    for (const auto& [version, name] :
         {std::pair{&before, &old_version.name}, std::pair{&after, &new_version.name}})
        if (!version->en.empty()) {
            outcome.failed_file = *name;
            outcome.es = version->es;
            outcome.en = version->en;
            return outcome;
        }
    outcome.compared =
        ComparedFiles{old_version.name, new_version.name, compare(before.facts, after.facts, options)};
    return outcome;
}

}  // namespace ifc_sidecar::diff
