#include "server/body_inflater.hpp"

#include <algorithm>
#include <climits>
#include <vector>

#include "server/request_head.hpp"

namespace ifc_sidecar {

namespace {

// 15 window bits, plus 32: the stream may be gzip or zlib, told apart by its first bytes. Senders
// of "deflate" differ on the wrapping; both are accepted.
constexpr int kAnyWrapping = 15 + 32;

// The input is handed to zlib in pieces that fit its 32-bit counters.
constexpr std::size_t kMaxPiece = UINT_MAX / 2;

bool init(z_stream& stream) {
    return inflateInit2(&stream, kAnyWrapping) == Z_OK;
}

void feed(z_stream& stream, std::string_view& rest) {
    if (stream.avail_in > 0 || rest.empty()) return;
    const auto piece = std::min(rest.size(), kMaxPiece);
    // zlib's input pointer is not const in its interface; it never writes through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
    stream.avail_in = static_cast<uInt>(piece);
    rest.remove_prefix(piece);
}

}  // namespace

BodyEncoding body_encoding(std::optional<std::string_view> content_encoding) {
    if (!content_encoding || content_encoding->empty() || equals_ignoring_case(*content_encoding, "identity"))
        return BodyEncoding::Identity;
    for (const char* name : {"gzip", "x-gzip", "deflate"})
        if (equals_ignoring_case(*content_encoding, name)) return BodyEncoding::Deflate;
    return BodyEncoding::Unsupported;
}

InflateMeasure measure_inflated(std::string_view compressed, std::size_t max_bytes) {
    z_stream stream{};
    if (!init(stream)) return {};
    // On the heap: a worker's stack keeps every page it ever touched.
    std::vector<Bytef> scratch(64 * 1024);
    std::size_t total = 0;
    InflateMeasure result;
    for (;;) {
        feed(stream, compressed);
        stream.next_out = scratch.data();
        stream.avail_out = static_cast<uInt>(scratch.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        total += scratch.size() - stream.avail_out;
        if (total > max_bytes) {
            result.verdict = InflatedSize::TooLarge;
            break;
        }
        if (status == Z_STREAM_END) {
            // Bytes after the end of the compressed stream are not part of any body.
            const bool trailing = stream.avail_in > 0 || !compressed.empty();
            result = trailing ? InflateMeasure{} : InflateMeasure{InflatedSize::Fits, total};
            break;
        }
        // Out of input before the end, or data that is not deflate: damaged either way.
        if (status != Z_OK || (stream.avail_in == 0 && compressed.empty() && stream.avail_out > 0)) break;
    }
    inflateEnd(&stream);
    return result;
}

BodyInflater::BodyInflater(std::string compressed) : compressed_(std::move(compressed)), rest_(compressed_) {
    ready_ = init(stream_);
}

BodyInflater::~BodyInflater() {
    if (ready_) inflateEnd(&stream_);
}

long BodyInflater::read(char* out, std::size_t size) {
    if (!ready_) return -1;
    if (finished_ || size == 0) return 0;
    feed(stream_, rest_);
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = static_cast<uInt>(std::min(size, kMaxPiece));
    const auto asked = stream_.avail_out;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END)
        finished_ = true;
    else if (status != Z_OK)
        return -1;
    return static_cast<long>(asked - stream_.avail_out);
}

}  // namespace ifc_sidecar
