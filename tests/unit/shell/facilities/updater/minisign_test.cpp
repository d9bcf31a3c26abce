/*
 * Tests signature checking against keys and signatures produced by the minisign tool, not against
 * stored samples. The suite setup makes two key pairs and signs one payload in the prehashed and
 * the legacy form, and the tests then read those shared values without changing them. Rejection
 * cases are built by splitting a good signature into lines, altering one part, joining it again
 * and encoding the whole as Base64, the form the verifier takes. Each case also fixes the error
 * code, so that a malformed input, a foreign key and a failed check remain distinguishable.
 */
#include "updater/minisign.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "updater_test_support.hpp"

namespace shell::testing::updater {
namespace {

using shell::facilities::updater::decode_public_key;
using shell::facilities::updater::verify_minisign;

constexpr std::string_view kData = "MZ installer payload \x01\x02\x03 with some bytes";

// Keys and signatures are made once per test program by the minisign tool.
class MinisignTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory comes first because both keys are created in it, and the signatures need
        // the release key.
        dir_ = std::make_unique<TempDir>();
        key_ = std::make_unique<MinisignKey>(*dir_, "release");
        other_ = std::make_unique<MinisignKey>(*dir_, "other");
        prehashed_ = key_->sign(kData);
        legacy_ = key_->sign(kData, true);
    }
    static void TearDownTestSuite() {
        // Released in the reverse order of creation, so that the keys go while their directory
        // still exists.
        other_.reset();
        key_.reset();
        dir_.reset();
    }
    static inline std::unique_ptr<TempDir> dir_;
    static inline std::unique_ptr<MinisignKey> key_;
    static inline std::unique_ptr<MinisignKey> other_;
    static inline std::string prehashed_;
    static inline std::string legacy_;
};

// Splits text at line feeds. A final line feed does not produce an extra empty line: "a\nb\n" and
// "a\nb" both give two lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        // Without a further line feed, end is npos and the length is far too large, but substr
        // limits it to the rest of the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Ends every line with a line feed, including the last, so a text that lacked the final one gains
// it.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

// Changes one Base64 character, and with it the bytes it encodes.
std::string flip_char(std::string text, std::size_t at) {
    // An 'A' becomes 'B' and anything else becomes 'A', so the character changes whatever it was.
    // An index past the end throws instead of leaving the text unaltered.
    text.at(at) = text[at] == 'A' ? 'B' : 'A';
    return text;
}

std::string edit_line(const std::string& file, std::size_t line,
                      const std::function<std::string(std::string)>& edit) {
    // Lines count from zero: 0 is the untrusted comment, 1 the signature, 2 the trusted comment
    // and 3 the global signature.
    auto lines = lines_of(file);
    lines.at(line) = edit(lines.at(line));
    return join_lines(lines);
}

TEST_F(MinisignTest, AcceptsBothSignatureFormsMadeByMinisign) {
    const auto data = bytes_of(kData);
    for (const auto* file : {&prehashed_, &legacy_}) {
        const auto verdict = verify_minisign(key_->pubkey_setting(), base64(*file), data);
        EXPECT_TRUE(verdict) << verdict.error().message << "\n" << *file;
    }
    // Makes sure the two files really hold different signatures. If both were the same form, the
    // loop above would test one of them twice.
    EXPECT_NE(lines_of(prehashed_).at(1), lines_of(legacy_).at(1));
}

TEST_F(MinisignTest, AcceptsCarriageReturnLineEnds) {
    std::string crlf;
    // Adds a carriage return to every line, the trusted comment included, whose text is itself
    // signed. The verifier must therefore drop it before checking.
    for (const auto& line : lines_of(prehashed_)) crlf += line + "\r\n";
    EXPECT_TRUE(verify_minisign(key_->pubkey_setting(), base64(crlf), bytes_of(kData)));
}

// One altered input with the error code it must give. The key and the signature are callables, so
// their final text is produced when the case runs.
struct RejectCase {
    const char* name;
    const char* code;
    std::function<std::string()> pubkey;
    std::function<std::string()> signature;  // the value as the manifest carries it
    std::string data;
};

