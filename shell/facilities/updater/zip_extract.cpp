#include "zip_extract.hpp"

#include <zip.h>

#include <array>
#include <fstream>
#include <memory>
#include <string_view>

namespace shell::facilities::updater {
namespace {

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

Error invalid(const std::string& why) { return make_error("invalid_archive", "invalid update archive: " + why); }

// Only plain relative names: no root, no drive, no step upwards, whichever separator is used.
bool is_safe_entry_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    while (!name.empty()) {
        const auto end = name.find_first_of("/\\");
        if (name.substr(0, end) == "..") return false;
        if (end == std::string_view::npos) break;
        name.remove_prefix(end + 1);
    }
    return true;
}

}  // namespace

Result<void> extract_zip(std::span<const std::uint8_t> archive, const std::filesystem::path& directory) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceFree> source(
        zip_source_buffer_create(archive.data(), archive.size(), 0, &error));
    if (!source) {
        zip_error_fini(&error);
        return invalid("cannot be read");
    }
    std::unique_ptr<zip_t, ZipDiscard> zip(zip_open_from_source(source.get(), ZIP_RDONLY, &error));
    const std::string open_error = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (!zip) return invalid(open_error);
    source.release();  // the archive owns it now

    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        if (zip_stat_index(zip.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0)
            return invalid("an entry cannot be read");
        const std::string_view name = stat.name;
        if (!is_safe_entry_name(name)) return invalid("entry \"" + std::string(name) + "\" points outside the archive");
        const auto target = directory / std::filesystem::path(std::string(name)).relative_path();
        std::error_code ec;
        if (name.back() == '/') {
            std::filesystem::create_directories(target, ec);
            if (ec) return make_error("write_failed", "cannot create " + target.string() + ": " + ec.message());
            continue;
        }
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) return make_error("write_failed", "cannot create " + target.parent_path().string() + ": " + ec.message());

        std::unique_ptr<zip_file_t, ZipFileClose> entry(zip_fopen_index(zip.get(), index, 0));
        if (!entry) return invalid("entry \"" + std::string(name) + "\" cannot be opened");
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) return make_error("write_failed", "cannot write " + target.string());
        std::array<char, 64 * 1024> buffer;
        for (;;) {
            const zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (read < 0) return invalid("entry \"" + std::string(name) + "\" is damaged");
            if (read == 0) break;
            out.write(buffer.data(), static_cast<std::streamsize>(read));
        }
        out.close();
        if (!out) return make_error("write_failed", "cannot write " + target.string());
    }
    return {};
}

}  // namespace shell::facilities::updater
