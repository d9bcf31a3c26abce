// The parts of the engine's HTTP front that judge what arrives: where a request head ends and
// whether it keeps to the limits, and how far a compressed body inflates.
#include <gtest/gtest.h>

#include <string>

#include "compressed_body.hpp"
#include "named_case.hpp"
#include "server/body_inflater.hpp"
#include "server/request_head.hpp"

namespace {

using namespace ifc_sidecar;
using http_front_test::compress;
using http_front_test::Wrapping;

// Both limits are kept small so that the cases below can land exactly on them and one step past.
constexpr std::size_t kMaxHead = 200;
constexpr std::size_t kMaxFields = 3;

// The name sits in the base class, which is why each case opens with an inner pair of braces.
// head_bytes is compared for complete heads only, so the other cases leave it at 0.
struct HeadCase : test_support::NamedCase {
    std::string received;
    HeadState state;
    std::size_t head_bytes = 0;
};

class ScanHead : public testing::TestWithParam<HeadCase> {};

TEST_P(ScanHead, JudgesWhatHasArrived) {
    const auto& c = GetParam();
    const auto scan = scan_request_head(c.received, kMaxHead, kMaxFields);
    EXPECT_EQ(scan.state, c.state);
    if (c.state == HeadState::Complete) {
        EXPECT_EQ(scan.head_bytes, c.head_bytes);
    }
}

const std::string kGet = "GET /health HTTP/1.1\r\n";  // 22 bytes

// Sizes count every byte up to and including the empty line: 22 for the request line, 9 for "Host:
// a" with its line end and 2 for the empty line make 33. In the case at the size limit, the 7
// stands for "X: " and two line ends, so 22 + 3 + 171 + 4 = 200; taking off 6 instead gives 201.
// The case with four fields has no empty line yet: too many fields are refused before the head is
// complete.
INSTANTIATE_TEST_SUITE_P(
    Heads, ScanHead,
    testing::Values(
        HeadCase{{"nothing_yet"}, "", HeadState::Incomplete},
        HeadCase{{"request_line_cut_short"}, "GET /hea", HeadState::Incomplete},
        HeadCase{{"fields_without_the_empty_line"}, kGet + "Host: a\r\n", HeadState::Incomplete},
        HeadCase{{"complete_with_crlf"}, kGet + "Host: a\r\n\r\n", HeadState::Complete, 33},
        HeadCase{{"complete_with_bare_lf"}, "GET / HTTP/1.1\nHost: a\n\n", HeadState::Complete, 24},
        // What follows the head (a body, the next request) is not part of it.
        HeadCase{{"body_after_the_head"}, kGet + "\r\nbody", HeadState::Complete, 24},
        HeadCase{{"fields_at_the_limit"}, kGet + "A: 1\r\nB: 2\r\nC: 3\r\n\r\n", HeadState::Complete, 42},
        HeadCase{{"one_field_too_many"}, kGet + "A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n", HeadState::TooManyFields},
        HeadCase{{"size_at_the_limit"},
                 kGet + "X: " + std::string(kMaxHead - 22 - 7, 'x') + "\r\n\r\n",
                 HeadState::Complete,
                 kMaxHead},
        HeadCase{{"one_byte_over_the_limit"},
                 kGet + "X: " + std::string(kMaxHead - 22 - 6, 'x') + "\r\n\r\n",
                 HeadState::TooLarge},
        // A head that never ends is refused as soon as it is too long, not when it ends.
        HeadCase{{"endless_line"}, std::string(kMaxHead + 1, 'x'), HeadState::TooLarge}),
    test_support::case_name);

TEST(RequestHead, ReadsTheFieldsTheEngineNeedsBeforeTheBody) {
    const std::string head =
        "POST /quenda/revision HTTP/1.1\r\nHost: 127.0.0.1:1\r\ncontent-encoding:  gzip \r\n"
        "Content-Length: 12\r\n\r\n";
    const auto fields = parse_request_head(head);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->method, "POST");
    EXPECT_EQ(fields->target, "/quenda/revision");
    // The head spells this name in lower case and puts spaces on both sides of the value: names
    // match in any case and values come back trimmed.
    EXPECT_EQ(fields->find("Content-Encoding"), "gzip");
    EXPECT_EQ(fields->find("HOST"), "127.0.0.1:1");
    EXPECT_FALSE(fields->has("Origin"));
    // In turn: no target, no version, and a field line without a colon.
    for (const char* bad : {"GET\r\n\r\n", "GET /\r\n\r\n", "GET / HTTP/1.1\r\nno colon\r\n\r\n"})
        EXPECT_FALSE(parse_request_head(bad)) << bad;

