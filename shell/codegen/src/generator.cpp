/*
 * Runs the whole generation, from the configuration document to a C++ header and source file.
 * generate_context reads the configuration, has build_context_model gather assets, icon and script
 * hashes, then adds the access table and the bridge scripts before emitting the code. Each step
 * returns a Result and the first error ends the run. The header and source are written last, so an
 * error in an earlier step leaves the previous pair as it was.
 */
#include "shell/codegen/generator.hpp"

#include <algorithm>

#include "shell/codegen/command_table.hpp"
#include "shell/codegen/context_emit.hpp"
#include "shell/codegen/file_io.hpp"
#include "shell/codegen/script_hash.hpp"

namespace shell::codegen {
namespace fs = std::filesystem;

namespace {

// Width and height in pixels. The error text in load_window_icon spells the size out as 32x32, so
// the two must be changed together.
constexpr std::uint32_t kWindowIconSize = 32;

// Covers each listed icon, whereas load_window_icon opens just the first .ico.
Result<void> check_bundle_icons(const ContextConfig& config) {
    for (const auto& icon : config.bundle_icons) {
        std::error_code ec;
        if (!fs::is_regular_file(config.resolve(icon), ec))
            return make_error("icon", "the bundle icon " + icon + " (" + config.resolve(icon).string() +
                                          ") does not exist");
    }
    return {};
}

// Hashes follow the order of files, which arrive sorted from walk_frontend, so the same input
// gives the same sequence.
Result<std::vector<std::string>> hash_scripts(const std::vector<FrontendFile>& files) {
    std::vector<std::string> hashes;
    for (const auto& f : files) {
        if (!is_script_key(f.key)) continue;
        auto text = read_file(f.source);
        if (!text) return text.error();
        hashes.push_back(script_hash_source(*text));
    }
    return hashes;
}

// The facility's name and generated bridge script (empty when it has no bridge member).
Result<std::pair<std::string, std::string>> facility_bridge_script(const fs::path& file,
                                                                   const fs::path& behaviour_file) {
    auto bytes = read_file(file);
    if (!bytes) return bytes.error();
    // The final false turns parse exceptions off: malformed text yields a discarded value, which
    // the next line tests.
    auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (json.is_discarded()) return make_error("command_table", file.string() + " is not valid JSON");
    auto table = parse_command_table(json);
    if (!table) return make_error("command_table", file.string() + ": " + table.error().message);
    // The name is still returned because the caller records each facility, with or without a
    // script. The behaviour file is not read in this case.
    if (table->bridge_member.empty()) return std::pair<std::string, std::string>{table->name, {}};
    std::string behaviour;
    if (!behaviour_file.empty()) {
        auto text = read_file(behaviour_file);
        if (!text) return text.error();
        behaviour.assign(text->begin(), text->end());
    }
    return std::pair{table->name, emit_bridge_script(*table, behaviour)};
}

}  // namespace

// Takes the first .ico in list order and looks at its first image alone. A file that holds a 32x32
// image further in is rejected, not searched.
Result<RgbaImage> load_window_icon(const ContextConfig& config) {
    const auto ico = std::find_if(config.bundle_icons.begin(), config.bundle_icons.end(),
                                  [](const std::string& icon) { return icon.ends_with(".ico"); });
    if (ico == config.bundle_icons.end())
        return make_error("icon", "/bundle/icons lists no .ico file to take the default window icon from");
    const fs::path path = config.resolve(*ico);
    const auto bytes = read_file(path);
    if (!bytes) return make_error("icon", "the icon " + path.string() + " cannot be read");
    auto image = decode_ico_first_image(*bytes);
    if (!image) return make_error("icon", path.string() + ": " + image.error().message);
    if (image->width != kWindowIconSize || image->height != kWindowIconSize)
        return make_error("icon", path.string() + ": the first image is " + std::to_string(image->width) +
                                      "x" + std::to_string(image->height) +
                                      ", the window icon must be 32x32");
    return image;
}

// The source, stream and compressed figures are added to what report already holds, while the
// asset count is overwritten. The report is not touched until the last step that can fail has
// passed.
Result<ContextModel> build_context_model(ContextConfig config, std::span<const Overlay> overlays,
                                         const fs::path& stream_dir, const CompressionPolicy& compression,
                                         unsigned jobs, GeneratorReport& report) {
    auto files = walk_frontend(config.frontend_dir, overlays);
    if (!files) return files.error();
    if (std::none_of(files->begin(), files->end(),
                     [](const FrontendFile& f) { return f.key == "/index.html"; }))
        return make_error("walk", "the frontend " + config.frontend_dir.string() + " has no index.html");

    // The cheap checks go first: a missing icon should not wait for minutes of compression.
    if (auto r = check_bundle_icons(config); !r) return r.error();
    auto icon = load_window_icon(config);
    if (!icon) return icon.error();

    // config is moved from here, so the code below must read model.config.
    ContextModel model{std::move(config), {}, {}, std::move(*icon), {}, {}, {}};
    // With hashing switched off, script_hashes stays empty.
    if (model.config.script_hashing) {
        auto hashes = hash_scripts(*files);
        if (!hashes) return hashes.error();
        model.script_hashes = std::move(*hashes);
    }

    auto streams = store_streams(*files, stream_dir, compression, jobs);
    if (!streams) return streams.error();
    for (const auto& s : *streams) {
        model.assets.push_back({s.key, s.stream_file});
        report.source_bytes += s.source_size;
        report.stream_bytes += s.stream_size;
        // Reused streams still count towards the byte totals, but not as compressed.
        if (!s.reused) ++report.compressed;
    }
    report.assets = model.assets.size();
    return model;
}

Result<GeneratorReport> generate_context(const GeneratorOptions& options) {
    if (!valid_namespace(options.ns))
        return make_error("usage", "\"" + options.ns + "\" is not a C++ namespace name");
    auto config = read_config(options.config);
    if (!config) return config.error();

    // Made absolute so that the stream directory and the reported paths do not depend on the
    // working directory.
    const fs::path out_dir = fs::absolute(options.out_dir).lexically_normal();
    const std::string stem = namespace_stem(options.ns);
    GeneratorReport report;
    // The stem gives each namespace its own asset directory: "app::gen" stores its streams in
    // "app_gen_assets".
    auto model = build_context_model(std::move(*config), options.overlays, out_dir / (stem + "_assets"),
                                     options.compression, options.jobs, report);
    if (!model) return model.error();

    // A copy, because options is const. Facility tables also serve as permission files and are
    // placed after the ones listed explicitly.
    auto permission_files = options.permission_files;
    for (const auto& [table, behaviour] : options.facility_tables) permission_files.push_back(table);
    auto access = resolve_access_table(permission_files, options.capability_files);
    if (!access) return access.error();
    model->access_table_json = std::move(*access);
    // Scripts given explicitly come first in bridge_scripts, and those generated from facility
    // tables follow in option order.
    for (const auto& [name, file] : options.bridge_scripts) {
        auto bytes = read_file(file);
        if (!bytes) return bytes.error();
        model->bridge_scripts.emplace_back(name, std::string(bytes->begin(), bytes->end()));
    }
    for (const auto& [file, behaviour_file] : options.facility_tables) {
        auto script = facility_bridge_script(file, behaviour_file);
        if (!script) return script.error();
        // The name has to be copied before the next line, which moves the whole pair away. A
        // facility with an empty script is listed by name only.
        model->facility_names.push_back(script->first);
        if (!script->second.empty()) model->bridge_scripts.push_back(std::move(*script));
    }

    const GeneratedSources sources = emit_context(*model, options.ns);
    report.header = out_dir / sources.header_name;
    report.source = out_dir / sources.source_name;
    // Unchanged files are not rewritten, so their timestamps stay and dependent builds need not
    // run again. If the second write fails, the new header is already in place.
    if (auto r = write_file_if_changed(report.header, sources.header); !r) return r.error();
    if (auto r = write_file_if_changed(report.source, sources.source); !r) return r.error();
    return report;
}

}  // namespace shell::codegen
