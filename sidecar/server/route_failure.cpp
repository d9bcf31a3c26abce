/*
 * Turns an exception that escapes a route into a status and two texts: the log line takes the
 * English one, the JSON answer only the Spanish one.
 */
#include "server/route_failure.hpp"

#include <httplib.h>

#include <cstdio>
#include <new>
#include <nlohmann/json.hpp>

namespace ifc_sidecar {

RouteFailure describe_route_failure(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stand first to be reached.
        return {507, "No hay memoria suficiente para atender la solicitud.", "out of memory"};
    } catch (const std::exception& e) {
        return {500, "La solicitud no se pudo atender por un error interno.", e.what()};
    } catch (...) {
    }
    // Reached with a null pointer or with a thrown value that is no std::exception.
    return {500, "La solicitud no se pudo atender por un error interno.", "unknown exception"};
}

void install_route_failure_answer(httplib::Server& server) {
    server.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
            RouteFailure failure = describe_route_failure(error);
            // One failure, one line of the log, whatever the exception's text holds.
            for (char& c : failure.en)
                if (static_cast<unsigned char>(c) < 0x20) c = ' ';
            std::fprintf(stderr, "ifc-sidecar: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(),
                         failure.en.c_str());
            // Drops headers the route set before it threw; set_content below then adds the
            // Content-Type, so the clearing must come first.
            res.headers.clear();
            res.status = failure.status;
            res.set_content(nlohmann::json{{"error", failure.es}}.dump(), "application/json; charset=utf-8");
        });
}

}  // namespace ifc_sidecar
