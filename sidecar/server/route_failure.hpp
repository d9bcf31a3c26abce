#pragma once
// What a route answers when it throws: the engine keeps serving, the client reads a Spanish text
// and the log an English line; no exception's name or text reaches the answer.
#include <exception>
#include <string>

#include "server/httplib_fwd.hpp"

namespace ifc_sidecar {

struct RouteFailure {
    int status;      // 507 when memory ran out, else 500
    std::string es;  // for the page
    std::string en;  // for the log
};

RouteFailure describe_route_failure(std::exception_ptr error);

// Installs the answer above as the server's handler of exceptions thrown by routes.
void install_route_failure_answer(httplib::Server& server);

}  // namespace ifc_sidecar
