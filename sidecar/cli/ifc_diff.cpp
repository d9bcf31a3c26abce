// ifc-diff: what changed between two versions of an IFC model, from the command line. Messages
// are English; the reports' own texts are those of the application.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_files.hpp"
#include "diff/session.hpp"
#include "diff/wording.hpp"

namespace {

using ifc_sidecar::cli::base_name;
using ifc_sidecar::cli::read_file;
using ifc_sidecar::cli::write_file;

// The usage text spells out these statuses in words, so the two have to be changed together.
constexpr int kNoChange = 0;
constexpr int kChanged = 1;
constexpr int kUnreadableModel = 3;
constexpr int kUsage = 64;

constexpr const char* kUsageText =
    "usage: ifc-diff OLD.ifc NEW.ifc [--json] [--html FILE] [--bcf FILE]\n"
    "  --json       print the comparison as JSON on standard output\n"
    "  --html FILE  write the comparison as a self-contained HTML file\n"
    "  --bcf FILE   write one BCF 2.1 topic per group of changes\n"
    "exit status: 0 nothing changed, 1 something changed, 3 a model cannot be read, 64 usage error\n";

int usage(const std::string& message) {
    std::fprintf(stderr, "ifc-diff: %s\n%s", message.c_str(), kUsageText);
    return kUsage;
}

void print_summary(const ifc_sidecar::diff::Comparison& c) {
    using namespace ifc_sidecar::diff;
    std::printf("added %zu, removed %zu, changed %zu", c.added.size(), c.removed.size(), c.changed.size());
    if (!c.unpaired.empty()) std::printf(", unpaired %zu", c.unpaired.size());
    std::printf("\n");
    // Counts elements, not field changes, under each kind, and leaves out kinds that have none. An
    // element both renamed and moved counts once under Attributes and once under Placement, so the
    // lines can add up to more than the changed total above them.
    for (ChangeKind kind : kChangeKinds)
        if (std::size_t n = c.changed_with(kind))
            std::printf("  %s: %zu\n", std::string(words(kind).en).c_str(), n);
    // The cast gives %llu the exact type it needs on platforms where std::uint64_t is unsigned
    // long. The temporary strings live until printf returns, so their c_str() pointers stay valid.
    for (const auto& u : c.unpaired)
        std::printf("  not compared: #%llu %s %s (%s, %s version)\n",
                    static_cast<unsigned long long>(u.element.step_id), u.element.ifc_class.c_str(),
                    u.element.global_id.c_str(), std::string(words(u.reason).en).c_str(),
                    u.version == Version::Old ? "old" : "new");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    bool json = false;
    std::string html_path, bcf_path;
    // Options and models may come in any order, and a repeated --html or --bcf keeps its last file
    // name. Apart from -h, an argument with a single dash is taken as a model path.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--json") {
            json = true;
        } else if (arg == "--html" || arg == "--bcf") {
            // The next argument is taken as the file name whatever it looks like, and ++i below
            // steps over it so that it is not read again as a model.
            if (i + 1 >= argc) return usage(arg + " needs a file name");
            (arg == "--html" ? html_path : bcf_path) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            return kNoChange;
        } else if (arg.starts_with("--")) {
            return usage("unknown option " + arg);
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.size() != 2) return usage("two models are needed, the old version and the new one");

    std::vector<ifc_sidecar::diff::VersionFile> versions;
    for (const auto& path : inputs) {
        auto bytes = read_file(path);
        if (!bytes) {
            std::fprintf(stderr, "ifc-diff: cannot read the model %s\n", path.c_str());
            return kUnreadableModel;
        }
        versions.push_back({base_name(path), std::move(*bytes)});
    }
    // The order on the command line decides the roles: the first model is the old version, the
    // second the new one. Both entries are moved from here and must not be read afterwards.
    auto outcome = ifc_sidecar::diff::compare_files(std::move(versions[0]), std::move(versions[1]));
    if (!outcome.compared) {
        std::fprintf(stderr, "ifc-diff: %s: %s\n", outcome.failed_file.c_str(), outcome.en.c_str());
        return kUnreadableModel;
    }
    const auto& compared = *outcome.compared;
    // With the replace handler, text that is not valid UTF-8 is printed with replacement
    // characters; the library's default handler would throw instead.
    if (json)
        std::cout << ifc_sidecar::diff::to_json(compared).dump(2, ' ', false,
                                                               nlohmann::json::error_handler_t::replace)
                  << "\n";
    else
        print_summary(compared.comparison);
    // Files are written after the comparison has been printed, so a failed write still leaves that
    // output complete and shows only in the message and the status.
    if (!html_path.empty() && !write_file(html_path, ifc_sidecar::diff::to_html(compared))) {
        std::fprintf(stderr, "ifc-diff: cannot write %s\n", html_path.c_str());
        return kUsage;
    }
    if (!bcf_path.empty()) {
        // Building the BCF data is inside the try as well, so an exception from it ends in the
        // same message and status as a failed write.
        try {
            if (!write_file(bcf_path, ifc_sidecar::diff::to_bcf(compared)))
                throw std::runtime_error("cannot write " + bcf_path);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "ifc-diff: %s\n", error.what());
            return kUsage;
        }
    }
    // Unpaired elements alone do not count as a change: the status is then 0, although the summary
    // lists them.
    return compared.comparison.any_change() ? kChanged : kNoChange;
}
