#include "blob_cache_facility.hpp"

#include "shell/binary_call.hpp"

namespace shell::facilities {

namespace {

Result<std::string> string_arg(const nlohmann::json& args, const char* name) {
    auto it = args.find(name);
    if (it == args.end() || !it->is_string())
        return make_error("bad_arguments", std::string("'") + name + "' must be a string");
    return it->get<std::string>();
}

// get and put name their entry by key and version; both must be acceptable to the store.
Result<std::pair<std::string, std::string>> entry_args(const nlohmann::json& args) {
    auto key = string_arg(args, "key");
    if (!key) return key.error();
    auto version = string_arg(args, "version");
    if (!version) return version.error();
    if (!BlobStore::valid_key(*key))
        return make_error("bad_arguments", "'key' must be 1 to 128 characters of a-z, 0-9, '-' and '_'");
    if (!BlobStore::valid_version(*version)) return make_error("bad_arguments", "'version' is too long");
    return std::pair{std::move(*key), std::move(*version)};
}

}  // namespace

void BlobCacheFacility::invoke(FacilityCall& call) {
    if (call.command == "clear") {
        io_.spawn([store = store_, responder = call.responder] {
            auto cleared = store->clear();
            responder->finish(cleared ? CommandResult(nlohmann::json(nullptr))
                                      : CommandResult(cleared.error()));
        });
        return;
    }
    if (call.command == "get" || call.command == "put") {
        auto entry = entry_args(call.args);
        if (!entry) return answer(call, entry.error());
        // Both directions carry bytes as they are; a channel that cannot is refused.
        auto binary = std::dynamic_pointer_cast<BinaryResponder>(call.responder);
        if (!binary)
            return answer(call,
                          make_error("unsupported", "the blob cache needs a channel that carries bytes"));
        if (call.command == "get") {
            io_.spawn([store = store_, entry = std::move(*entry), binary] {
                auto kept = store->get(entry.first, entry.second);
                if (!kept) return binary->finish(kept.error());
                if (!*kept) return binary->finish(nlohmann::json(nullptr));
                binary->finish_bytes(std::move(**kept));
            });
        } else {
            io_.spawn([store = store_, entry = std::move(*entry), bytes = binary->take_payload(), binary] {
                auto kept = store->put(entry.first, entry.second, bytes);
                binary->finish(kept ? CommandResult(nlohmann::json(nullptr)) : CommandResult(kept.error()));
            });
        }
        return;
    }
    Facility::invoke(call);
}

}  // namespace shell::facilities
