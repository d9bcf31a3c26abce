#pragma once
// Compressed request bodies (Content-Encoding gzip or deflate). The decompressed size is what the
// body limit bounds, so a body is measured by decompressing it into a small buffer, and stopped
// there once it passes the limit, before anything is handed on; only then is it decompressed a
// second time as it is read. Memory stays at the compressed size whatever the body inflates to.
#include <zlib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ifc_sidecar {

enum class BodyEncoding { Identity, Deflate, Unsupported };

// From a Content-Encoding value: "gzip", "x-gzip" and "deflate" (either wrapping) decompress;
// "identity" or nothing leaves the body as it is; anything else, also a list of several, is
// unsupported.
BodyEncoding body_encoding(std::optional<std::string_view> content_encoding);

enum class InflatedSize { Fits, TooLarge, Damaged };

struct InflateMeasure {
    InflatedSize verdict = InflatedSize::Damaged;
    std::size_t bytes = 0;  // the decompressed size, when it fits
};

InflateMeasure measure_inflated(std::string_view compressed, std::size_t max_bytes);

// Decompresses a body that measure_inflated found to fit, a piece at a time.
class BodyInflater {
public:
    explicit BodyInflater(std::string compressed);
    ~BodyInflater();
    BodyInflater(const BodyInflater&) = delete;
    BodyInflater& operator=(const BodyInflater&) = delete;

    // Up to `size` decompressed bytes; 0 at the end, -1 when the data is damaged.
    long read(char* out, std::size_t size);

private:
    std::string compressed_;
    std::string_view rest_;  // what zlib has not been handed yet
    z_stream stream_{};
    bool ready_ = false;
    bool finished_ = false;
};

}  // namespace ifc_sidecar
