// ifc-check: checks an IFC model against IDS documents from the command line, for scripts and
// build pipelines. Messages are English; the report's own texts are those of the application.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_files.hpp"
#include "ids/audit/catalogue.hpp"
#include "ids/document.hpp"
#include "ids/report.hpp"
#include "ids/session.hpp"

namespace {

using ifc_sidecar::cli::base_name;
using ifc_sidecar::cli::read_file;
using ifc_sidecar::cli::write_file;

constexpr int kAllPassed = 0;
constexpr int kSomeFailed = 1;
constexpr int kInvalidIds = 2;
constexpr int kUnreadableModel = 3;
constexpr int kUsage = 64;
constexpr int kInternal = 70;

constexpr const char* kUsageText =
    "usage: ifc-check MODEL.ifc SPEC.ids [SPEC.ids ...] [--json] [--html FILE] [--bcf FILE] [--any-version]\n"
    "       ifc-check --audit SPEC.ids [SPEC.ids ...]\n"
    "  --json       print the report as JSON on standard output\n"
    "  --html FILE  write the report as a self-contained HTML file\n"
    "  --bcf FILE   write one BCF 2.1 topic per failing, invalid or not applicable specification\n"
    "  --audit      audit IDS documents alone and print each problem with its line\n"
    "  --any-version  check specifications written for other IFC versions than the model's too,\n"
    "               rather than reporting them not applicable\n"
    "exit status: 0 all specifications pass (or no problem found), 1 some fail,\n"
    "             2 an IDS document or specification is invalid (the others are still checked),\n"
    "             3 the model cannot be read (or does not fit in memory), 64 usage error,\n"
    "             70 internal error\n";

// Hands back the status so that a caller can print the message and leave in one return statement.
int usage(const std::string& message) {
    std::fprintf(stderr, "ifc-check: %s\n%s", message.c_str(), kUsageText);
    return kUsage;
}

// Writes one line such as "walls.ids:12: text [code]"; a line number of 0 or less is left out
// together with its colon.
void print_problem(std::FILE* out, const std::string& file, const ifc_sidecar::ids::audit::Problem& problem) {
    using namespace ifc_sidecar::ids::audit;
    // The line leads, as compilers write it; the place after it says which specification and facet.
    std::string text =
        file + ":" + (problem.place.line > 0 ? std::to_string(problem.place.line) + ":" : "") + " ";
    // The line is cleared in a copy because the number already stands at the front of the text.
    Problem unplaced = problem;
    unplaced.place.line = 0;
    text += full_text(unplaced, Language::English) + " [" + std::string(code_id(problem.code)) + "]";
    std::fprintf(out, "%s\n", text.c_str());
}

// Audits documents alone: each problem on a line of its own, "file:line: where: what (how to mend it)".
int audit_only(const std::vector<std::string>& paths) {
    // Set by an unreadable document as well as by a reported problem. Neither stops the loop, so
    // every path given is audited before the status is chosen.
    bool any = false;
    for (const auto& path : paths) {
        auto bytes = read_file(path);
        if (!bytes) {
            std::fprintf(stderr, "ifc-check: cannot read the IDS document %s\n", path.c_str());
            any = true;
            continue;
        }
        auto read = ifc_sidecar::ids::read_ids(*bytes);
        for (const auto& problem : read.problems) print_problem(stdout, base_name(path), problem);
        // Without a parsed document there is nothing to count; the summary below then says so
        // instead of printing figures.
        std::size_t specifications = read.document ? read.document->specifications.size() : 0;
        std::size_t invalid = 0;
        for (bool bad : read.invalid_specifications()) invalid += bad ? 1 : 0;
        if (!read.document)
            std::printf("%s: unreadable as a whole\n", base_name(path).c_str());
        else
            std::printf("%s: %zu %s; %zu of %zu specifications invalid\n", base_name(path).c_str(),
                        read.problems.size(), read.problems.size() == 1 ? "problem" : "problems", invalid,
                        specifications);
        // Any problem counts, even when no specification was marked invalid, so a summary of "0 of
        // 3 specifications invalid" can still end with status 2.
        any = any || !read.problems.empty();
    }
    return any ? kInvalidIds : kAllPassed;
}

// Prints the outcome of one specification on standard output, for people; with --json the report
// takes its place.
void print_result(const ifc_sidecar::ids::SpecificationResult& spec) {
    using Status = ifc_sidecar::ids::SpecificationStatus;
    switch (spec.status) {
        case Status::Passed:
        case Status::Failed:
            std::printf("%s  %s: %zu applicable, %zu passed, %zu failed\n",
                        spec.status == Status::Passed ? "PASS" : "FAIL", spec.name.c_str(), spec.applicable,
                        spec.passed, spec.failed);
            break;
        case Status::NotApplicable: {
            std::string versions;
            // The separator goes in front of every version but the first, which leaves no trailing
            // space.
            for (const auto& v : spec.ifc_versions) versions += (versions.empty() ? "" : " ") + v;
            std::printf("N/A   %s: written for %s\n", spec.name.c_str(), versions.c_str());
            break;
        }
        case Status::Invalid:
            // Only the number of problems appears here, because run has already written each one
            // to standard error.
            std::printf("INVALID  %s: %zu problems, not checked\n", spec.name.c_str(), spec.problems.size());
            break;
    }
}

// Works in stages: parse the arguments, read the files, run the check, print problems and results,
// write the requested files, choose the status. Arguments are settled before any file is opened,
// so a usage error leaves nothing half done.
int run(int argc, char** argv) {
    // File names in the order given, wherever options stand between them. For a check the first is
    // the model and the rest are IDS documents; with --audit all of them are IDS documents.
    std::vector<std::string> inputs;
    bool json = false, audit = false;
    ifc_sidecar::ids::CheckOptions options;
    std::string html_path, bcf_path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--json") {
            json = true;
        } else if (arg == "--audit") {
            audit = true;
        } else if (arg == "--any-version") {
            options.any_version = true;
        } else if (arg == "--html" || arg == "--bcf") {
            // The next argument is taken as the file name whatever it looks like, and the
            // increment keeps the loop from reading it again. If the option is repeated, the last
            // name wins.
            if (i + 1 >= argc) return usage(arg + " needs a file name");
            (arg == "--html" ? html_path : bcf_path) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            // Help that was asked for goes to standard output with status 0, unlike the same text
            // after an error. It ends the run at once, so later arguments are not looked at.
            std::fputs(kUsageText, stdout);
            return kAllPassed;
        } else if (arg.starts_with("--")) {
            // Only two leading dashes mark an unknown option; an argument such as "-x" is taken as
            // a file name.
            return usage("unknown option " + arg);
        } else {
            inputs.push_back(arg);
        }
    }
    // Decided after the loop, so that --audit works at any position and conflicts with report
    // options are seen in either order.
    if (audit) {
        if (inputs.empty()) return usage("--audit needs at least one IDS document");
        if (json || !html_path.empty() || !bcf_path.empty()) return usage("--audit writes no report");
        return audit_only(inputs);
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
        // One unreadable document ends the run before anything is checked, whereas audit_only goes
        // on to the next.
        if (!bytes) {
            std::fprintf(stderr, "ifc-check: cannot read the IDS document %s\n", inputs[i].c_str());
            return kInvalidIds;
        }
        documents.push_back({base_name(inputs[i]), std::move(*bytes)});
    }

    // The model's bytes are moved in, so model_bytes must not be used after this call.
    auto outcome =
        ifc_sidecar::ids::run_check(base_name(inputs[0]), std::move(*model_bytes), documents, {}, options);
    using Kind = ifc_sidecar::ids::SessionOutcome::Kind;
    // Without a completed check there is no report to print, so only the problems are shown. Any
    // kind other than InvalidIds ends as an unreadable model, status 3.
    if (outcome.kind != Kind::Checked) {
        for (const auto& problem : outcome.problems)
            std::fprintf(stderr, "ifc-check: %s: %s\n", problem.file.c_str(), problem.en.c_str());
        return outcome.kind == Kind::InvalidIds ? kInvalidIds : kUnreadableModel;
    }
    const auto& report = outcome.report;
    // Invalid specifications were left out of the check; what is wrong with them goes to standard
    // error, so that the JSON on standard output stays whole.
    for (const auto& document : report.documents) {
        // Problems of the document as a whole come first, then those tied to its specifications.
        for (const auto& problem : document.report.problems) print_problem(stderr, document.file, problem);
        for (const auto& spec : document.report.specifications)
            for (const auto& problem : spec.problems) print_problem(stderr, document.file, problem);
    }
    if (json) {
        // Indents by two spaces and keeps non-ASCII text as it is. The replace handler puts U+FFFD
        // where a string is not valid UTF-8; the default handler would throw, and main would end
        // with status 70.
        std::cout << ifc_sidecar::ids::to_json(report).dump(2, ' ', false,
                                                            nlohmann::json::error_handler_t::replace)
                  << "\n";
    } else {
        for (const auto& document : report.documents)
            for (const auto& spec : document.report.specifications) print_result(spec);
    }
    // The results are already on standard output by now, so a failed write changes the exit status
    // but not what was printed. It also ends the run before the BCF file is tried.
    if (!html_path.empty() && !write_file(html_path, ifc_sidecar::ids::to_html(report))) {
        std::fprintf(stderr, "ifc-check: cannot write %s\n", html_path.c_str());
        return kUsage;
    }
    if (!bcf_path.empty()) {
        // Gives a failed write and an exception thrown while the BCF is built the same message
        // form and status 64. Left to main, they would be reported as internal errors.
        try {
            if (!write_file(bcf_path, ifc_sidecar::ids::to_bcf(report)))
                throw std::runtime_error("cannot write " + bcf_path);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "ifc-check: %s\n", error.what());
            return kUsage;
        }
    }
    // Invalid outranks failed: with one specification invalid and another failing, the status is
    // 2, not 1.
    if (report.any_invalid()) return kInvalidIds;
    return report.all_passed() ? kAllPassed : kSomeFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever fails beyond the reader's own faults is still said in words, with a status of its
    // own, rather than by an abort.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // This handler must stay ahead of the next, since std::bad_alloc is itself a
        // std::exception. Status 3 matches the usage text, which counts a model that does not fit
        // in memory as unreadable.
        std::fputs("ifc-check: not enough memory to check the model\n", stderr);
        return kUnreadableModel;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ifc-check: internal error: %s\n", error.what());
        return kInternal;
    }
}
