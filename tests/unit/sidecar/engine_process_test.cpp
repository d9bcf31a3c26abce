// The real engine executable, started through the child-process facility and reached over HTTP
// on the loopback address. Each test gives its engine a port of its own (TARVELA_SIDECAR_PORT).
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "child_process/child_process.hpp"
#include "server/engine_server.hpp"

namespace {

using shell::child_process::CommandEvent;

// A port no other program can take while this test process runs: the socket that found it stays
// bound, not listening, with SO_REUSEADDR. The engine (which sets SO_REUSEADDR too) may still
// listen on it; anything else binding it, or asking the system for a free port, is kept off.
int free_port() {
    struct HeldSocket {
        int fd;
        ~HeldSocket() { ::close(fd); }
    };
    static std::vector<std::unique_ptr<HeldSocket>> held;  // for the life of the test process
    auto socket = std::make_unique<HeldSocket>(HeldSocket{::socket(AF_INET, SOCK_STREAM, 0)});
    int yes = 1;
    ::setsockopt(socket->fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("no free loopback port");
    socklen_t len = sizeof addr;
    ::getsockname(socket->fd, reinterpret_cast<sockaddr*>(&addr), &len);
    held.push_back(std::move(socket));
    return ntohs(addr.sin_port);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Engine {
    explicit Engine(shell::child_process::Spawned s) : spawned(std::move(s)) {}
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    shell::child_process::Spawned spawned;
    std::vector<CommandEvent> seen;

    // Reads events until a line containing `text` arrives (true) or the stream ends (false).
    bool wait_for_line(const std::string& text) {
        while (auto event = spawned.events.recv()) {
            seen.push_back(*event);
            if ((event->kind == CommandEvent::Kind::Stdout || event->kind == CommandEvent::Kind::Stderr) &&
                event->data.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    std::optional<CommandEvent> termination() {
        while (auto event = spawned.events.recv()) {
            seen.push_back(*event);
            if (event->kind == CommandEvent::Kind::Terminated) return event;
        }
        return std::nullopt;
    }
    ~Engine() {
        (void)spawned.child->kill();
        while (spawned.events.recv()) {
        }
    }
};

std::unique_ptr<Engine> start(int port, shell::child_process::Command command = {IFC_SIDECAR_BIN, {}}) {
    ::setenv("TARVELA_SIDECAR_PORT", std::to_string(port).c_str(), 1);
    auto spawned = shell::child_process::spawn(command);
    ::unsetenv("TARVELA_SIDECAR_PORT");
    if (!spawned) throw std::runtime_error(spawned.error().message);
    return std::make_unique<Engine>(std::move(*spawned));
}

std::string listening_line(int port) {
    return "ifc-sidecar listening on http://127.0.0.1:" + std::to_string(port) + "\n";
}

TEST(EngineProcess, ServesHealthAndFrameablePagesAndLogsEachRequest) {
    int port = free_port();
    auto engine = start(port);
    ASSERT_TRUE(engine->wait_for_line("listening"));
    EXPECT_EQ(engine->seen.back().data, listening_line(port));

    httplib::Client client("127.0.0.1", port);
    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    for (const char* path : {"/quenda/", "/ostrino/"}) {
        auto page = client.Get(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->status, 200) << path;
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_FALSE(page->has_header("X-Frame-Options")) << path;
        EXPECT_FALSE(page->has_header("Content-Security-Policy")) << path;
        EXPECT_NE(page->body.find("<html lang=\"es\">"), std::string::npos);
        EXPECT_NE(page->body.find("#085cea"), std::string::npos);
    }
    auto bare = client.Get("/quenda");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 302);
    EXPECT_EQ(bare->get_header_value("Location"), "/quenda/");
    // One line per request once it is answered; requests on separate connections are served by
    // separate threads, so their lines may swap.
    std::vector<std::string> requests;
    while (requests.size() < 4 && engine->wait_for_line(" ")) {
        if (engine->seen.back().kind == CommandEvent::Kind::Stdout)
            requests.push_back(engine->seen.back().data);
    }
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests, (std::vector<std::string>{"GET /health 200\n", "GET /ostrino/ 200\n",
                                                  "GET /quenda 302\n", "GET /quenda/ 200\n"}));
}

TEST(EngineProcess, ListensOnLoopbackOnly) {
    int port = free_port();
    auto engine = start(port);
    ASSERT_TRUE(engine->wait_for_line("listening"));
    // /proc/net/tcp lists sockets as address:port in hex; state 0A is LISTEN.
    std::istringstream table(read_file("/proc/net/tcp") + read_file("/proc/net/tcp6"));
    char hex_port[8];
    std::snprintf(hex_port, sizeof hex_port, "%04X", port);
    std::vector<std::string> listeners;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.ends_with(std::string(":") + hex_port)) listeners.push_back(local);
    }
    EXPECT_EQ(listeners, std::vector<std::string>{std::string("0100007F:") + hex_port});
}

TEST(EngineProcess, SecondEngineOnTheSamePortFailsClearly) {
    int port = free_port();
    auto first = start(port);
    ASSERT_TRUE(first->wait_for_line("listening"));
    auto second = start(port);
    auto end = second->termination();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 1);
    std::string stderr_text;
    for (const auto& e : second->seen)
        if (e.kind == CommandEvent::Kind::Stderr) stderr_text += e.data;
    EXPECT_EQ(stderr_text, "ifc-sidecar: cannot listen on 127.0.0.1:" + std::to_string(port) +
                               ": Address already in use (is another ifc-sidecar running?)\n");
    auto health = httplib::Client("127.0.0.1", port).Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST(EngineProcess, RunsWhetherItsInputIsOpenOrClosed) {
    struct Case {
        const char* name;
        shell::child_process::Command command;
    };
    const Case cases[] = {
        {"open pipe, never written", {IFC_SIDECAR_BIN, {}}},
        {"closed", {"/bin/sh", {"-c", "exec \"$0\" <&-", IFC_SIDECAR_BIN}}},
        {"at end of file", {"/bin/sh", {"-c", "exec \"$0\" </dev/null", IFC_SIDECAR_BIN}}},
    };
    for (const auto& c : cases) {
        int port = free_port();
        auto engine = start(port, c.command);
        ASSERT_TRUE(engine->wait_for_line("listening")) << c.name;
        // Long enough for an engine that reads its input to have noticed it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto health = httplib::Client("127.0.0.1", port).Get("/health");
        ASSERT_TRUE(health) << c.name;
        EXPECT_EQ(health->status, 200) << c.name;
    }
}

TEST(EngineProcess, QuendaReviewsASampleAndRefusesADamagedFile) {
    int port = free_port();
    auto engine = start(port);
    ASSERT_TRUE(engine->wait_for_line("listening"));
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    auto answer =
        client.Post("/quenda/revision", read_file(TARVELA_SAMPLES_DIR "/Ifc2x3_Duplex_Architecture.ifc"),
                    "application/octet-stream");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    auto summary = nlohmann::json::parse(answer->body);
    EXPECT_EQ(summary["schema"], "IFC2X3");
    EXPECT_EQ(summary["entityCount"], 38898);
    EXPECT_EQ(summary["elementCount"], 268);
    EXPECT_EQ(summary["unnamedElementsTotal"], 2);
    EXPECT_EQ(summary["duplicateGlobalIdsTotal"], 0);
    EXPECT_EQ(summary["classCounts"][0]["class"], "IFCCARTESIANPOINT");
    EXPECT_EQ(summary["classCounts"][0]["count"], 8520);

    auto damaged = client.Post(
        "/quenda/revision", "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n#1=IFCWALL('x",
        "application/octet-stream");
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->status, 422);
    EXPECT_EQ(nlohmann::json::parse(damaged->body)["error"],
              "El archivo IFC está dañado (línea 6: cadena de texto sin cerrar).");
    ASSERT_TRUE(engine->wait_for_line("quenda: damaged IFC file"));
    EXPECT_EQ(engine->seen.back().kind, CommandEvent::Kind::Stderr);

    auto health = client.Get("/health");  // still up after the bad file
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST(EngineProcess, OstrinoAnswersTheDocumentAsAnAttachment) {
    int port = free_port();
    auto engine = start(port);
    ASSERT_TRUE(engine->wait_for_line("listening"));
    httplib::Client client("127.0.0.1", port);
    httplib::Params form{{"title", "Muros & <fachadas>"},
                         {"ifcVersion", "IFC4"},
                         {"entity", "IfcWall"},
                         {"propertySet", "Pset_WallCommon"},
                         {"property", "IsExternal"}};
    auto answer = client.Post("/ostrino/ids", form);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Disposition"), "attachment; filename=\"especificacion.ids\"");
    EXPECT_NE(answer->body.find("<title>Muros &amp; &lt;fachadas&gt;</title>"), std::string::npos)
        << answer->body;

    form.erase("entity");
    auto refused = client.Post("/ostrino/ids", form);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(refused->body, "Falta el campo «Entidad».");
}

TEST(EngineProcess, PortOverrideIsReadOnlyAsAPortNumber) {
    EXPECT_EQ(ifc_sidecar::listen_port(nullptr), 47821);
    EXPECT_EQ(ifc_sidecar::listen_port(""), 47821);
    EXPECT_EQ(ifc_sidecar::listen_port("8080"), 8080);
    for (const char* bad : {"0", "65536", "80x", "-1", " 80"})
        EXPECT_EQ(ifc_sidecar::listen_port(bad), std::nullopt) << bad;
}

}  // namespace

