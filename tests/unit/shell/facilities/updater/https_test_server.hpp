/*
 * Runs openssl once per process to create keys and certificates in a temporary directory, then
 * serves HTTPS from them on a background thread. A test constructs a server, registers handlers
 * through routes(), calls start(), and builds request addresses with url(). Each handled request
 * is logged into a mutex-guarded list, which seen() copies out for assertions.
 */
#pragma once
// A real HTTPS server on 127.0.0.1 for the updater's requests, with a certificate authority made
// by openssl for this test program and trusted through CURL_CA_BUNDLE in this process only.
#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "updater_test_support.hpp"

namespace shell::testing::updater {

// Certificates for 127.0.0.1: one chain from the trusted authority, one from an authority that
// nobody trusts, and one from the trusted authority but for another host name.
class TestPki {
public:
    // The first call runs openssl and sets the environment variable; later calls return the same
    // object. A test that passes its own certificate paths to HttpsServer gets them from here, so
    // the variable is set by then.
    static const TestPki& get() {
        static const TestPki pki;
        return pki;
    }
    std::filesystem::path trusted_ca, server_cert, server_key, rogue_cert, rogue_key, misnamed_cert,
        misnamed_key;

private:
    TestPki() {
        const auto& d = dir_.path();
        make_ca(d / "ca");
        make_ca(d / "rogue-ca");
        issue(d / "ca", d / "server", "IP:127.0.0.1");
        issue(d / "rogue-ca", d / "rogue", "IP:127.0.0.1");
        issue(d / "ca", d / "misnamed", "DNS:updates.example.org");
        trusted_ca = d / "ca.pem";
        server_cert = d / "server.pem", server_key = d / "server.key";
        rogue_cert = d / "rogue.pem", rogue_key = d / "rogue.key";
        misnamed_cert = d / "misnamed.pem", misnamed_key = d / "misnamed.key";
        ::setenv("CURL_CA_BUNDLE", trusted_ca.c_str(), 1);
    }
    static void make_ca(const std::filesystem::path& base) {
        run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=Test-CA "
            "-keyout " +
            shell_quote(base.string() + ".key") + " -out " + shell_quote(base.string() + ".pem"));
    }
    static void issue(const std::filesystem::path& ca, const std::filesystem::path& base,
                      const std::string& san) {
        const auto key = base.string() + ".key";
        const auto csr = base.string() + ".csr";
        const auto ext = base.string() + ".ext";
        // The temporary stream closes at the end of this statement, so the extension file is
        // complete on disk before openssl reads it.
        std::ofstream(ext) << "subjectAltName=" << san << "\n";
        run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=server -keyout '" +
            key + "' -out '" + csr + "'");
        run("openssl x509 -req -days 2 -in '" + csr + "' -CA " + shell_quote(ca.string() + ".pem") +
            " -CAkey " + shell_quote(ca.string() + ".key") + " -CAcreateserial -extfile '" + ext +
            "' -out '" + base.string() + ".pem'");
    }
    TempDir dir_;
};

struct SeenRequest {
    std::string path, accept, user_agent;
};

class HttpsServer {
public:
    HttpsServer(const std::filesystem::path& cert, const std::filesystem::path& key)
        : server_(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str())) {
        // The logger runs on the server's threads while the test thread may be calling seen(),
        // hence the lock.
        server_->set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard lock(mutex_);
            seen_.push_back({req.path, req.get_header_value("Accept"), req.get_header_value("User-Agent")});
        });
    }
    HttpsServer() : HttpsServer(TestPki::get().server_cert, TestPki::get().server_key) {}
    // Stopping makes the listen call return so that the join can finish. If start() was never
    // called or threw, there is no thread to join.
    ~HttpsServer() {
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }

    // Register handlers before start(), since the listening thread reads them without a lock.
    httplib::Server& routes() { return *server_; }
    void start() {
        // Binding happens on the caller's thread, so port_ is set before the listener starts and
        // url() is valid once start() returns.
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind the test server");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }
    std::vector<SeenRequest> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<SeenRequest> seen_;
};

}  // namespace shell::testing::updater
