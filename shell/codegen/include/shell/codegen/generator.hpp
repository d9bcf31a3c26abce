#pragma once
// The build step as a whole: configuration and frontend in, context sources out.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "shell/codegen/asset_streams.hpp"
#include "shell/codegen/context_model.hpp"
#include "shell/codegen/frontend_walk.hpp"
#include "shell/result.hpp"

namespace shell::codegen {

struct GeneratorOptions {
    std::filesystem::path config;
    std::string ns;
    std::filesystem::path out_dir;
    std::vector<Overlay> overlays;
    CompressionPolicy compression;
    unsigned jobs = 2;
    std::vector<std::filesystem::path> permission_files;  // the shell's and its facilities' definitions
    std::vector<std::filesystem::path> capability_files;  // what the application grants
    std::vector<std::pair<std::string, std::filesystem::path>> bridge_scripts;  // name, file
    // Facilities' command tables, each with its hand-written bridge behaviour (may be empty): the
    // table is also the facility's permission definitions, and its bridge script is made from it.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> facility_tables;
};

// Resolves the capabilities against the definitions into the access table's JSON text.
Result<std::string> resolve_access_table(const std::vector<std::filesystem::path>& permission_files,
                                         const std::vector<std::filesystem::path>& capability_files);

struct GeneratorReport {
    std::filesystem::path header;
    std::filesystem::path source;
    std::size_t assets = 0;
    std::size_t compressed = 0;  // the rest were reused from an earlier run
    std::uintmax_t source_bytes = 0;
    std::uintmax_t stream_bytes = 0;
};

// The window icon: the first image of the bundle's ".ico" entry, which must be 32x32.
Result<RgbaImage> load_window_icon(const ContextConfig& config);

// Walks, checks, hashes and compresses; `stream_dir` receives the stream files.
Result<ContextModel> build_context_model(ContextConfig config, std::span<const Overlay> overlays,
                                         const std::filesystem::path& stream_dir,
                                         const CompressionPolicy& compression, unsigned jobs,
                                         GeneratorReport& report);

// Writes "<stem>_context.hpp", "<stem>_context.cpp" and "<stem>_assets/" into out_dir, leaving
// files whose content did not change untouched.
Result<GeneratorReport> generate_context(const GeneratorOptions& options);

}  // namespace shell::codegen
