/*
 * Collects an application's parts through chained setters and assembles them in build into one
 * shared core, which the returned App holds. build parses the access table, settles the list of
 * facilities, hands the backend its asset and bridge callbacks, and then initializes the backend
 * and after it the facilities. A failing step returns its error at once. build moves the collected
 * parts out of the builder, so a builder serves for one build.
 */
#include "shell/app_builder.hpp"

#include <algorithm>
#include <string_view>

#include "app_commands_facility.hpp"
#include "app_core.hpp"
#include "bridge_router.hpp"
#include "core_app_commands.hpp"
#include "shell/platform/backend.hpp"

namespace shell {

namespace {

platform::AssetResponse serve_asset(const AssetTable& assets, std::string_view path) {
    auto found = resolve_asset(assets, path);
    if (!found) return {404, "text/plain", {}};
    // The type is worked out from the requested path and the bytes, so this has to happen before
    // the bytes are moved into the response.
    auto mime = mime_type_for(path, found->bytes);
    return {200, std::move(mime), std::move(found->bytes)};
}

// A facility without a settings section gets a null JSON value, which is no error; text that does
// not parse is one.
Result<nlohmann::json> facility_settings(const Context& context, std::string_view facility) {
    auto text = context.config.facility_settings(facility);
    if (text.empty()) return nlohmann::json();
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return make_error("malformed_facility_settings",
                          "the settings section of facility " + std::string(facility) + " is malformed");
    return parsed;
}

// The facilities in the order of the context's list (the one list of the facilities an application
// is built with, which its bridge scripts and access table come from): the registered ones, and
// the factory's for the rest. A facility outside the list would have neither.
Result<std::vector<std::unique_ptr<Facility>>> facilities_of(
    const Context& context, std::vector<std::unique_ptr<Facility>> registered,
    const FacilityFactory& factory) {
    // Without a list there is nothing to check against: the registered facilities keep their order
    // and the factory is not asked.
    if (context.facility_names.empty()) return registered;
    std::vector<std::unique_ptr<Facility>> ordered;
    for (const auto name : context.facility_names) {
        // Facilities already taken stay behind as null pointers, so the null test must come before
        // name().
        auto it = std::find_if(registered.begin(), registered.end(),
                               [&](const auto& f) { return f && f->name() == name; });
        if (it != registered.end()) {
            ordered.push_back(std::move(*it));
            continue;
        }
        // A missing factory and one that returns null end in the same error. The name is compared
        // as well, because routing and access keys go by what name() returns.
        auto made = factory ? factory(name) : nullptr;
        if (!made || made->name() != name)
            return make_error("facility", "the application is built with the facility " + std::string(name) +
                                              ", which it neither registers nor can make");
        ordered.push_back(std::move(made));
    }
    // What is still non-null was either not listed or is a surplus facility under a listed name.
    for (const auto& left : registered)
        if (left)
            return make_error("facility", "the facility " + std::string(left->name()) +
                                              " is registered, but the application is not built with it");
    return ordered;
}

}  // namespace

// The scan starts at 1 to skip the program's name, and arguments other than the exact flag are
// ignored.
BuilderOptions builder_options_from_args(int argc, const char* const* argv) {
    BuilderOptions options;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--automation") options.automation = true;
    return options;
}

AppBuilder::AppBuilder(BuilderOptions options)
    : options_(options), states_(std::make_shared<StateRegistry>()) {}
AppBuilder::~AppBuilder() = default;
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;

AppBuilder& AppBuilder::facility(std::unique_ptr<Facility> facility) {
    facilities_.push_back(std::move(facility));
    return *this;
}

AppBuilder& AppBuilder::facility_factory(FacilityFactory factory) {
    factory_ = std::move(factory);
    return *this;
}

AppBuilder& AppBuilder::commands(CommandDispatcher dispatcher) {
    commands_ = std::move(dispatcher);
    return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step) {
    setup_ = std::move(step);
    return *this;
}

// The backend must not be null, since it is initialized here.
Result<App> AppBuilder::build(Context context, std::unique_ptr<platform::Backend> backend) {
    auto core = std::make_shared<detail::AppCore>();
    core->context = std::move(context);
    core->states = states_;
    core->setup = std::move(setup_);
    core->backend = std::move(backend);
    core->runtime = std::make_unique<AsyncRuntime>();

    // With no table text the core keeps its default table, to which the grants for the
    // application's own commands are still added below.
    if (!core->context.access_table_json.empty()) {
        auto parsed = nlohmann::json::parse(core->context.access_table_json, nullptr, false);
        auto table = parsed.is_discarded()
                         ? Result<AccessTable>(make_error("malformed_access_table", "not JSON"))
                         : AccessTable::from_json(parsed);
        if (!table) return table.error();
        core->access = std::move(*table);
    }

    platform::BackendOptions options;
    options.identifier = std::string(core->context.config.identifier);
    // Taken after the identifier is set on the options. check_access later compares each caller's
    // origin with this string to tell local pages from remote ones.
    core->asset_origin = options.asset_origin();
    auto facilities = facilities_of(core->context, std::move(facilities_), factory_);
    if (!facilities) return facilities.error();
    facilities_ = std::move(*facilities);
    // The shell's built-in facilities follow the application's, which keep their order.
    facilities_.push_back(detail::core_app_commands::make());
    auto own = std::make_unique<detail::AppCommandsFacility>(std::move(commands_));
    // This must follow the parsing above, which assigns the whole table and would wipe out grants
    // added earlier.
    own->grant_local_pages(core->access);
    // The plain pointer stays valid when the owning pointer moves into the list, and later into
    // the core, because the facility itself does not move.
    core->own_commands = own.get();
    facilities_.push_back(std::move(own));
    if (core->context.config.global_bridge) {
        for (const auto& script : core->context.bridge_scripts)
            options.bridge_scripts.emplace_back(script.source);
        // The core owns the backend that receives this callback; a strong pointer kept there would
        // form a cycle and the core would never be freed.
        std::weak_ptr<detail::AppCore> weak = core;
        options.bridge = [weak](platform::BridgeRequest request, std::shared_ptr<Responder> responder) {
            if (auto alive = weak.lock())
                detail::route_bridge_call(alive, std::move(request), std::move(responder));
        };
    }
    options.default_window_icon = core->context.default_window_icon;
    options.automation = options_.automation;
    // The table lives in the core, which outlives the backend that calls this.
    const AssetTable* assets = &core->context.assets;
    options.assets = [assets](std::string_view path) { return serve_asset(*assets, path); };
    if (auto ready = core->backend->initialize(options); !ready) return ready.error();

    for (auto& facility : facilities_) {
        auto settings = facility_settings(core->context, facility->name());
        if (!settings) return settings.error();
        if (auto done = facility->initialize({core->context, *settings}); !done) return done.error();
    }
    // The core gets its facilities only once all are initialized. Until then a bridge call finds
    // none and is answered as an unknown command.
    core->facilities = std::move(facilities_);
    return App(std::move(core));
}

}  // namespace shell