    // Once a body is inflated, its old encoding and length no longer describe it. The named fields
    // are dropped whatever their case, the others stay in order, and the new length goes last,
    // before the empty line.
    EXPECT_EQ(head_with_length(head, {"Content-Encoding", "Content-Length"}, 4096),
              "POST /quenda/revision HTTP/1.1\r\nHost: 127.0.0.1:1\r\nContent-Length: 4096\r\n\r\n");
}

TEST(BodyInflater, MeasuresAndInflatesWhatFitsInBothWrappings) {
    const std::string text = "ISO-10303-21;\n#1=IFCWALL('muro');\n";
    for (const auto wrapping : {Wrapping::Gzip, Wrapping::Zlib}) {
        const std::string compressed = compress(text, 1000, wrapping);
        // The limit equals the inflated size, 34 bytes times 1000, so this also shows that a body
        // exactly at the limit fits.
        const auto measured = measure_inflated(compressed, text.size() * 1000);
        EXPECT_EQ(measured.verdict, InflatedSize::Fits);
        EXPECT_EQ(measured.bytes, text.size() * 1000);

        BodyInflater inflater(compressed);
        std::string inflated;
        char piece[777];
        // Any result that is not positive ends the loop, so the size check after it is what
        // catches a stream that stopped early. Pieces of 777 bytes do not line up with the 34-byte
        // text, so reads end in the middle of it.
        for (long n; (n = inflater.read(piece, sizeof piece)) > 0;)
            inflated.append(piece, static_cast<std::size_t>(n));
        EXPECT_EQ(inflated.size(), text.size() * 1000);
        EXPECT_EQ(inflated.substr(inflated.size() - text.size()), text);
    }
}

TEST(BodyInflater, StopsAtTheLimitAndRefusesDamage) {
    // 64 MiB of zeros in about 64 KiB: measured without ever holding more than a small buffer.
    const std::string bomb = compress(std::string(1024 * 1024, '\0'), 64);
    EXPECT_LT(bomb.size(), 128u * 1024u);
    EXPECT_EQ(measure_inflated(bomb, 64u * 1024u * 1024u).verdict, InflatedSize::Fits);
    // One byte less than the content is enough to turn the verdict.
    EXPECT_EQ(measure_inflated(bomb, 64u * 1024u * 1024u - 1).verdict, InflatedSize::TooLarge);

    // Taking off three bytes cuts into the eight-byte trailer of the gzip format: all four letters
    // could still be inflated, yet the body must count as damaged.
    const std::string small = compress("hola");
    struct Damaged {
        const char* name;
        std::string body;
    } damaged[] = {
        {"cut short", small.substr(0, small.size() - 3)},
        {"not compressed", "hola"},
        {"empty", ""},
        {"bytes after the end", small + "x"},
    };
    // A limit of 1000 is far above the four bytes of content, so size cannot be the reason for a
    // refusal.
    for (const auto& c : damaged)
        EXPECT_EQ(measure_inflated(c.body, 1000).verdict, InflatedSize::Damaged) << c.name;
}

TEST(BodyInflater, NamesWhatItDecompresses) {
    EXPECT_EQ(body_encoding(std::nullopt), BodyEncoding::Identity);
    EXPECT_EQ(body_encoding("identity"), BodyEncoding::Identity);
    // The gzip names and deflate share one value, as the inflater reads both wrappings.
    for (const char* name : {"gzip", "GZIP", "x-gzip", "deflate"})
        EXPECT_EQ(body_encoding(name), BodyEncoding::Deflate) << name;
    // A list such as "gzip, gzip" is refused as a whole rather than inflated once and passed on
    // still compressed.
    for (const char* name : {"br", "compress", "gzip, gzip", "zstd"})
        EXPECT_EQ(body_encoding(name), BodyEncoding::Unsupported) << name;
}

}  // namespace
