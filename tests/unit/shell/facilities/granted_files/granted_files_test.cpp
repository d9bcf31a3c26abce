// The table of files the user handed over, and the facility pages read them through: only a token
// the table gave out reads anything, and the bytes arrive as they are.
#include "granted_files/granted_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <regex>
#include <set>
#include <thread>

#include "../../temp_dir.hpp"
#include "granted_files/granted_files_facility.hpp"
#include "shell/app.hpp"
#include "shell/binary_call.hpp"

namespace {

using shell::facilities::GrantedFiles;

// Exactly one member is set by the responders below: result after finish, bytes after
// finish_bytes. Tests look at which one is present to learn how the facility answered.
struct Answer {
    std::optional<shell::CommandResult> result;
    std::optional<std::string> bytes;
};

// Takes both kinds of answer. The promise can be fulfilled once, so a second answer to the same
// call would throw instead of passing unnoticed.
class RecordingBinaryResponder final : public shell::BinaryResponder {
public:
    void emit(const nlohmann::json&) override {}
    void finish(const shell::CommandResult& result) override { done_.set_value({result, std::nullopt}); }
    void finish_bytes(std::string bytes) override { done_.set_value({std::nullopt, std::move(bytes)}); }
    // A promise hands out its future once, so this may be called once per responder.
    std::future<Answer> answer() { return done_.get_future(); }

private:
    std::promise<Answer> done_;
};

// A JSON-only channel, as a page without byte answers would have.
class JsonResponder final : public shell::Responder {
public:
    void emit(const nlohmann::json&) override {}
    void finish(const shell::CommandResult& result) override { done_.set_value({result, std::nullopt}); }
    std::future<Answer> answer() { return done_.get_future(); }

private:
    std::promise<Answer> done_;
};

// The responder's concrete type is a template parameter because answer() belongs to the test
// classes and not to the Responder interface.
template <typename R>
Answer call(shell::facilities::GrantedFilesFacility& facility, std::string_view command,
            const nlohmann::json& args, std::shared_ptr<R> responder) {
    shell::AppHandle app(nullptr);
    shell::CallerInfo caller{"app://localhost", "main", "app://localhost/viewer/index.html", ""};
    // The future is taken before the call, so it makes no difference whether the facility answers
    // inside invoke or later from another thread.
    auto answer = responder->answer();
    shell::FacilityCall facility_call{app, command, args, caller, nullptr, nullptr, responder};
    facility.invoke(facility_call);
    // An answer that does not come within 20 seconds is recorded as a failure.
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return answer.get();
}

// The usual form, with a channel that accepts bytes. The test of a JSON-only page passes its own
// responder instead.
Answer call(shell::facilities::GrantedFilesFacility& facility, std::string_view command,
            const nlohmann::json& args) {
    return call(facility, command, args, std::make_shared<RecordingBinaryResponder>());
}

TEST(GrantedFiles, HandsOverEachGrantOnceInOrderUnderDistinctOpaqueTokens) {
    GrantedFiles files;
    // Both files have the same last name, so the name shown to a page cannot serve to tell them
    // apart; the tokens must.
    auto first = files.grant("planos/casa.ifc");
    auto second = files.grant("/srv/modelos/casa.ifc");
    EXPECT_EQ(first.name, "casa.ifc");
    EXPECT_EQ(second.name, "casa.ifc");
    EXPECT_NE(first.token, second.token);
    const std::regex opaque("[0-9a-f]{32}");
    EXPECT_TRUE(std::regex_match(first.token, opaque)) << first.token;
    EXPECT_EQ(first.token.find("casa"), std::string::npos);

    // Taking the list empties it but leaves the tokens valid: path_of still resolves both further
    // down.
    auto handed = files.take_handed_over();
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].token, first.token);
    EXPECT_EQ(handed[1].token, second.token);
    EXPECT_TRUE(files.take_handed_over().empty()) << "a reloaded page does not open the files again";

    // A relative name is taken from the folder the application was started in.
    EXPECT_EQ(files.path_of(first.token), std::filesystem::current_path() / "planos/casa.ifc");
    EXPECT_EQ(files.path_of(second.token), std::filesystem::path("/srv/modelos/casa.ifc"));
    // The path of a file that really was granted is still no token, so knowing it gives no access.
    EXPECT_FALSE(files.path_of("/srv/modelos/casa.ifc"));
    EXPECT_FALSE(files.path_of(""));
}