namespace {

httplib::MultipartFormDataItems check_form(const std::string& model, const std::vector<std::string>& ids) {
    httplib::MultipartFormDataItems form{{"model", model, "modelo.ifc", "application/octet-stream"}};
    for (const auto& document : ids) form.push_back({"ids", document, "requisitos.ids", "application/xml"});
    return form;
}

}  // namespace

TEST(EngineProcess, QuendaChecksAModelAgainstIdsAndRefusesBadInput) {
    int port = free_port();
    auto engine = start(port);
    ASSERT_TRUE(engine->wait_for_line("listening"));
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    const std::string cases =
        IDS_TESTCASES_DIR "/property/fail-specifying_a_value_fails_against_different_values";
    const std::string model = read_file(cases + ".ifc");
    const std::string ids = read_file(cases + ".ids");

    auto answer = client.Post("/quenda/ids", check_form(model, {ids, ids}));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    auto body = nlohmann::json::parse(answer->body);
    EXPECT_EQ(body["report"]["summary"]["failed"], 2);
    EXPECT_EQ(body["report"]["documents"][0]["specifications"][0]["failures"][0]["reason"],
              "en la propiedad Foo, el valor 'Baz' no es 'Bar'");
    EXPECT_NE(body["html"].get<std::string>().find("2nJrDaLQfJ1QPhdJR0o97J"), std::string::npos);
    EXPECT_TRUE(body["bcf"].get<std::string>().starts_with("UEsDB")) << "a base64 zip archive";

    httplib::Headers streaming{{"Accept", "application/x-ndjson"}};
    auto streamed = client.Post("/quenda/ids", streaming, check_form(model, {ids}));
    ASSERT_TRUE(streamed);
    std::vector<nlohmann::json> lines;
    std::istringstream stream(streamed->body);
    for (std::string line; std::getline(stream, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front()["progress"]["stage"], "ids");
    EXPECT_EQ(lines.back()["status"], 200);
    EXPECT_EQ(lines.back()["report"]["summary"]["failed"], 1);

    struct Refused {
        std::string name;
        httplib::MultipartFormDataItems form;
        int status;
        std::string error;
    } refused[] = {
        {"no IDS", check_form(model, {}), 400, "Falta al menos un documento IDS."},
        {"no model", check_form("", {ids}), 400, "Falta el modelo IFC."},
        {"IDS not XML", check_form(model, {"ISO-10303-21;"}), 422, "no es un documento XML legible"},
        {"IDS cut short", check_form(model, {ids.substr(0, ids.size() / 2)}), 422,
         "no es un documento XML legible"},
        {"model not IFC", check_form(ids, {ids}), 422, "No se pudo leer el modelo «modelo.ifc»"},
    };
    for (const auto& c : refused) {
        auto result = client.Post("/quenda/ids", c.form);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, c.status) << c.name;
        auto error = nlohmann::json::parse(result->body)["error"].get<std::string>();
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    auto health = client.Get("/health");  // still serving after the bad input
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}
