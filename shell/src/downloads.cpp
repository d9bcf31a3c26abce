#include "shell/downloads.hpp"

#include <atomic>
#include <chrono>
#include <iterator>
#include <system_error>

#include "shell/utf8.hpp"

namespace shell {

namespace fs = std::filesystem;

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
