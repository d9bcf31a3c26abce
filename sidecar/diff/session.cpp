#include "diff/session.hpp"

#include "ifc/model.hpp"
#include "ifc/relations.hpp"

namespace ifc_sidecar::diff {

namespace {

struct Unreadable {
    std::string es, en;
};

ifc::Model read_version(std::string bytes) {
    try {
        return ifc::Model::read(std::move(bytes));
    } catch (const step::ParseError& error) {
        throw Unreadable{std::string("el archivo IFC está dañado (") + error.what() + ")",
                         "the IFC file is damaged at line " + std::to_string(error.line())};
    } catch (const ifc::ModelError& error) {
        throw Unreadable{error.what(),
                         "the file names no IFC schema the engine knows (IFC2X3, IFC4, IFC4X3)"};
    }
}

}  // namespace

DiffOutcome compare_files(VersionFile old_version, VersionFile new_version, const CompareOptions& options) {
    DiffOutcome outcome;
    std::optional<ifc::Model> before, after;
    try {
        outcome.failed_file = old_version.name;
        before.emplace(read_version(std::move(old_version.bytes)));
        outcome.failed_file = new_version.name;
        after.emplace(read_version(std::move(new_version.bytes)));
    } catch (const Unreadable& error) {
        outcome.es = error.es;
        outcome.en = error.en;
        return outcome;
    }
    outcome.failed_file.clear();
    ifc::Relations old_relations(*before), new_relations(*after);
    outcome.compared =
        ComparedFiles{old_version.name, new_version.name, compare(old_relations, new_relations, options)};
    return outcome;
}

}  // namespace ifc_sidecar::diff
