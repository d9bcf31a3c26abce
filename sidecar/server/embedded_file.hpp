#pragma once
// A file compiled into the engine at build time by cmake/embed_files.cmake.
#include <string_view>

namespace ifc_sidecar {

struct EmbeddedFile {
    std::string_view name;   // the file's name, without its folder
    std::string_view bytes;  // ends just before a terminating NUL byte
};

}  // namespace ifc_sidecar
