/*
 * Checks the Brotli helpers by compressing data, reading the window size back from the stream
 * header and decompressing it again. A parameterized suite sends different kinds of input through
 * one fixed pair of settings, and the other tests vary the window, damage finished streams or ask
 * for settings out of range. Reading and decompressing report bad input as an empty optional,
 * while compressing throws std::invalid_argument for bad settings.
 */
#include <gtest/gtest.h>

#include <random>

#include "named_case.hpp"
#include "shell/assets.hpp"

namespace shell {
namespace {

Bytes text_bytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// The fixed seed makes the data repeatable from run to run. The distribution draws int because the
// standard does not allow byte-sized types for uniform_int_distribution, hence the cast.
Bytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(byte(gen));
    return out;
}

Bytes repeated(std::string_view unit, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

struct RoundTripCase : test_support::NamedCase {
    Bytes data;
};

class BrotliRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The settings every stored asset stream is made with.
TEST_P(BrotliRoundTrip, StoredStreamsDecodeToTheInputAndAnnounceWindow22) {
    const Bytes& data = GetParam().data;
    // Quality 11 is the format's highest and 22 is the window's base-two logarithm.
    const Bytes stream = brotli_compress(data, 11, 22);
    EXPECT_EQ(brotli_window_bits(stream), 22);
    const auto back = brotli_decompress(stream);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, data);
}

// The inputs cover the extremes: nothing at all, a single byte, random data that hardly
// compresses, and 15 bytes repeated 70,000 times, which makes 1,050,000 bytes of highly
// compressible text.
INSTANTIATE_TEST_SUITE_P(Table, BrotliRoundTrip,
                         ::testing::Values(RoundTripCase{"empty", {}}, RoundTripCase{"one_byte", {0x2A}},
                                           RoundTripCase{"html", text_bytes("<!doctype html><p>hola</p>")},
                                           RoundTripCase{"random_300k", random_bytes(300'000, 1)},
                                           RoundTripCase{"repetitive_1m",
                                                         repeated("function f(){}\n", 70'000)}),
                         test_support::case_name);

TEST(BrotliWindowBits, HeaderAnnouncesEveryWindowTheEncoderIsAskedFor) {
    const Bytes data = repeated("abc", 1000);
    // 10 to 24 is the whole range of windows in standard Brotli, so each header code an ordinary
    // encoder can produce is read once.
    for (int window = 10; window <= 24; ++window) {
        const Bytes stream = brotli_compress(data, 5, window);
        EXPECT_EQ(brotli_window_bits(stream), window);
        // The result is an optional compared directly with the data, so a failed decode counts as
        // unequal and fails here without being dereferenced.
        EXPECT_EQ(brotli_decompress(stream), data) << window;
    }
}

TEST(BrotliWindowBits, MalformedHeaders) {
    // With no bytes there is no header to read, which must give an empty result and not a default
    // window.
    EXPECT_FALSE(brotli_window_bits({}).has_value());
    // 0b0010001: the reserved code that only large-window streams use.
    const Bytes reserved = {0x11};
    EXPECT_FALSE(brotli_window_bits(reserved).has_value());
}

TEST(BrotliDecompress, RejectsDamagedStreams) {
    const Bytes data = repeated("asset bytes ", 5000);
    const Bytes stream = brotli_compress(data, 11, 22);
    // Guards the truncated case below: taking 4 bytes off the end needs a stream longer than that,
    // and more than 8 leaves a real stream to damage.
    ASSERT_GT(stream.size(), 8u);

    // The original stream stays complete here and only gains one byte, so refusing it requires the
    // decoder to check that the input ends where the stream does.
    Bytes trailing = stream;
    trailing.push_back(0);
    const struct {
        const char* name;
        Bytes stream;
    } damaged[] = {
        {"truncated", Bytes(stream.begin(), stream.end() - 4)},
        {"trailing_byte", trailing},
        {"not_brotli", text_bytes("this is not a brotli stream at all")},
    };
    for (const auto& d : damaged) EXPECT_FALSE(brotli_decompress(d.stream).has_value()) << d.name;
}

TEST(BrotliCompress, RejectsSettingsOutsideTheFormat) {
    // Each call breaks one limit and keeps the other setting valid: quality 12 is over 11, window
    // 25 is over 24 and window 9 is under 10.
    const Bytes data = text_bytes("x");
    EXPECT_THROW((void)brotli_compress(data, 12, 22), std::invalid_argument);
    EXPECT_THROW((void)brotli_compress(data, 11, 25), std::invalid_argument);
    EXPECT_THROW((void)brotli_compress(data, 11, 9), std::invalid_argument);
}

}  // namespace
}  // namespace shell
