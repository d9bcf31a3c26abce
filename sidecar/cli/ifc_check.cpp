// ifc-check: checks an IFC model against IDS documents from the command line, for scripts and
// build pipelines. Messages are English; the report's own texts are those of the application.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ids/report.hpp"
#include "ids/session.hpp"

namespace {

constexpr int kAllPassed = 0;
constexpr int kSomeFailed = 1;
constexpr int kInvalidIds = 2;
constexpr int kUnreadableModel = 3;
constexpr int kUsage = 64;
constexpr int kInternal = 70;

constexpr const char* kUsageText =
    "usage: ifc-check MODEL.ifc SPEC.ids [SPEC.ids ...] [--json] [--html FILE] [--bcf FILE]\n"
    "  --json       print the report as JSON on standard output\n"
    "  --html FILE  write the report as a self-contained HTML file\n"
    "  --bcf FILE   write one BCF 2.1 topic per failing specification\n"
    "exit status: 0 all specifications pass, 1 some fail, 2 an IDS document is invalid,\n"
    "             3 the model cannot be read (or does not fit in memory), 64 usage error,\n"
    "             70 internal error\n";

// A file is read straight into a string of its size: a stream buffer and its copy would hold a
// large model twice. Pipes and other files without a size are copied through a stream.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    auto size = in.tellg();
    if (size > 0 && in.seekg(0)) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        if (in.read(bytes.data(), size) && in.peek() == std::char_traits<char>::eof()) return bytes;
    }
    std::ifstream again(path, std::ios::binary);
    if (!again) return std::nullopt;
    std::ostringstream out;
    out << again.rdbuf();
    return out.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

std::string base_name(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int usage(const std::string& message) {
    std::fprintf(stderr, "ifc-check: %s\n%s", message.c_str(), kUsageText);
    return kUsage;
}

int run(int argc, char** argv) {
    std::vector<std::string> inputs;
    bool json = false;
    std::string html_path, bcf_path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--json") {
            json = true;
        } else if (arg == "--html" || arg == "--bcf") {
            if (i + 1 >= argc) return usage(arg + " needs a file name");
            (arg == "--html" ? html_path : bcf_path) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            return kAllPassed;
        } else if (arg.starts_with("--")) {
            return usage("unknown option " + arg);
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.size() < 2) return usage("a model and at least one IDS document are needed");

    auto model_bytes = read_file(inputs[0]);
    if (!model_bytes) {
        std::fprintf(stderr, "ifc-check: cannot read the model %s\n", inputs[0].c_str());
        return kUnreadableModel;
    }
    std::vector<ifc_sidecar::ids::NamedBytes> documents;
    for (std::size_t i = 1; i < inputs.size(); ++i) {
        auto bytes = read_file(inputs[i]);
        if (!bytes) {
            std::fprintf(stderr, "ifc-check: cannot read the IDS document %s\n", inputs[i].c_str());
            return kInvalidIds;
        }
        documents.push_back({base_name(inputs[i]), std::move(*bytes)});
    }

    auto outcome = ifc_sidecar::ids::run_check(base_name(inputs[0]), std::move(*model_bytes), documents);
    using Kind = ifc_sidecar::ids::SessionOutcome::Kind;
    if (outcome.kind != Kind::Checked) {
        for (const auto& problem : outcome.problems)
            std::fprintf(stderr, "ifc-check: %s: %s\n", problem.file.c_str(), problem.en.c_str());
        return outcome.kind == Kind::InvalidIds ? kInvalidIds : kUnreadableModel;
    }
    const auto& report = outcome.report;
    if (json) {
        std::cout << ifc_sidecar::ids::to_json(report).dump(2, ' ', false,
                                                            nlohmann::json::error_handler_t::replace)
                  << "\n";
    } else {
        for (const auto& document : report.documents)
            for (const auto& spec : document.report.specifications)
                std::printf("%s  %s: %zu applicable, %zu passed, %zu failed\n",
                            spec.status == ifc_sidecar::ids::SpecificationStatus::Passed ? "PASS" : "FAIL",
                            spec.name.c_str(), spec.applicable, spec.passed, spec.failed);
    }
    if (!html_path.empty() && !write_file(html_path, ifc_sidecar::ids::to_html(report))) {
        std::fprintf(stderr, "ifc-check: cannot write %s\n", html_path.c_str());
        return kUsage;
    }
    if (!bcf_path.empty()) {
        try {
            if (!write_file(bcf_path, ifc_sidecar::ids::to_bcf(report)))
                throw std::runtime_error("cannot write " + bcf_path);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "ifc-check: %s\n", error.what());
            return kUsage;
        }
    }
    return report.all_passed() ? kAllPassed : kSomeFailed;
}
}  // namespace

int main(int argc, char** argv) {
    // Whatever fails beyond the reader's own faults is still said in words, with a status of its
    // own, rather than by an abort.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("ifc-check: not enough memory to check the model\n", stderr);
        return kUnreadableModel;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ifc-check: internal error: %s\n", error.what());
        return kInternal;
    }
}
