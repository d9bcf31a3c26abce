/*
 * Answers a page's calls from the shared store of granted files: one command empties the hand-over
 * list, the other resolves a token and sends the file's bytes.
 */
#include "granted_files_facility.hpp"

#include "shell/binary_call.hpp"

namespace shell::facilities::granted_files_commands {

void pending(GrantedFilesFacility& facility, FacilityCall& call) {
    auto files = nlohmann::json::array();
    // Taking clears the list, so a second call with no grant in between answers an empty array.
    for (auto& file : facility.files().take_handed_over())
        files.push_back({{"token", std::move(file.token)}, {"name", std::move(file.name)}});
    answer(call, files);
}

void read(GrantedFilesFacility& facility, FacilityCall& call) {
    // An unknown token and a file never granted look the same: the page learns nothing else.
    auto path = facility.files().path_of(call.args.at("token").get<std::string>());
    if (!path) return answer(call, make_error("not_granted", "no file was granted under this token"));
    // The responder is tested before the file is read, so a channel that cannot carry bytes costs
    // no file access.
    auto binary = std::dynamic_pointer_cast<BinaryResponder>(call.responder);
    if (!binary)
        return answer(call,
                      make_error(errc::unsupported, "reading a file needs a channel that carries bytes"));
    auto bytes = read_granted_file(*path, kMaxBinaryCallBytes);
    if (!bytes) return binary->finish(bytes.error());
    binary->finish_bytes(std::move(*bytes));
}

}  // namespace shell::facilities::granted_files_commands
