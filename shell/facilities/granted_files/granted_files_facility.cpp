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
    auto binary = std::dynamic_pointer_cast<BinaryResponder>(call.responder);
    if (!binary)
        return answer(call,
                      make_error(errc::unsupported, "reading a file needs a channel that carries bytes"));
    // An unknown token, a revoked one and a file never granted look the same: the page learns
    // nothing else. Redeeming takes the token at once, so two reads of it cannot both succeed.
    auto path = facility.files().redeem(call.args.at("token").get<std::string>());
    if (!path) return answer(call, make_error("not_granted", "no file was granted under this token"));
    auto bytes = read_granted_file(*path, kMaxBinaryCallBytes);
    if (!bytes) return binary->finish(bytes.error());
    binary->finish_bytes(std::move(*bytes));
}

}  // namespace shell::facilities::granted_files_commands
