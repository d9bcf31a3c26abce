/*
 * Turns the text of a JSON configuration document into a ContextConfig. read_config loads the file
 * and hands its text, with the absolute parent directory, to parse_config, which parses the JSON
 * and lets read_document pull out the members through a Reader. In that step a bad member is
 * signalled by throwing ConfigError, and parse_config converts the exception into an error Result.
 * The first problem found ends the read, so an error describes one member only.
 */
#include "shell/codegen/config.hpp"

#include <nlohmann/json.hpp>

#include "shell/codegen/file_io.hpp"

namespace shell::codegen {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Stays inside this file: parse_config catches it and adds the "config" category, so only the text
// travels here.
struct ConfigError {
    std::string message;
};

// Every accessor names the offending member by its JSON pointer, so a build log says exactly
// which line of the document to fix.
class Reader {
public:
    explicit Reader(const json& root) : root_(root) {}

    // Gives null when any step of the path is absent: without a "package" member,
    // "/package/shortName" is simply not found. The pointer refers into the document and lives no
    // longer than it.
    const json* find(const json::json_pointer& at) const {
        return root_.contains(at) ? &root_.at(at) : nullptr;
    }

    // An explicit null counts as present here and fails as "must be a string". An empty string is
    // accepted.
    std::string required_string(const char* at) const {
        const json* v = find(json::json_pointer(at));
        if (v == nullptr) throw ConfigError{std::string(at) + " is required"};
        return as_string(*v, at);
    }

    // Absent, null and "" all come back as an empty string, so the caller cannot tell them apart.
    std::string optional_string(const char* at) const {
        const json* v = find(json::json_pointer(at));
        return v == nullptr || v->is_null() ? std::string() : as_string(*v, at);
    }

    bool optional_bool(const char* at, bool fallback) const {
        const json* v = find(json::json_pointer(at));
        if (v == nullptr || v->is_null()) return fallback;
        if (!v->is_boolean()) throw ConfigError{std::string(at) + " must be true or false"};
        return v->get<bool>();
    }

    // One item that is not a string rejects the whole list, and the message names the array rather
    // than the item's index.
    std::vector<std::string> optional_strings(const char* at) const {
        const json* v = find(json::json_pointer(at));
        if (v == nullptr || v->is_null()) return {};
        if (!v->is_array()) throw ConfigError{std::string(at) + " must be an array of strings"};
        std::vector<std::string> out;
        for (const auto& item : *v) out.push_back(as_string(item, at));
        return out;
    }

    const json* optional_object(const char* at) const {
        const json* v = find(json::json_pointer(at));
        if (v == nullptr || v->is_null()) return nullptr;
        if (!v->is_object()) throw ConfigError{std::string(at) + " must be an object"};
        return v;
    }

private:
    static std::string as_string(const json& v, const char* at) {
        if (!v.is_string()) throw ConfigError{std::string(at) + " must be a string"};
        return v.get<std::string>();
    }

    // Held by reference, so the document must outlive the Reader.
    const json& root_;
};

ContextConfig read_document(const json& root, const fs::path& base_dir) {
    if (!root.is_object()) throw ConfigError{"the document must be a JSON object"};
    const Reader r(root);
    ContextConfig c;
    // Has to be set before resolve is called below, because resolve joins onto this member.
    c.base_dir = base_dir;
    c.product_name = r.required_string("/productName");
    c.version = r.required_string("/version");
    auto semver = SemVer::parse(c.version);
    if (!semver) throw ConfigError{"/version \"" + c.version + "\" is not a semantic version (e.g. 1.2.3)"};
    c.semver = std::move(*semver);
    c.identifier = r.required_string("/identifier");

    c.package.short_name = r.optional_string("/package/shortName");
    c.package.authors = r.optional_strings("/package/authors");
    c.package.description = r.optional_string("/package/description");

    const std::string frontend = r.required_string("/build/frontendDir");
    c.frontend_dir = c.resolve(frontend);

    c.global_bridge = r.optional_bool("/app/globalBridge", false);
    c.content_security_policy = r.optional_string("/app/security/contentSecurityPolicy");
    c.isolation_frame = r.optional_bool("/app/security/isolationFrame", false);
    c.script_hashing = r.optional_bool("/app/security/scriptHashing", true);

    c.bundle_icons = r.optional_strings("/bundle/icons");
    c.external_binaries = r.optional_strings("/bundle/externalBinaries");

    // Each section is kept as compact JSON text without being interpreted. The default json object
    // is sorted by key, so the facilities come out in name order, not document order.
    if (const json* facilities = r.optional_object("/facilities")) {
        for (const auto& [name, section] : facilities->items())
            c.facilities.push_back({name, section.dump(-1, ' ', false, json::error_handler_t::strict)});
    }
    return c;
}

}  // namespace

// Works on the path text alone, so the target need not exist. With base_dir "/w/conf", "../dist"
// becomes "/w/dist", while an absolute argument replaces base_dir altogether.
fs::path ContextConfig::resolve(std::string_view relative) const {
    return (base_dir / fs::path(relative)).lexically_normal();
}

Result<ContextConfig> parse_config(std::string_view json_text, const fs::path& base_dir) {
    json root;
    try {
        root = json::parse(json_text);
    } catch (const json::parse_error& e) {
        return make_error("config", std::string("malformed JSON: ") + e.what());
    }
    try {
        return read_document(root, base_dir);
    } catch (const ConfigError& e) {
        return make_error("config", e.message);
    }
}

Result<ContextConfig> read_config(const fs::path& document) {
    const auto text = read_file(document);
    if (!text) return make_error("config", "cannot read the configuration " + document.string());
    // Made absolute first because a bare "app.json" has an empty parent path, which would leave
    // base_dir empty and tie later lookups to the working directory.
    const fs::path absolute = fs::absolute(document).lexically_normal();
    auto config = parse_config(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                               absolute.parent_path());
    // Rebuilt so that the message starts with the document's path, which parse_config does not
    // know.
    if (!config) return make_error("config", absolute.string() + ": " + config.error().message);
    config->document = absolute;
    return config;
}

}  // namespace shell::codegen
