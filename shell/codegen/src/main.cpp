// shell-context-gen: turns an application's configuration document and frontend directory into
// C++ sources for its context. Run by the build (see ShellContext.cmake), not by hand.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string_view>
#include <thread>

#include "shell/codegen/generator.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: shell-context-gen --config FILE --namespace NS --out-dir DIR\n"
    "                         [--overlay /prefix=DIR]... [--stamp FILE] [--jobs N]\n"
    "                         [--permissions FILE]... [--capability FILE]... [--bridge-script "
    "NAME=FILE]...\n"
    "                         [--facility TABLE[=BEHAVIOUR]]...\n";

// Returns the exit status as well as printing, so that main can report and leave in one statement.
int fail(std::string_view message) {
    std::cerr << "shell-context-gen: error: " << message << "\n";
    return 1;
}

}  // namespace

// Reads the options, generates the sources, then writes the stamp. A failure at any step returns 1
// before the later steps run, so a failed generation leaves an earlier stamp untouched and its
// time unchanged.
int main(int argc, char** argv) {
    using namespace shell::codegen;
    GeneratorOptions options;
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 job here; 8
    // cores give 2. An explicit --jobs replaces this default and is not held to 2.
    options.jobs = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
    std::filesystem::path stamp;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Help is handled before the check for a value, because it is the one option that takes
        // none.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc) return fail(std::string(arg) + " needs a value\n" + std::string(kUsage));
        // Moves past the value too, so the loop's own step lands on the next option name.
        const std::string_view value = argv[++i];
        if (arg == "--config") {
            options.config = value;
        } else if (arg == "--namespace") {
            options.ns = value;
        } else if (arg == "--out-dir") {
            options.out_dir = value;
        } else if (arg == "--stamp") {
            stamp = value;
        } else if (arg == "--jobs") {
            // atoi gives 0 for text that does not start with a number, so "abc" is refused by the
            // same test as "0".
            const int jobs = std::atoi(std::string(value).c_str());
            if (jobs < 1) return fail("--jobs needs a positive number");
            options.jobs = static_cast<unsigned>(jobs);
        } else if (arg == "--permissions") {
            options.permission_files.emplace_back(value);
        } else if (arg == "--capability") {
            options.capability_files.emplace_back(value);
        } else if (arg == "--bridge-script") {
            const auto eq = value.find('=');
            // Splits at the first '=', so the file part may hold more of them. An empty name is
            // refused.
            if (eq == std::string_view::npos || eq == 0) return fail("--bridge-script takes NAME=FILE");
            options.bridge_scripts.emplace_back(std::string(value.substr(0, eq)),
                                                std::string(value.substr(eq + 1)));
        } else if (arg == "--facility") {
            // TABLE or TABLE=BEHAVIOUR
            const auto eq = value.find('=');
            // Without an '=', eq is npos and substr(0, npos) takes the whole value as the table,
            // leaving the behaviour empty.
            options.facility_tables.emplace_back(
                std::string(value.substr(0, eq)),
                eq == std::string_view::npos ? std::string() : std::string(value.substr(eq + 1)));
        } else if (arg == "--overlay") {
            auto overlay = parse_overlay(value);
            if (!overlay) return fail(overlay.error().message);
            options.overlays.push_back(std::move(*overlay));
        } else {
            return fail("unknown option " + std::string(arg) + "\n" + std::string(kUsage));
        }
    }
    // Checked after the loop, since options may come in any order. An option given with an empty
    // value counts as missing here.
    if (options.config.empty() || options.ns.empty() || options.out_dir.empty())
        return fail("--config, --namespace and --out-dir are required\n" + std::string(kUsage));

    const auto started = std::chrono::steady_clock::now();
    const auto report = generate_context(options);
    if (!report) return fail(report.error().message);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Every asset not compressed in this run counts as reused: 40 assets with 25 compressed print
    // 15 reused.
    std::printf("shell-context-gen: %zu assets (%zu compressed, %zu reused), %ju -> %ju bytes in %.1f s\n",
                report->assets, report->compressed, report->assets - report->compressed, report->source_bytes,
                report->stream_bytes, seconds);

    if (!stamp.empty()) {
        // Rewritten on every success: the build compares its time against the inputs'.
        std::ofstream out(stamp, std::ios::trunc);
        out << report->source.string() << "\n";
        if (!out) return fail("cannot write " + stamp.string());
    }
    return 0;
}
