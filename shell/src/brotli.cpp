#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "shell/assets.hpp"
#include "shell/c_handle.hpp"

namespace shell {
namespace {

using DecoderPtr = CHandle<BrotliDecoderState, BrotliDecoderDestroyInstance>;
using EncoderPtr = CHandle<BrotliEncoderState, BrotliEncoderDestroyInstance>;

constexpr std::size_t kChunk = std::size_t{1} << 16;

}  // namespace

std::optional<Bytes> brotli_decompress(std::span<const std::uint8_t> stream) {
    DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    Bytes out;
    const std::uint8_t* next_in = stream.data();
    std::size_t avail_in = stream.size();
    for (;;) {
        const std::size_t used = out.size();
        out.resize(used + kChunk);
        std::uint8_t* next_out = out.data() + used;
        std::size_t avail_out = kChunk;
        const auto rc =
            BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.resize(out.size() - avail_out);
        switch (rc) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean the data is not what was stored.
                if (avail_in != 0) return std::nullopt;
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the whole stream was given: truncated
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return std::nullopt;
        }
    }
}

Bytes brotli_compress(std::span<const std::uint8_t> data, int quality, int window_bits) {
    // The streaming encoder, not BrotliEncoderCompress: the one-shot call answers an empty
    // input with a fixed stream announcing a 16-bit window, and every stored stream must
    // announce the window it was asked for.
    if (quality < BROTLI_MIN_QUALITY || quality > BROTLI_MAX_QUALITY ||
        window_bits < BROTLI_MIN_WINDOW_BITS || window_bits > BROTLI_MAX_WINDOW_BITS)
        throw std::invalid_argument("brotli: quality or window out of range");
    EncoderPtr encoder(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
    if (!encoder) throw std::bad_alloc();
    if (!BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY,
                                   static_cast<std::uint32_t>(quality)) ||
        !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN,
                                   static_cast<std::uint32_t>(window_bits)) ||
        !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_MODE, BROTLI_MODE_GENERIC) ||
        !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT,
                                   static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), 1u << 30))))
        throw std::runtime_error("brotli: encoder rejected a parameter");

    Bytes out;
    const std::uint8_t* next_in = data.data();
    std::size_t avail_in = data.size();
    do {
        const std::size_t used = out.size();
        out.resize(used + kChunk);
        std::uint8_t* next_out = out.data() + used;
        std::size_t avail_out = kChunk;
        if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &avail_in, &next_in,
                                         &avail_out, &next_out, nullptr))
            throw std::runtime_error("brotli: compression failed");
        out.resize(out.size() - avail_out);
    } while (!BrotliEncoderIsFinished(encoder.get()));
    return out;
}

std::optional<int> brotli_window_bits(std::span<const std::uint8_t> stream) {
    // RFC 7932 section 9.1; the bits are read least significant first from the first byte.
    if (stream.empty()) return std::nullopt;
    const unsigned b = stream[0];
    if ((b & 1u) == 0) return 16;
    const unsigned n = (b >> 1) & 7u;
    if (n != 0) return static_cast<int>(17 + n);
    const unsigned m = (b >> 4) & 7u;
    if (m == 1) return std::nullopt;  // reserved (large-window streams use it)
    if (m == 0) return 17;
    return static_cast<int>(8 + m);
}

}  // namespace shell
