#include "shell/downloads.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <iterator>
#include <system_error>

#include "shell/utf8.hpp"

namespace shell {

namespace fs = std::filesystem;

std::string safe_download_name(std::string_view suggested) {
    std::string name(suggested);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    if (name.empty() || name == "." || name == "..") return "descarga";
    return name;
}

namespace {

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Where the extension starts, or npos. A dot at the very start belongs to the name of a hidden
// file; a compression suffix takes the short extension before it along (".tar.gz").
std::size_t extension_start(std::string_view name) {
    const std::size_t last = name.rfind('.');
    if (last == std::string_view::npos || last == 0) return std::string_view::npos;
    static constexpr std::array<std::string_view, 6> kCompression{"gz", "bz2", "xz", "zst", "z", "bz"};
    const std::string_view final_extension = name.substr(last + 1);
    const bool compressed = std::any_of(kCompression.begin(), kCompression.end(),
                                        [&](std::string_view c) { return iequals(c, final_extension); });
    if (!compressed) return last;
    const std::size_t inner = name.rfind('.', last - 1);
    if (inner == std::string_view::npos || inner == 0) return last;
    const std::size_t inner_length = last - inner - 1;
    return inner_length >= 1 && inner_length <= 4 ? inner : last;
}

}  // namespace

std::string numbered_download_name(std::string_view name, unsigned n) {
    if (n == 0) return std::string(name);
    const std::size_t split = std::min(extension_start(name), name.size());
    return std::string(name.substr(0, split)) + " (" + std::to_string(n) + ")" +
           std::string(name.substr(split));
}

std::optional<fs::path> free_download_path(const fs::path& folder, std::string_view name) {
    // Far beyond any folder a person keeps, and a bound on the work when something is odd.
    constexpr unsigned kLimit = 10000;
    // Checked first: a missing folder would make every name look free.
    std::error_code folder_error;
    if (!fs::is_directory(folder, folder_error)) return std::nullopt;
    for (unsigned n = 0; n < kLimit; ++n) {
        fs::path candidate = folder / numbered_download_name(name, n);
        std::error_code error;
        const auto status = fs::symlink_status(candidate, error);
        if (status.type() == fs::file_type::not_found) return candidate;
        // Any other error (a folder we cannot search) would repeat for every candidate.
        if (error) return std::nullopt;
    }
    return std::nullopt;
}

std::string suggested_download_name(const fs::path& downloaded) {
    // A trailing separator leaves an empty last component; so does a bare root.
    const fs::path name = downloaded.filename();
    if (name.empty() || name == "." || name == "..") return "descarga";
    return utf8_lossy(name.native());
}

bool same_download_path(const fs::path& a, const fs::path& b) {
    auto ia = a.begin(), ea = a.end();
    auto ib = b.begin(), eb = b.end();
    // Iteration already merges separator runs; only the empty element a trailing separator adds
    // remains to be ignored.
    auto last_real = [](fs::path::iterator begin, fs::path::iterator end) {
        if (begin != end) {
            auto last = std::prev(end);
            if (last->empty()) return last;
        }
        return end;
    };
    ea = last_real(ia, ea);
    eb = last_real(ib, eb);
    for (; ia != ea && ib != eb; ++ia, ++ib)
        if (ia->native() != ib->native()) return false;
    return ia == ea && ib == eb;
}

namespace {

fs::path temporary_beside(const fs::path& to) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string name = "." + to.filename().native() + "." + std::to_string(stamp) + "-" +
                             std::to_string(counter.fetch_add(1)) + ".part";
    return to.parent_path() / name;
}

}  // namespace

DownloadMove move_download(const fs::path& from, const fs::path& to) {
    if (same_download_path(from, to)) return DownloadMove::unchanged;

    std::error_code error;
    const fs::path partial = temporary_beside(to);
    // copy_options::none refuses an existing file, so a name taken since it was made is never
    // overwritten.
    if (!fs::copy_file(from, partial, fs::copy_options::none, error)) {
        std::error_code ignored;
        if (error != std::errc::file_exists) fs::remove(partial, ignored);
        return DownloadMove::copy_failed;
    }
    fs::rename(partial, to, error);
    if (error) {
        fs::remove(partial, error);
        return DownloadMove::copy_failed;
    }
    fs::remove(from, error);
    if (error) return DownloadMove::delete_failed;
    return DownloadMove::moved;
}

}  // namespace shell
