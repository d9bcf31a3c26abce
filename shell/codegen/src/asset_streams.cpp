/*
 * Turns each frontend file into a brotli stream in a cache directory, compressing only when no
 * stream of the expected name is there. store_streams shares the files out among threads, largest
 * first; each thread runs store_one, which hashes the content, looks for the stream and writes it
 * if absent. Once all threads have ended, results are gathered in input order, and only a run
 * without errors goes on to delete streams that nothing uses.
 */
#include "shell/codegen/asset_streams.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include "shell/assets.hpp"
#include "shell/codegen/file_io.hpp"

namespace shell::codegen {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStreamExtension = ".br";

// The settings are part of the name, so quality 11 with window 22 gives 32 hex digits followed by
// "-q11w22.br", and another quality never picks up that file.
std::string stream_file_name(std::span<const std::uint8_t> content, int quality, int window_bits) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), content.data(), content.size());
    // 128 bits of the digest name the content well enough for a build cache.
    std::array<char, 33> hex{};
    // 16 bytes give 32 digits, and the 33rd place holds the terminating NUL.
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), 16);
    return std::string(hex.data()) + "-q" + std::to_string(quality) + "w" + std::to_string(window_bits) +
           std::string(kStreamExtension);
}

Result<StoredStream> store_one(const FrontendFile& file, const fs::path& dir,
                               const CompressionPolicy& policy) {
    auto content = read_file(file.source);
    if (!content) return content.error();
    StoredStream s{file.key, dir / stream_file_name(*content, policy.quality, policy.window_bits),
                   content->size(), 0, false};

    std::error_code ec;
    // Existence alone counts as a hit; the stream is not opened. This relies on files appearing
    // under their final name only when complete.
    if (const auto size = fs::file_size(s.stream_file, ec); !ec) {
        s.stream_size = size;
        s.reused = true;
        return s;
    }
    const Bytes stream = brotli_compress(*content, policy.quality, policy.window_bits);
    // Checked before writing, because a stream stored with the wrong window would be reused by
    // later runs without this test.
    if (brotli_window_bits(stream) != policy.window_bits)
        return make_error("compress",
                          file.source.string() + ": the encoder did not keep the requested window");
    if (auto written = write_file_if_changed(s.stream_file, std::span<const std::uint8_t>(stream)); !written)
        return written.error();
    s.stream_size = stream.size();
    return s;
}

// Also clears temporary files that an interrupted run left behind.
void remove_unused(const fs::path& dir, const std::vector<StoredStream>& used) {
    std::set<fs::path> keep;
    for (const auto& s : used) keep.insert(s.stream_file.filename());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const auto name = entry.path().filename();
        // "x.br.tmp" has the extension ".tmp", so leftovers need the second test. Files matching
        // neither are left alone.
        const bool ours = name.extension() == kStreamExtension ||
                          name.string().find(std::string(kStreamExtension) + ".tmp") != std::string::npos;
        std::error_code ignored;
        if (ours && !keep.contains(name)) fs::remove(entry.path(), ignored);
    }
}

// Largest first: the biggest file bounds the wall time, so it should not start last.
std::vector<std::size_t> largest_first(std::span<const FrontendFile> files) {
    // A file whose size cannot be read counts as 0 and sorts towards the end; store_one reports
    // the error if reading fails too.
    std::vector<std::pair<std::uintmax_t, std::size_t>> sized;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code ec;
        const auto size = fs::file_size(files[i].source, ec);
        sized.emplace_back(ec ? 0 : size, i);
    }
    // Sizes 10, 500, 10 give the order 1, 0, 2: equal sizes keep their input order.
    std::stable_sort(sized.begin(), sized.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::size_t> order;
    for (const auto& entry : sized) order.push_back(entry.second);
    return order;
}

}  // namespace

Result<std::vector<StoredStream>> store_streams(std::span<const FrontendFile> files, const fs::path& dir,
                                                const CompressionPolicy& policy, unsigned jobs) {
    if (sodium_init() < 0) return make_error("compress", "libsodium could not be initialised");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return make_error("compress", "cannot create " + dir.string() + ": " + ec.message());

    // One slot per file, written only by the worker that claimed its index, so the vector needs no
    // lock.
    std::vector<std::optional<Result<StoredStream>>> results(files.size());
    const std::vector<std::size_t> order = largest_first(files);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic increment hands each position to exactly one worker, and a worker stops once
        // its number is past the end.
        for (std::size_t n = next++; n < order.size(); n = next++) {
            const std::size_t i = order[n];
            // An exception escaping a thread would terminate the process, so it becomes that
            // file's error.
            try {
                results[i] = store_one(files[i], dir, policy);
            } catch (const std::exception& e) {
                results[i] = make_error("compress", files[i].source.string() + ": " + e.what());
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        // The calling thread is one of the workers: 8 jobs and 3 files start two threads. Zero
        // jobs or no files still leave a count of 1.
        const unsigned count = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(files.size())));
        for (unsigned t = 1; t < count; ++t) workers.emplace_back(work);
        work();
    }

    std::vector<StoredStream> streams;
    streams.reserve(files.size());
    // Leaving the block above joined the threads, so every slot is filled. The error returned is
    // the first in file order, not in time, and streams already written stay for the next run.
    for (auto& r : results) {
        if (!*r) return r->error();
        streams.push_back(std::move(r->value()));
    }
    remove_unused(dir, streams);
    return streams;
}

}  // namespace shell::codegen
