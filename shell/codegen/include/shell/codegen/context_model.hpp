#pragma once
// Everything the generated context is made of, gathered before any code is written.
#include <filesystem>
#include <string>
#include <string_view>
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
    // Parts still to come (the resolved permission table, the bridge scripts) join here as
    // fields of their own, each rendered by its own writer in context_emit.cpp; gathering
    // them belongs in generator.cpp next to the asset and icon steps.
};

// "app" or "app::detail": C++ identifiers joined by "::".
bool valid_namespace(std::string_view ns);

// The namespace with "::" turned into "_": the stem of file and symbol names.
std::string namespace_stem(std::string_view ns);

}  // namespace shell::codegen
