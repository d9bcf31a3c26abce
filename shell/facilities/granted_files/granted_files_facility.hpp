#pragma once
// Pages read the files the user handed to the application, by token: "pending" takes the files
// handed over since it was last asked ([{token, name}]), "read" answers a token's bytes as they
// are (a Uint8Array in the page), never through JSON. Reads run on the executor, so that a large
// file never holds the main loop.
#include <memory>

#include "granted_files.hpp"
#include "granted_files_commands.hpp"
#include "shell/facility.hpp"

namespace shell::facilities {

class GrantedFilesFacility final : public Facility {
public:
    explicit GrantedFilesFacility(std::shared_ptr<GrantedFiles> files) : files_(std::move(files)) {}
    std::string_view name() const override { return "granted-files"; }
    std::span<const CommandSpec> command_table() const override { return granted_files_commands::table(); }
    GrantedFiles& files() { return *files_; }

private:
    std::shared_ptr<GrantedFiles> files_;
};

inline std::unique_ptr<Facility> make_granted_files(std::shared_ptr<GrantedFiles> files) {
    return std::make_unique<GrantedFilesFacility>(std::move(files));
}

}  // namespace shell::facilities
