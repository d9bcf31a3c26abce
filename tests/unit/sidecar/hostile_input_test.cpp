// The real engine fed input made to cost more than its size, or to make it throw: it answers each
// with a Spanish text in proportion to the input, writes a bounded log, and keeps serving.
#include <gtest/gtest.h>
#include <httplib.h>

#include <new>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.hpp"
#include "server/route_failure.hpp"
#include "test_data.hpp"

namespace {

using engine_test::CommandEvent;
using engine_test::file_text;
using engine_test::start_listening;
using nlohmann::json;

const std::string kFixtures = SIDECAR_FIXTURES_DIR;

httplib::MultipartFormDataItems check_form(const std::string& model, const std::string& ids) {
    return {{"model", model, "modelo.ifc", "application/octet-stream"},
            {"ids", ids, "requisitos.ids", "application/xml"}};
}

std::string model_text(const std::string& data) {
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(),(),'','','');\n"
           "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n" +
           data + "ENDSEC;\nEND-ISO-10303-21;\n";
}

void expect_healthy(httplib::Client& client) {
    auto health = client.Get("/health");
    ASSERT_TRUE(health) << "the engine no longer answers";
    EXPECT_EQ(health->status, 200);
}

// The last line of a streamed check.
json streamed_answer(httplib::Client& client, const httplib::MultipartFormDataItems& form) {
    auto answer = client.Post("/quenda/ids", {{"Accept", "application/x-ndjson"}}, form);
    if (!answer) return nullptr;
    std::istringstream lines(answer->body);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty()) last = line;
    return json::parse(last, nullptr, false);
}

TEST(EngineHostileInput, QuendaAnswersModelsMadeToCostMoreThanTheirSize) {
    auto engine = start_listening();
    httplib::Client client("127.0.0.1", engine->port);
    client.set_read_timeout(120, 0);
    const std::string ids = file_text(kFixtures + "/wall_material.ids");
    for (bool streamed : {false, true}) {
        // 340 bytes whose material set lists itself nine times
        auto form = check_form(file_text(kFixtures + "/self_listing_material.ifc"), ids);
        json body;
        if (streamed) {
            body = streamed_answer(client, form);
        } else {
            auto answer = client.Post("/quenda/ids", form);
            ASSERT_TRUE(answer);
            body = json::parse(answer->body);
        }
        ASSERT_TRUE(body.is_object()) << "streamed " << streamed;
        EXPECT_EQ(body["report"]["summary"]["failed"], 1) << body.dump().substr(0, 400);
        EXPECT_EQ(body["report"]["documents"][0]["specifications"][0]["failures"][0]["reason"],
                  "el material Capas no está entre los permitidos: Ladrillo");
        EXPECT_LT(body.dump().size(), 64u * 1024u) << "a report in proportion to the model";
    }
    expect_healthy(client);
}

// The engine held to 1.5 GB of address space, as a busy machine might leave it. The instance table
// used to be reserved for every ';' in the file: 56 bytes each, 1.7 GB for a 30 MB comment, and
// the exception from that ended the engine.
TEST(EngineHostileInput, QuendaKeepsServingAModelWhoseDataIsACommentFullOfSemicolons) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    auto engine = start_listening({"/bin/sh", {"-c", "ulimit -v 1500000 && exec '" IFC_SIDECAR_BIN "'"}});
    httplib::Client client("127.0.0.1", engine->port);
    client.set_read_timeout(120, 0);
    const std::string model = model_text("/*" + std::string(30'000'000, ';') + "*/\n");
    json last = streamed_answer(client, check_form(model, file_text(kFixtures + "/wall_material.ids")));
    ASSERT_TRUE(last.is_object()) << "no answer";
    EXPECT_EQ(last["status"], 200) << last.dump().substr(0, 400);
    EXPECT_EQ(last["report"]["summary"]["specifications"], 1);
    expect_healthy(client);
#endif
}

std::size_t lines_containing(const engine_test::Engine& engine, const std::string& text) {
    std::size_t count = 0;
    for (const auto& e : engine.seen)
        if (e.kind == CommandEvent::Kind::Stderr && e.data.find(text) != std::string::npos) ++count;
    return count;
}

