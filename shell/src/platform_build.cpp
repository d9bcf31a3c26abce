// Compiled into the platform library, so that the portable core links without any backend.
#include "shell/app_builder.hpp"
#include "shell/platform/backend.hpp"

namespace shell {

Result<App> AppBuilder::build(Context context) {
    return build(std::move(context), platform::make_platform_backend());
}

}  // namespace shell
