#pragma once
// Pages read the files the user handed to the application, by token: "pending" takes the files
// handed over since it was last asked ([{token, name}]), "read" answers a token's bytes as they
// are, never through JSON. Reads run on a thread of the facility's own, so that a large file never
// holds the main loop.
#include <memory>

#include "granted_files.hpp"
#include "shell/async_runtime.hpp"
#include "shell/facility.hpp"

namespace shell::facilities {

class GrantedFilesFacility final : public Facility {
public:
    explicit GrantedFilesFacility(std::shared_ptr<GrantedFiles> files) : files_(std::move(files)) {}
    std::string_view name() const override { return "granted-files"; }
    std::vector<std::string_view> commands() const override { return {"pending", "read"}; }
    void invoke(FacilityCall& call) override;

private:
    std::shared_ptr<GrantedFiles> files_;
    // Declared last: destroyed first, so that queued reads end before the table goes.
    AsyncRuntime io_{1};
};

inline std::unique_ptr<Facility> make_granted_files(std::shared_ptr<GrantedFiles> files) {
    return std::make_unique<GrantedFilesFacility>(std::move(files));
}

}  // namespace shell::facilities
