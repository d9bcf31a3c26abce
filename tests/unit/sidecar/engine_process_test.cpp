// The real engine executable reached over HTTP on the loopback address.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine_process.hpp"
#include "server/engine_server.hpp"
#include "test_data.hpp"

namespace {

using engine_test::CommandEvent;
using engine_test::Engine;
using engine_test::file_text;
using engine_test::kListeningPrefix;
using engine_test::start;
using engine_test::start_listening;

// The text holds everything received, head and body together, and body_of() cuts the body out. The
// status also stays 0 when the text does not open with "HTTP/1.1 ", so a test that expects a real
// status fails on a silent engine without a separate check.
struct RawAnswer {
    int status = 0;  // 0: no answer before the connection closed
    std::string text;
};

// One request written as given (a foreign Host, no Host, a length it never sends), read until its
// answer is complete: the connection may stay open after it, waiting for the rest of a body.
RawAnswer raw_request(int port, const std::string& request) {
    // A fatal gtest assertion needs a function that returns void, so socket and connect failures
    // are thrown here instead, and gtest reports them as a failure of the calling test.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket");
    // The limit applies to each recv(), not to the whole answer. When 30 seconds pass without a
    // byte, recv() returns -1, the read loop ends, and the caller gets whatever text had arrived,
    // so an engine that waits for a body it will never receive cannot hang the test.
    timeval timeout{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("connect");
    }
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    RawAnswer answer;
    // An answer is complete once its head has ended and as many body bytes as Content-Length
    // announces have followed. For "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" the blank line
    // is found at 34, so 34 + 4 + 2 = 40 characters are needed. The header name is matched by
    // exact case, and 16 is the length of "Content-Length: ".
    const auto complete = [&answer] {
        const auto end = answer.text.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        const auto length_at = answer.text.find("Content-Length: ");
        // A match beyond the end of the head belongs to the body and does not count. Without the
        // header there is no length to wait for, so the end of the head alone completes the
        // answer.
        if (length_at == std::string::npos || length_at > end) return true;
        return answer.text.size() >= end + 4 + std::stoul(answer.text.substr(length_at + 16));
    };
    char buffer[4096];
    // Completeness is tested before each recv(), because one more read on a connection the engine
    // keeps open would block until the timeout. A result of 0 (closed by the engine) or -1
    // (timeout or error) ends the loop as well.
    for (ssize_t n; !complete() && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // "HTTP/1.1 " is 9 characters long, so the three digits of the status stand at positions 9 to
    // 11.
    if (answer.text.starts_with("HTTP/1.1 ")) answer.status = std::stoi(answer.text.substr(9, 3));
    return answer;
}

// Gives an empty string when the head never ended, so a comparison with an expected refusal text
// fails instead of throwing from substr().
std::string body_of(const RawAnswer& answer) {
    auto end = answer.text.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.text.substr(end + 4);
}

// True once every thread of the process is asleep in a system call, seen twice in a row: all it
// does on its own after start-up, such as reading its input and acting on what it finds there,
// is done by then. False when the process ends or never settles.
bool settles(long long pid) {
    // Linux keeps one directory per thread here, so threads the engine starts later are picked up
    // by the next look.
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    const auto all_asleep = [&tasks] {
        std::error_code error;
        int threads = 0;
        // With the error_code argument, opening the directory of a process that has ended gives an
        // empty walk and sets the error instead of throwing.
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            // The state follows the name in parentheses, which may itself hold ") ".
            const std::string stat = file_text((task.path() / "stat").string());
            // The last closing parenthesis is the one that ends the name. In "42 (a) b) S 1" it is
            // at 8, and the state letter follows two places later, at 10; searching from the front
            // would stop inside the name at 5.
            const auto name_end = stat.rfind(')');
            if (name_end == std::string::npos || name_end + 2 >= stat.size()) return false;
            // Only S, an interruptible sleep, counts. A thread that is running or waiting on the
            // disk still has work under way, and one such thread is enough to make the whole look
            // fail.
            if (stat[name_end + 2] != 'S') return false;
            ++threads;
        }
        // An empty walk would otherwise pass as "all asleep", since no thread was found awake.
        return !error && threads > 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A busy look resets the count, so the two good looks must be consecutive: asleep, busy,
    // asleep, asleep counts 1, 0, 1, 2 and succeeds at the fourth. The pause of 10 ms between
    // looks gives a thread caught in a brief wait the time to run again.
    for (int in_a_row = 0; std::chrono::steady_clock::now() < deadline;) {
        in_a_row = all_asleep() ? in_a_row + 1 : 0;
        if (in_a_row == 2) return true;
        if (!std::filesystem::exists(tasks)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Joins only the events already read into `seen`; it reads nothing from the engine itself. Call
// wait_for_line() or termination() first, or recent output will be absent from the text.
std::string stderr_of(const Engine& engine) {
    std::string text;
    for (const auto& e : engine.seen)
        if (e.kind == CommandEvent::Kind::Stderr) text += e.data;
    return text;
}

TEST(EngineProcess, ServesHealthAndFrameablePagesAndLogsEachRequest) {
    auto engine = start_listening();
    const int port = engine->port;
    // wait_for_line() stops at the matching event, so the last one seen is the listening line. The
    // port was taken from it with stoi, which ignores whatever follows the digits; comparing the
    // whole line here also pins its ending.
    EXPECT_EQ(engine->seen.back().data, std::string(kListeningPrefix) + std::to_string(port) + "\n");
    EXPECT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    auto health = client.Get("/health");
    // An httplib result is empty when no answer arrived, and reading through it would then be
    // undefined. That is why each result is asserted before its fields are used.
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    for (const char* path : {"/quenda/", "/ostrino/"}) {
        auto page = client.Get(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->status, 200) << path;
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        // Either of these headers could forbid a browser to show the page inside a frame.
        EXPECT_FALSE(page->has_header("X-Frame-Options")) << path;
        EXPECT_FALSE(page->has_header("Content-Security-Policy")) << path;
        EXPECT_NE(page->body.find("<html lang=\"es\">"), std::string::npos);
        EXPECT_NE(page->body.find("href=\"/shared/palette.css\""), std::string::npos) << path;
        EXPECT_NE(page->body.find("src=\"/shared/engine.js\""), std::string::npos) << path;
    }
    // httplib does not follow redirects unless told to, so the 302 itself is seen here and not the
    // page it leads to.
    auto bare = client.Get("/quenda");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 302);
    EXPECT_EQ(bare->get_header_value("Location"), "/quenda/");
    // One line per request once it is answered; requests on separate connections are served by
    // separate threads, so their lines may swap.
    std::vector<std::string> requests;
    // Waiting for a space accepts nearly any output line of either stream, and only those from
    // stdout are kept. The listening line was already consumed by start_listening(), so the four
    // lines collected belong to the four requests above; the loop also ends if the engine does.
    while (requests.size() < 4 && engine->wait_for_line(" ")) {
        if (engine->seen.back().kind == CommandEvent::Kind::Stdout)
            requests.push_back(engine->seen.back().data);
    }
    // Sorting makes the comparison independent of the order of arrival. "GET /quenda 302" comes
    // before "GET /quenda/ 200" because a space sorts before a slash.
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests, (std::vector<std::string>{"GET /health 200\n", "GET /ostrino/ 200\n",
                                                  "GET /quenda 302\n", "GET /quenda/ 200\n"}));
}

// Every stylesheet and script a tool page links is served with its type, the pages share the
// engine's files under /shared/, and that palette is the product's own file, byte for byte.
TEST(EngineProcess, ServesEveryFileItsPagesLink) {
    auto engine = start_listening();
    httplib::Client client("127.0.0.1", engine->port);
    // Group 1 is the link target and group 2 its extension, which decides the expected type below.
    // The raw string needs its own delimiter because the pattern contains a parenthesis followed
    // by a quote, which would end a plain one.
    const std::regex link(R"re((?:href|src)="([^"]+\.(css|js))")re");
    std::vector<std::string> shared_seen;
    for (const char* path : {"/quenda/", "/ostrino/"}) {
        auto page = client.Get(path);
        ASSERT_TRUE(page) << path;
        int linked = 0;
        for (std::sregex_iterator it(page->body.begin(), page->body.end(), link), end; it != end;
             ++it, ++linked) {
            // A target without a leading slash is relative to its page, as in a browser: x.css on
            // /quenda/ is fetched as /quenda/x.css.
            const std::string target =
                (*it)[1].str().starts_with("/") ? (*it)[1].str() : path + (*it)[1].str();
            auto file = client.Get(target);
            ASSERT_TRUE(file) << target;
            EXPECT_EQ(file->status, 200) << target;
            EXPECT_EQ(file->get_header_value("Content-Type"),
                      (*it)[2] == "css" ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8")
                << target;
            EXPECT_FALSE(file->body.empty()) << target;
            // The page is put in front of the target to record which page linked it, giving
            // "/quenda//shared/palette.css" for example. This is only a key for the search below
            // and is never requested.
            if (target.starts_with("/shared/")) shared_seen.push_back(std::string(path) + target);
        }
        // Without a minimum, a page in which the pattern found no links at all would pass the loop
        // unchecked.
        EXPECT_GE(linked, 5) << path << " links the palette, the shared layout and script, and its own files";
    }
    for (const char* tool : {"/quenda/", "/ostrino/"})
        for (const char* file : {"/shared/palette.css", "/shared/engine.css", "/shared/engine.js"})
            EXPECT_NE(std::find(shared_seen.begin(), shared_seen.end(), std::string(tool) + file),
                      shared_seen.end())
                << tool << " does not link " << file;

    auto palette = client.Get("/shared/palette.css");
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->body, file_text(PALETTE_CSS));
    // Names are matched exactly: a dot stands for itself, and files of one folder are not another's.
    for (const char* missing : {"/quenda/reviewXjs", "/quenda/editor.js", "/shared/index.html", "/shared/"}) {
        auto answer = client.Get(missing);
        ASSERT_TRUE(answer) << missing;
        EXPECT_EQ(answer->status, 404) << missing;
    }
}

TEST(EngineProcess, ListensOnLoopbackOnly) {
    auto engine = start_listening();
    const int port = engine->port;
    // /proc/net/tcp lists sockets as address:port in hex; state 0A is LISTEN.
    std::istringstream table(file_text("/proc/net/tcp") + file_text("/proc/net/tcp6"));
    char hex_port[8];
    // The table writes ports as four upper-case hex digits, so port 8080 must be searched for as
    // 1F90 and port 80 as 0050.
    std::snprintf(hex_port, sizeof hex_port, "%04X", port);
    std::vector<std::string> listeners;
    for (std::string line; std::getline(table, line);) {
        // The first four columns are enough. The heading row passes through the same code and
        // drops out because its fourth word is not 0A.
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.ends_with(std::string(":") + hex_port)) listeners.push_back(local);
    }
    EXPECT_EQ(listeners, std::vector<std::string>{std::string("0100007F:") + hex_port});
}

// The first engine has to stay alive throughout, since it is what holds the port. termination()
// reads the second engine's events up to its end, so `seen` then holds the error text printed
// before that.
TEST(EngineProcess, SecondEngineOnTheSamePortFailsClearly) {
    auto first = start_listening();
    const int port = first->port;
    auto second = start(std::to_string(port));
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
    // With sh -c, the argument after the script becomes $0, here the engine's path. exec replaces
    // the shell with the engine under the same process id, so settles() watches the engine and the
    // destructor kills it, not a shell around it.
    const Case cases[] = {
        {"open pipe, never written", {IFC_SIDECAR_BIN, {}}},
        {"closed", {"/bin/sh", {"-c", "exec \"$0\" <&-", IFC_SIDECAR_BIN}}},
        {"at end of file", {"/bin/sh", {"-c", "exec \"$0\" </dev/null", IFC_SIDECAR_BIN}}},
    };
    for (const auto& c : cases) {
        auto engine = start_listening(c.command);
        const int port = engine->port;
        // An engine that reads its input has seen its end by the time it has nothing left to do.
        ASSERT_TRUE(settles(engine->spawned.child->pid())) << c.name;
        auto health = httplib::Client("127.0.0.1", port).Get("/health");
        ASSERT_TRUE(health) << c.name;
        EXPECT_EQ(health->status, 200) << c.name;
    }
}

TEST(EngineProcess, QuendaReviewsASampleAndRefusesADamagedFile) {
    SKIP_WITHOUT_DATA(TARVELA_SAMPLES_DIR);
    auto engine = start_listening();
    httplib::Client client("127.0.0.1", engine->port);
    client.set_read_timeout(60, 0);
    auto answer =
        client.Post("/quenda/revision", file_text(TARVELA_SAMPLES_DIR "/Ifc2x3_Duplex_Architecture.ifc"),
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
    auto engine = start_listening();
    httplib::Client client("127.0.0.1", engine->port);
    // In these nlohmann initialisers a list of pairs that start with a string becomes an object,
    // and one more pair of braces around it makes an array. The specifications, applicability and
    // requirements are therefore arrays of one object each; dropping a brace changes the JSON
    // without a compile error.
    const nlohmann::json form = {
        {"info", {{"title", "Muros & <fachadas>"}}},
        {"specifications",
         {{{"name", "Muros"},
           {"ifcVersions", {"IFC4"}},
           {"applicability", {{{"facet", "entity"}, {"name", {{"simpleValue", "IFCWALL"}}}}}},
           {"requirements",
            {{{"facet", "property"},
              {"propertySet", {{"simpleValue", "Pset_WallCommon"}}},
              {"baseName", {{"simpleValue", "IsExternal"}}}}}}}}}};
    auto answer = client.Post("/ostrino/api/write", form.dump(), "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << answer->body;
    EXPECT_EQ(answer->get_header_value("Content-Disposition"), "attachment; filename=\"especificacion.ids\"");
    // The title was sent with a bare ampersand and angle brackets, which must be escaped for the
    // document to remain well-formed XML.
    EXPECT_NE(answer->body.find("<title>Muros &amp; &lt;fachadas&gt;</title>"), std::string::npos)
        << answer->body;
}

TEST(EngineProcess, AnswersOnlyRequestsForItselfFromItsOwnPages) {
    auto engine = start_listening();
    const std::string own = "127.0.0.1:" + std::to_string(engine->port);
    // The neighbouring port is used only as text in headers and is never connected to. 65535 has
    // no port above it, so 1 is taken instead.
    const std::string other_port =
        "127.0.0.1:" + std::to_string(engine->port == 65535 ? 1 : engine->port + 1);
    const std::string form = R"({"pattern": "M.*", "samples": ["Muro"]})";
    const auto get = [](const std::string& host_line) {
        return "GET /health HTTP/1.1\r\n" + host_line + "Connection: close\r\n\r\n";
    };
    // The Host is always the engine's own address, so a 403 for one of these posts can only come
    // from its Origin line. An empty argument leaves that header out altogether.
    const auto post = [&](const std::string& origin_line) {
        return "POST /ostrino/api/pattern HTTP/1.1\r\nHost: " + own + "\r\n" + origin_line +
               "Content-Type: application/json\r\nContent-Length: " + std::to_string(form.size()) +
               "\r\nConnection: close\r\n\r\n" + form;
    };
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    // These are sent raw because an HTTP client would fill in Host and the length itself. The
    // request without a Host is HTTP/1.0, since HTTP/1.1 requires that header.
    const Case cases[] = {
        // What the Shell page's frames send: the engine's address as the tool's URL names it.
        {"own address", get("Host: " + own + "\r\n"), 200},
        {"localhost", get("Host: localhost:" + std::to_string(engine->port) + "\r\n"), 200},
        {"localhost in capitals", get("Host: LocalHost:" + std::to_string(engine->port) + "\r\n"), 200},
        {"a name rebound to loopback",
         get("Host: tools.example.com:" + std::to_string(engine->port) + "\r\n"), 403},
        {"no port", get("Host: 127.0.0.1\r\n"), 403},
        {"another port", get("Host: " + other_port + "\r\n"), 403},
        {"no Host", "GET /health HTTP/1.0\r\n\r\n", 403},
        {"tool page under a foreign name",
         "GET /quenda/ HTTP/1.1\r\nHost: evil.test\r\nConnection: close\r\n\r\n", 403},
        // The tool pages post to their own origin; nothing else may post.
        {"post from the tool's own page", post("Origin: http://" + own + "\r\n"), 200},
        {"post from localhost", post("Origin: http://localhost:" + std::to_string(engine->port) + "\r\n"),
         200},
        {"post from a client without Origin", post(""), 200},
        {"post from a web site", post("Origin: https://evil.test\r\n"), 403},
        {"post from an opaque origin", post("Origin: null\r\n"), 403},
        {"post from the Shell page", post("Origin: app://localhost\r\n"), 403},
        {"post from another loopback port", post("Origin: http://" + other_port + "\r\n"), 403},
        {"post over https", post("Origin: https://" + own + "\r\n"), 403},
        // A body must announce its length, or the size limit would not hold while it is read.
        {"chunked upload",
         "POST /quenda/revision HTTP/1.1\r\nHost: " + own +
             "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nISO\r\n0\r\n\r\n",
         411},
        {"upload of unannounced length",
         "POST /quenda/revision HTTP/1.1\r\nHost: " + own + "\r\n\r\nISO-10303-21;", 411},
        // Refused before its body is read: the length is never sent.
        {"cross-origin upload",
         "POST /quenda/revision HTTP/1.1\r\nHost: " + own +
             "\r\nOrigin: https://evil.test\r\nContent-Length: 900000000\r\n\r\nISO",
         403},
    };
    for (const auto& c : cases) {
        auto answer = raw_request(engine->port, c.request);
        EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.text;
        // Every 403 carries the same text, whether Host or Origin was at fault; the reason appears
        // only in the engine's log, which is checked after the loop. For status 200 the text is
        // empty and the body is not compared.
        const std::string refusal_text =
            c.status == 403
                ? "Solicitud rechazada: este servicio solo atiende a las páginas de Tarvela Desktop."
            : c.status == 411 ? "Solicitud rechazada: falta la longitud del contenido."
                              : "";
        if (!refusal_text.empty()) {
            EXPECT_EQ(body_of(answer), refusal_text) << c.name;
        }
    }
    ASSERT_TRUE(
        engine->wait_for_line("refused POST /quenda/revision: cross-origin request from https://evil.test"));
    // The awaited line belongs to the last case, and the requests were made one after another, so
    // reading up to it has also put the earlier refusal of the foreign Host into `seen`.
    EXPECT_NE(stderr_of(*engine).find("ifc-sidecar: refused GET /health: Host tools.example.com:"),
              std::string::npos);
}

TEST(EngineProcess, AnswersEachFaultWithAClearText) {
    auto engine = start_listening();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(engine->port) + "\r\n";
    const auto upload = [&](const std::string& body) {
        return "POST /quenda/revision HTTP/1.1\r\n" + host +
               "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    };
    // A complete file with an empty data section, so that the schema name is the only thing left
    // to object to.
    const auto model = [](const std::string& schema) {
        return "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('" + schema +
               "'));\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";
    };
    struct Case {
        const char* name;
        std::string request;
        int status;
        std::string body;
    };
    // Bodies are compared whole, so a changed message must be changed here as well. Each of the
    // bytes ff and fe becomes its own U+FFFD, written ef bf bd, hence the two in a row. Take care
    // when editing these literals: a hex escape swallows any hex digits that directly follow it.
    // The oversized length is 1 GiB plus one byte.
    const Case cases[] = {
        {"empty body", upload(""), 400, R"({"error":"No se recibió ningún archivo."})"},
        {"unsupported schema", upload(model("IFC5")), 422,
         R"({"error":"El esquema «IFC5» no es ninguno de los que se pueden comprobar (IFC2X3, IFC4, IFC4X3)."})"},
        // Bytes of the file that are not UTF-8 reach the answer as U+FFFD, so it stays JSON.
        {"error text with bytes that are not UTF-8", upload(model("IFC\xff\xfe")), 422,
         "{\"error\":\"El esquema «IFC\xef\xbf\xbd\xef\xbf\xbd» no es ninguno de los que se pueden comprobar "
         "(IFC2X3, IFC4, IFC4X3).\"}"},
        {"unknown path", "GET /nada HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", 404, "No encontrado"},
        {"unknown tool path",
         "POST /quenda/otra HTTP/1.1\r\n" + host + "Content-Length: 0\r\nConnection: close\r\n\r\n", 404,
         "No encontrado"},
        // Over the limit by its announced length: refused without reading a byte of it.
        {"oversized body", "POST /quenda/revision HTTP/1.1\r\n" + host + "Content-Length: 1073741825\r\n\r\n",
         413, "El archivo es demasiado grande."},
    };
    for (const auto& c : cases) {
        auto answer = raw_request(engine->port, c.request);
        EXPECT_EQ(answer.status, c.status) << c.name << "\n" << answer.text;
        EXPECT_EQ(body_of(answer), c.body) << c.name;
    }
    auto health = httplib::Client("127.0.0.1", engine->port).Get("/health");  // still serving
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST(EngineProcess, RefusesAPortSettingThatIsNotAPort) {
    // start() is used because start_listening() would throw when no listening line comes. Reading
    // on to the termination event also collects the complete error text for stderr_of().
    for (const char* setting : {"abc", "65536", "-1"}) {
        auto engine = start(setting);
        auto end = engine->termination();
        ASSERT_TRUE(end) << setting;
        EXPECT_EQ(end->code, 1) << setting;
        EXPECT_EQ(stderr_of(*engine),
                  std::string("ifc-sidecar: TARVELA_SIDECAR_PORT is not a port number: ") + setting + "\n");
    }
}

TEST(EngineProcess, PortOverrideIsReadOnlyAsAPortNumber) {
    // Calls the parser directly, without an engine. A null pointer and an empty text both give the
    // default port, while a malformed one gives nullopt and not the default. The bad values
    // include forms a lenient number parser would accept: trailing letters, a leading space and a
    // hex prefix.
    EXPECT_EQ(ifc_sidecar::listen_port(nullptr), 47821);
    EXPECT_EQ(ifc_sidecar::listen_port(""), 47821);
    EXPECT_EQ(ifc_sidecar::listen_port("8080"), 8080);
    EXPECT_EQ(ifc_sidecar::listen_port("0"), 0);  // any free port
    for (const char* bad : {"65536", "80x", "-1", " 80", "0x50"})
        EXPECT_EQ(ifc_sidecar::listen_port(bad), std::nullopt) << bad;
}

}  // namespace

namespace {

// Each document becomes another part under the same field name, "ids", and an empty list leaves
// the field out. An empty model still sends its part, only without content. The file name
// modelo.ifc is quoted in one of the errors expected below.
httplib::MultipartFormDataItems check_form(const std::string& model, const std::vector<std::string>& ids) {
    httplib::MultipartFormDataItems form{{"model", model, "modelo.ifc", "application/octet-stream"}};
    for (const auto& document : ids) form.push_back({"ids", document, "requisitos.ids", "application/xml"});
    return form;
}

}  // namespace

TEST(EngineProcess, QuendaChecksAModelAgainstIdsAndRefusesBadInput) {
    SKIP_WITHOUT_DATA(IDS_TESTCASES_DIR);
    auto engine = start_listening();
    httplib::Client client("127.0.0.1", engine->port);
    client.set_read_timeout(60, 0);
    const std::string cases =
        IDS_TESTCASES_DIR "/property/fail-specifying_a_value_fails_against_different_values";
    const std::string model = file_text(cases + ".ifc");
    const std::string ids = file_text(cases + ".ids");

    // The same document is sent twice, so its single failure is counted once per copy, giving 2;
    // the streamed request below sends it once and expects 1.
    auto answer = client.Post("/quenda/ids", check_form(model, {ids, ids}));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    auto body = nlohmann::json::parse(answer->body);
    EXPECT_EQ(body["report"]["summary"]["failed"], 2);
    EXPECT_EQ(body["report"]["documents"][0]["specifications"][0]["failures"][0]["reason"],
              "en la propiedad Foo, el valor 'Baz' no es 'Bar'");
    EXPECT_NE(body["html"].get<std::string>().find("2nJrDaLQfJ1QPhdJR0o97J"), std::string::npos);
    // A zip archive usually starts with the bytes P, K, 3, 4, and their base64 form begins with
    // these five characters.
    EXPECT_TRUE(body["bcf"].get<std::string>().starts_with("UEsDB")) << "a base64 zip archive";

    // This Accept header asks for one JSON value per line: progress first, then a last line that
    // carries the status and the report. At least two lines are required below so that the first
    // and the last are not the same one.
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

    // `error` is only a part of the expected message, looked up with find(), so the wording around
    // it may vary. The cut document keeps its first half and so ends with its elements still open,
    // and the last case sends the IDS text in place of the model.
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