TEST(GrantedFiles, ADropReplacesAnEarlierDropNoPageTookButKeepsNamedFiles) {
    GrantedFiles files;
    // A named file is granted singly and waits in the list beside drops; the drops that follow do
    // not push it out.
    files.grant("/srv/modelos/inicio.ifc");
    files.grant_drop({"/home/ana/soltado-fuera.ifc"});  // let go where no page took it
    files.grant_drop({"/home/ana/a.ifc", "/home/ana/b.ifc"});

    auto handed = files.take_handed_over();
    std::vector<std::string> names;
    for (const auto& file : handed) names.push_back(file.name);
    // The named file keeps its place at the front, the first drop is gone, and the second follows
    // in its own order.
    EXPECT_EQ(names, (std::vector<std::string>{"inicio.ifc", "a.ifc", "b.ifc"}));
    EXPECT_EQ(files.path_of(handed[2].token), std::filesystem::path("/home/ana/b.ifc"));

    // The earlier list was already taken, so only c.ifc is waiting now.
    files.grant_drop({"/home/ana/c.ifc"});
    ASSERT_EQ(files.take_handed_over().size(), 1u) << "a taken drop is not replaced, only handed over once";
}

TEST(GrantedFilesFacility, ReadsAGrantedFileWholeAsBytes) {
    shell::testing::TempDir dir;
    // Larger than a pipe's buffer, with NULs and bytes that are no UTF-8.
    std::string content(300 * 1024, '\0');
    // 131 is odd, so every run of 256 positions holds all 256 byte values: 0, 131, 6, 137 and so
    // on. Text handling or a stop at a NUL would change the result.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) % 256);
    auto path = dir.write("modelo.ifc", content);
    auto files = std::make_shared<GrantedFiles>();
    auto granted = files->grant(path);
    shell::facilities::GrantedFilesFacility facility(files);

    auto pending = call(facility, "pending", nlohmann::json::object());
    ASSERT_TRUE(pending.result && *pending.result);
    EXPECT_EQ(**pending.result,
              nlohmann::json::parse(R"([{"token": ")" + granted.token + R"(", "name": "modelo.ifc"}])"));
    // The second request finds nothing waiting, yet the token from the first still reads the file
    // below. Being handed over and being readable are separate.
    auto again = call(facility, "pending", nlohmann::json::object());
    EXPECT_EQ(**again.result, nlohmann::json::array());

    auto read = call(facility, "read", {{"token", granted.token}});
    ASSERT_TRUE(read.bytes) << (read.result ? read.result->error().message : "");
    EXPECT_EQ(*read.bytes, content);
}

TEST(GrantedFilesFacility, RefusesWhatWasNotGrantedAndReportsUnreadableFiles) {
    shell::testing::TempDir dir;
    auto files = std::make_shared<GrantedFiles>();
    // This file exists and is readable, so its refusal below can come only from the missing grant.
    const auto secret = dir.write("secreto.ifc", "ISO-10303-21;");
    // Granting does not look at the disk. A missing file or a folder gets a token as well, and the
    // error appears when it is read.
    const auto missing = files->grant(dir.path() / "no-existe.ifc").token;
    const auto folder = files->grant(dir.path()).token;
    shell::facilities::GrantedFilesFacility facility(files);

    const struct {
        const char* what;
        nlohmann::json args;
        const char* code;
    } cases[] = {
        {"a path instead of a token", {{"token", secret.string()}}, "not_granted"},
        {"a token never given out", {{"token", std::string(32, '0')}}, "not_granted"},
        {"no token", nlohmann::json::object(), "bad_arguments"},
        {"a token that is no string", {{"token", 7}}, "bad_arguments"},
        {"a granted file that does not exist", {{"token", missing}}, "not_found"},
        {"a granted folder", {{"token", folder}}, "not_a_file"},
    };
    for (const auto& c : cases) {
        // The responder could take bytes, so content handed out by mistake would leave result
        // empty and fail the next check.
        auto answer = call(facility, "read", c.args);
        ASSERT_TRUE(answer.result) << c.what;
        ASSERT_FALSE(*answer.result) << c.what;
        EXPECT_EQ(answer.result->error().code, c.code) << c.what;
    }

    // The same file is granted now. What stops the read this time is the channel, which has no way
    // to carry bytes.
    auto granted = files->grant(secret).token;
    auto json_only = call(facility, "read", {{"token", granted}}, std::make_shared<JsonResponder>());
    ASSERT_FALSE(*json_only.result);
    EXPECT_EQ(json_only.result->error().code, "unsupported");
}