TEST_F(MinisignTest, RejectsEveryAlteration) {
    const auto pub = [] { return key_->pubkey_setting(); };
    // Captures the edited file by value: the edit happens while the table is built, the Base64
    // encoding when the case runs.
    const auto sig = [](const std::string& file) { return [file] { return base64(file); }; };
    const std::string data(kData);
    std::string flipped_data = data;
    // Changes a single bit and keeps the length, unlike the case where the data is cut short.
    flipped_data[5] ^= 0x01;

    // Where the damage falls decides the code. Character 40 of the signature line lies in decoded
    // byte 30, past the 2 algorithm bytes and 8 key id bytes, so the key still matches and only
    // the verification fails. Damage to the layout or the encoding gives invalid_signature
    // instead.
    const std::vector<RejectCase> cases = {
        {"another key", "signature_key_mismatch", [] { return other_->pubkey_setting(); }, sig(prehashed_),
         data},
        {"flipped data byte, prehashed", "signature_verification_failed", pub, sig(prehashed_), flipped_data},
        {"flipped data byte, legacy", "signature_verification_failed", pub, sig(legacy_), flipped_data},
        {"data cut short", "signature_verification_failed", pub, sig(prehashed_),
         data.substr(0, data.size() - 1)},
        {"flipped signature byte", "signature_verification_failed", pub,
         sig(edit_line(prehashed_, 1, [](std::string l) { return flip_char(l, 40); })), data},
        {"prehashed relabelled as legacy", "signature_verification_failed", pub,
         // "ED" -> "Ed": the second Base64 character turns from 'U' into 'W'
         sig(edit_line(prehashed_, 1,
                       [](std::string l) {
                           // One character is enough: 'D' and 'd' share their low four bits, so
                           // the third Base64 character is the same for both labels.
                           l.at(1) = 'W';
                           return l;
                       })),
         data},
        {"changed trusted comment", "signature_verification_failed", pub,
         sig(edit_line(prehashed_, 2, [](std::string l) { return l + "x"; })), data},
        {"flipped global signature byte", "signature_verification_failed", pub,
         sig(edit_line(prehashed_, 3, [](std::string l) { return flip_char(l, 10); })), data},
        {"signature text not Base64", "invalid_signature", pub, [] { return std::string("not base64!"); },
         data},
        {"signature line not Base64", "invalid_signature", pub,
         sig(edit_line(prehashed_, 1, [](std::string l) { return "*" + l.substr(1); })), data},
        {"signature line too short", "invalid_signature", pub,
         sig(edit_line(prehashed_, 1, [](std::string l) { return l.substr(0, 40); })), data},
        {"truncated after the trusted comment", "invalid_signature", pub, sig([] {
             // Keeps the first three lines and drops the global signature, which leaves the
             // trusted comment with nothing to vouch for it.
             auto lines = lines_of(prehashed_);
             lines.resize(3);
             return join_lines(lines);
         }()),
         data},
        {"truncated in the middle", "invalid_signature", pub,
         sig(prehashed_.substr(0, prehashed_.size() / 2)), data},
        {"empty", "invalid_signature", pub, [] { return std::string(); }, data},
        {"no untrusted comment", "invalid_signature", pub,
         sig(edit_line(prehashed_, 0, [](std::string) { return "comment: x"; })), data},
        {"no trusted comment prefix", "invalid_signature", pub,
         sig(edit_line(prehashed_, 2, [](std::string l) { return l.substr(9); })), data},
        {"the signature Base64 of a public key", "invalid_signature", pub, pub, data},
        {"public key not Base64", "invalid_public_key", [] { return std::string("@@@@"); }, sig(prehashed_),
         data},
        {"public key line only", "invalid_public_key",
         [] { return base64(lines_of(file_text(key_->public_file())).at(1)); }, sig(prehashed_), data},
        {"public key line cut", "invalid_public_key",
         [] {
             auto lines = lines_of(file_text(key_->public_file()));
             // 40 characters are still complete Base64 groups, so the line decodes, but to 30
             // bytes instead of the 42 of a public key. The refusal is thus about the length.
             lines[1].resize(40);
             return base64(join_lines(lines));
         },
         sig(prehashed_), data},
    };
    for (const auto& c : cases) {
        const auto verdict = verify_minisign(c.pubkey(), c.signature(), bytes_of(c.data));
        // Stops at the first alteration that is accepted, before an error is read from a
        // successful result.
        ASSERT_FALSE(verdict) << c.name;
        EXPECT_EQ(verdict.error().code, c.code) << c.name << ": " << verdict.error().message;
    }
}

TEST_F(MinisignTest, ReadsTheKeyIdOfThePublicKeyFile) {
    const auto key = decode_public_key(key_->pubkey_setting());
    ASSERT_TRUE(key) << key.error().message;
    // The comment line names the key id in the same hexadecimal form.
    const auto comment = lines_of(file_text(key_->public_file())).at(0);
    // Compares with text written by the tool itself, so both the byte order and the handling of
    // leading zeros must agree with it.
    EXPECT_NE(comment.find(shell::facilities::updater::key_id_hex(key->key_id)), std::string::npos)
        << comment;
    // A setting of the configured shape: the Base64 of the whole file, 152 characters, or 148
    // when the key id's hexadecimal form, which drops leading zeros, is two or more digits short.
    const auto size = key_->pubkey_setting().size();
    // With all sixteen digits the file has 113 bytes, which is 38 Base64 groups or 152 characters.
    // Two digits fewer make 111 bytes, 37 groups and 148 characters.
    EXPECT_TRUE(size == 152u || size == 148u) << size;
}

}  // namespace
}  // namespace shell::testing::updater
