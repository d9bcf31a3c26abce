#pragma once
// The contract between the portable shell and one platform backend (GTK + WebKitGTK today,
// WebView2 later). The backend is chosen at compile time: each backend library defines
// make_platform_backend(). Nothing here names a platform type.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"
#include "shell/context.hpp"
#include "shell/facility.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"

namespace shell::platform {

struct AssetResponse {
    int status = 200;
    std::string mime_type;
    Bytes body;
};

// Serves one request of the asset origin; called with the URL's path ("/", "/main.js", ...). A
// backend may call it from threads of its own, for several requests at once, so that decoding a
// large asset never holds the main loop: it must be safe to call that way.
using AssetHandler = std::function<AssetResponse(std::string_view path)>;

// One call that arrived on the bridge channel. The origin is what the web engine attached to the
// request, which a page cannot set; the referrer follows the document's address, which a page can
// change (history.pushState), or leave out (its referrer policy).
struct BridgeRequest {
    std::string method;
    std::optional<std::string> origin;
    std::string referrer;
    std::string path;  // "/kill_sidecar", "/updater/check", ...
    std::string body;
    std::string window_label;
    // Set when the body could not be taken whole (read_call_body()): the call is refused with it.
    std::optional<Error> body_error;
};

using BridgeHandler = std::function<void(BridgeRequest request, std::shared_ptr<Responder> responder)>;

struct BackendOptions {
    std::string identifier;  // reverse-domain identity: data directories, the OS's app id
    std::string asset_scheme = "app";
    std::string asset_host = "localhost";
    std::string asset_origin() const { return asset_scheme + "://" + asset_host; }
    AssetHandler assets;
    std::string bridge_scheme = "ipc";
    BridgeHandler bridge;
    std::vector<std::string> bridge_scripts;  // injected at document start into asset-origin frames
    WindowIcon default_window_icon;
    bool automation = false;  // accept a WebDriver session on the main view
};

// What the loop reports to the portable application, always on the main thread.
class LoopEvents {
public:
    virtual ~LoopEvents() = default;
    virtual void ready() = 0;
    virtual void exit_requested(int exit_code) = 0;
    virtual void window_event(std::string_view label) = 0;
    virtual void exit(int exit_code) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual Result<void> initialize(const BackendOptions& options) = 0;
    // Blocks on the main thread until the loop ends; returns the process's exit status.
    virtual int run(LoopEvents& events) = 0;
    virtual Result<void> create_window(const WindowSpec& spec) = 0;
    // Runs a function on the main thread, from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Closes every window and ends the loop.
    virtual void quit(int exit_code) = 0;
    // Diagnostics that a developer can switch on; silent by default.
    virtual void debug(std::string_view message) = 0;
    // Shows the platform's save-file dialog, owned by no window and not blocking any, with
    // `preset_name` as the file name; `done` later gets the chosen path (bytes in the file
    // system's encoding) or nothing when the user cancelled. Main thread only; `done` also runs
    // there. A backend without such a dialog answers "cancelled".
    virtual void save_file_dialog(const std::string& preset_name,
                                  std::function<void(std::optional<std::string>)> done) {
        (void)preset_name;
        done(std::nullopt);
    }
};

std::unique_ptr<Backend> make_platform_backend();

}  // namespace shell::platform