// A token reads its file once: the read that hands the bytes over revokes it, so a token left in
// a page, or leaked from it, reads nothing later. A failed read uses the token up as well.
TEST(GrantedFilesFacility, ATokenIsRevokedWhenItsFileIsHandedOver) {
    shell::testing::TempDir dir;
    auto files = std::make_shared<GrantedFiles>();
    const auto named = files->grant(dir.write("modelo.ifc", "ISO-10303-21;")).token;
    const auto missing = files->grant(dir.path() / "no-existe.ifc").token;
    shell::facilities::GrantedFilesFacility facility(files);

    auto first = call(facility, "read", {{"token", named}});
    ASSERT_TRUE(first.bytes) << first.result->error().message;
    EXPECT_EQ(*first.bytes, "ISO-10303-21;");
    auto failed = call(facility, "read", {{"token", missing}});
    ASSERT_TRUE(failed.result && !*failed.result);
    EXPECT_EQ(failed.result->error().code, "not_found");
    for (const auto& token : {named, missing}) {
        auto again = call(facility, "read", {{"token", token}});
        ASSERT_TRUE(again.result && !*again.result) << "a revoked token read its file";
        EXPECT_EQ(again.result->error().code, "not_granted");
        EXPECT_FALSE(files->path_of(token));
    }
}

// The kind of file is checked on the handle that is read. The granted name is flipped, as fast as
// the system allows, between a regular file and a FIFO: every read gets the file or a refusal at
// once, and none opens the FIFO after a check saw the file and then waits for a writer.
TEST(GrantedFiles, AFileSwappedForAFifoNeverHoldsTheReader) {
    namespace fs = std::filesystem;
    shell::testing::TempDir dir;
    const auto file = dir.write("real.ifc", "ISO-10303-21;");
    const auto fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto granted = dir.path() / "granted.ifc";
    fs::create_symlink(file, granted);

    std::atomic<bool> reading{true};
    std::thread flipper([&] {
        const auto next = dir.path() / "next";
        for (bool to_fifo = true; reading; to_fifo = !to_fifo) {
            std::error_code ignored;
            fs::create_symlink(to_fifo ? fifo : file, next, ignored);
            fs::rename(next, granted, ignored);  // replaces the name at once
        }
    });
    auto reads = std::async(std::launch::async, [&] {
        int unexpected = 0;
        for (int i = 0; i < 3000; ++i) {
            auto bytes = shell::facilities::read_granted_file(granted, 1 << 20);
            if (bytes ? *bytes != "ISO-10303-21;" : bytes.error().code != "not_a_file") ++unexpected;
        }
        return unexpected;
    });
    const bool finished = reads.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    reading = false;
    flipper.join();
    // Let a stuck reader go before judging, or the test would hang instead of failing.
    while (reads.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    ASSERT_TRUE(finished) << "a read waited for a writer on the FIFO";
    EXPECT_EQ(reads.get(), 0);
}

TEST(GrantedFiles, ReadStopsAtItsBound) {
    shell::testing::TempDir dir;
    auto path = dir.write("grande.ifc", std::string(1000, 'x'));
    // The bound is inclusive: 1000 bytes pass a bound of 1000. With 999 the read fails as a whole
    // and does not return a shortened file.
    EXPECT_EQ(shell::facilities::read_granted_file(path, 1000).value(), std::string(1000, 'x'));
    auto over = shell::facilities::read_granted_file(path, 999);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().code, "too_large");
}

}  // namespace