TEST(EngineHostileInput, OstrinoRefusesHostileFormsInWordsAndInFewLogLines) {
    auto engine = start_listening();
    httplib::Client client("127.0.0.1", engine->port);
    client.set_read_timeout(120, 0);

    struct Case {
        const char* name;
        std::string body;
        int status;
        std::string es_part;  // of the first problem
    };
    auto dated = [](const char* date) {
        return json{
            {"info", {{"title", "Muros"}, {"date", date}}},
            {"specifications",
             json::array({{{"name", "Muros"},
                           {"ifcVersions", {"IFC4"}},
                           {"applicability",
                            json::array({{{"facet", "entity"}, {"name", {{"simpleValue", "IFCWALL"}}}}})},
                           {"requirements", json::array()}}})}}
            .dump();
    };
    const Case cases[] = {
        {"30 MiB of '['", std::string(30u << 20, '['), 400, "anida más de"},
        {"deep but short", std::string(40, '[') + std::string(40, ']'), 400, "anida más de"},
        {"a date of dashes", dated("2024------"), 422, "info.date: debe ser una fecha"},
        {"a month that is not", dated("2024-13-01"), 422, "info.date: debe ser una fecha"},
        {"a day the month lacks", dated("2023-02-29"), 422, "info.date: debe ser una fecha"},
    };
    for (const auto& c : cases) {
        auto answer = client.Post("/ostrino/api/write", c.body, "application/json");
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->status, c.status) << c.name << ": " << answer->body.substr(0, 300);
        for (const auto& [header, value] : answer->headers)
            EXPECT_EQ(header.find("EXCEPTION"), std::string::npos)
                << c.name << ": " << header << ": " << value;
        auto parsed = json::parse(answer->body, nullptr, false);
        ASSERT_TRUE(parsed.is_object() && parsed["problems"].is_array() && !parsed["problems"].empty())
            << c.name << ": " << answer->body.substr(0, 300);
        const auto& problems = parsed["problems"];
        EXPECT_NE(problems[0]["es"].get<std::string>().find(c.es_part), std::string::npos)
            << c.name << ": " << problems[0];
    }

    // A million empty specifications: a problem or more each, but a log of a few lines.
    std::string million = R"({"info": {"title": "Muros"}, "specifications": [{})";
    for (int i = 1; i < 1'000'000; ++i) million += ",{}";
    million += "]}";
    auto answer = client.Post("/ostrino/api/write", million, "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 422);
    auto problems = json::parse(answer->body)["problems"];
    EXPECT_LE(problems.size(), 1001u);
    EXPECT_NE(problems.back()["es"].get<std::string>().find("más problemas"), std::string::npos);
    ASSERT_TRUE(engine->wait_for_line("more problems"));
    EXPECT_LE(lines_containing(*engine, "IDS form refused: specifications["), 10u);
    expect_healthy(client);
}

// A route that throws, on a real server over loopback: the answer is a Spanish text with the
// status of what went wrong, no header names the exception, and the server serves on.
TEST(EngineRouteFailure, AThrowingRouteIsAnsweredInWordsAndTheServerGoesOn) {
    httplib::Server server;
    ifc_sidecar::install_route_failure_answer(server);
    server.Get("/memory", [](const httplib::Request&, httplib::Response&) { throw std::bad_alloc(); });
    server.Get("/fault", [](const httplib::Request&, httplib::Response&) {
        throw std::invalid_argument("stoi\r\nX-Injected: 1");
    });
    server.Get("/thrown", [](const httplib::Request&, httplib::Response&) { throw 42; });
    server.Get("/fine",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // Bound means listening: a request waits in the queue until the loop takes it.
    std::thread serving([&] { server.listen_after_bind(); });
    httplib::Client client("127.0.0.1", port);
    struct Case {
        const char* path;
        int status;
        const char* error;
    } cases[] = {
        {"/memory", 507, "No hay memoria suficiente para atender la solicitud."},
        {"/fault", 500, "La solicitud no se pudo atender por un error interno."},
        {"/thrown", 500, "La solicitud no se pudo atender por un error interno."},
    };
    for (const auto& c : cases) {
        auto answer = client.Get(c.path);
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->status, c.status) << c.path;
        EXPECT_EQ(json::parse(answer->body)["error"], c.error) << c.path;
        for (const auto& [header, value] : answer->headers) {
            EXPECT_EQ(header.find("EXCEPTION"), std::string::npos) << c.path << ": " << header;
            EXPECT_EQ(value.find("stoi"), std::string::npos) << c.path << ": " << header << ": " << value;
        }
    }
    auto fine = client.Get("/fine");
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->body, "ok");
    server.stop();
    serving.join();
}

}  // namespace
