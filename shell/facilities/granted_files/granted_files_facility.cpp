#include "granted_files_facility.hpp"

#include "shell/binary_call.hpp"

namespace shell::facilities {

void GrantedFilesFacility::invoke(FacilityCall& call) {
    if (call.command == "pending") {
        auto files = nlohmann::json::array();
        for (auto& file : files_->take_handed_over())
            files.push_back({{"token", std::move(file.token)}, {"name", std::move(file.name)}});
        return answer(call, files);
    }
    if (call.command == "read") {
        auto token = call.args.find("token");
        if (token == call.args.end() || !token->is_string())
            return answer(call, make_error("bad_arguments", "'token' must be a string"));
        // An unknown token and a file never granted look the same: the page learns nothing else.
        auto path = files_->path_of(token->get<std::string>());
        if (!path) return answer(call, make_error("not_granted", "no file was granted under this token"));
        auto binary = std::dynamic_pointer_cast<BinaryResponder>(call.responder);
        if (!binary)
            return answer(call,
                          make_error("unsupported", "reading a file needs a channel that carries bytes"));
        io_.spawn([path = std::move(*path), binary] {
            auto bytes = read_granted_file(path, kMaxBinaryCallBytes);
            if (!bytes) return binary->finish(bytes.error());
            binary->finish_bytes(std::move(*bytes));
        });
        return;
    }
    Facility::invoke(call);
}

}  // namespace shell::facilities
