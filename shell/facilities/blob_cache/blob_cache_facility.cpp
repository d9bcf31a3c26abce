/*
 * Bridges the blob cache commands to the store. get and put check their arguments, then the
 * channel, and touch the store only when both are acceptable; clear carries no bytes and so needs
 * neither step. Each path answers the call once.
 */
#include "blob_cache_facility.hpp"

#include "shell/binary_call.hpp"

namespace shell::facilities::blob_cache_commands {

namespace {

// get and put name their entry by key and version; both must be acceptable to the store.
Result<std::pair<std::string, std::string>> entry_args(const nlohmann::json& args) {
    // A missing or non-string member makes the JSON library throw here, while a value of the wrong
    // form comes back as an error.
    auto key = args.at("key").get<std::string>();
    auto version = args.at("version").get<std::string>();
    if (!BlobStore::valid_key(key))
        return make_error(errc::bad_arguments, "'key' must be 1 to 128 characters of a-z, 0-9, '-' and '_'");
    if (!BlobStore::valid_version(version)) return make_error(errc::bad_arguments, "'version' is too long");
    return std::pair{std::move(key), std::move(version)};
}

// Both directions carry bytes as they are; a channel that cannot is refused.
std::shared_ptr<BinaryResponder> binary_channel(FacilityCall& call) {
    auto binary = std::dynamic_pointer_cast<BinaryResponder>(call.responder);
    // The refusal is sent from here, so a caller that gets null must return without answering
    // again.
    if (!binary)
        answer(call, make_error(errc::unsupported, "the blob cache needs a channel that carries bytes"));
    return binary;
}

}  // namespace

void get(BlobCacheFacility& facility, FacilityCall& call) {
    auto entry = entry_args(call.args);
    if (!entry) return answer(call, entry.error());
    auto binary = binary_channel(call);
    if (!binary) return;
    auto kept = facility.store().get(entry->first, entry->second);
    if (!kept) return binary->finish(kept.error());
    // A miss is a success with a null result, kept apart from a store error and from an entry of
    // zero bytes.
    if (!*kept) return binary->finish(nlohmann::json(nullptr));
    binary->finish_bytes(std::move(**kept));
}

void put(BlobCacheFacility& facility, FacilityCall& call) {
    auto entry = entry_args(call.args);
    if (!entry) return answer(call, entry.error());
    auto binary = binary_channel(call);
    if (!binary) return;
    // The payload is taken only once the key, the version and the channel have passed.
    auto kept = facility.store().put(entry->first, entry->second, binary->take_payload());
    binary->finish(kept ? CommandResult(nlohmann::json(nullptr)) : CommandResult(kept.error()));
}

void clear(BlobCacheFacility& facility, FacilityCall& call) {
    auto cleared = facility.store().clear();
    answer(call, cleared ? CommandResult(nlohmann::json(nullptr)) : CommandResult(cleared.error()));
}

}  // namespace shell::facilities::blob_cache_commands
