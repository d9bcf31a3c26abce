#pragma once
// Compressed bodies for the tests of the engine's HTTP front, made with zlib as a client would.
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace http_front_test {

enum class Wrapping { Gzip, Zlib };

// `repeat` copies of `piece`, compressed as one stream, without ever holding the whole input. A
// gigabyte of zeros takes seconds at the best compression and comes out four times as large at
// the fastest, still a few megabytes.
inline std::string compress(std::string_view piece, std::size_t repeat = 1,
                            Wrapping wrapping = Wrapping::Gzip, int level = Z_BEST_COMPRESSION) {
    z_stream stream{};
    const int bits = wrapping == Wrapping::Gzip ? 15 + 16 : 15;
    if (deflateInit2(&stream, level, Z_DEFLATED, bits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out;
    std::vector<Bytef> buffer(256 * 1024);
    for (std::size_t i = 0; i <= repeat; ++i) {
        const bool last = i == repeat;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream.avail_in = last ? 0 : static_cast<uInt>(piece.size());
        int status;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return out;
}

}  // namespace http_front_test
