#pragma once
// The engine's HTTP surface: the health address and one base path per tool.
#include <optional>
#include <span>
#include <string>

#include "server/tool.hpp"

namespace ifc_sidecar {

inline constexpr const char* kListenHost = "127.0.0.1";
// engine.port of the configuration document (host/tarvela.conf.json), given by the build; the
// Shell page's local tool addresses are filled from the same entry.
inline constexpr int kDefaultPort = TARVELA_ENGINE_PORT;

// The port to listen on. The application always uses kDefaultPort; TARVELA_SIDECAR_PORT exists only so
// that tests can run engines side by side, and its 0 asks for any free port. Nothing for an
// override that is not a port number.
std::optional<int> listen_port(const char* override_value);

void mount_routes(httplib::Server& server, std::span<const Tool> tools);

}  // namespace ifc_sidecar
