#pragma once
// Everything the generated context is made of, gathered before any code is written.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/codegen/config.hpp"
#include "shell/codegen/image.hpp"

namespace shell::codegen {

struct EmbeddedAsset {
    std::string key;
    std::filesystem::path stream_file;  // brotli stream pulled into the object file
};

struct ContextModel {
    ContextConfig config;
    std::vector<EmbeddedAsset> assets;       // in walk order
    std::vector<std::string> script_hashes;  // "'sha256-...'", in walk order
    RgbaImage window_icon;
    std::string access_table_json;  // resolved from permission definitions and capabilities
    std::vector<std::pair<std::string, std::string>> bridge_scripts;  // name, source
    std::vector<std::string> facility_names;  // the facilities the application is built with
};

// "app" or "app::detail": C++ identifiers joined by "::".
bool valid_namespace(std::string_view ns);

// The namespace with "::" turned into "_": the stem of file and symbol names.
std::string namespace_stem(std::string_view ns);

}  // namespace shell::codegen
