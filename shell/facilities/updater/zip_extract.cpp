/*
 * Unpacks one installer from a ZIP held in memory, in two steps: `find_installer_entry` vets the
 * entry names and picks a candidate, then `extract_zip_entry` streams it to disk. Each step opens
 * its own libzip handle over the caller's bytes, and the `ZipEntry` is all that links them, so
 * both must be given the same archive. The size limit is applied twice, first to the declared size
 * and then to the bytes that really come out.
 */
#include "zip_extract.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <vector>

#include "shell/c_handle.hpp"

namespace shell::facilities::updater {
namespace {

using ZipArchive = CHandle<zip_t, zip_discard>;
using ZipFile = CHandle<zip_file_t, zip_fclose>;
using ZipSource = CHandle<zip_source_t, zip_source_free>;

Error invalid(const std::string& why) {
    return make_error("invalid_archive", "invalid update archive: " + why);
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return ascii_lower(c); });
    return out;
}

// Device names Windows opens instead of a file, with or without an extension.
bool is_reserved_device_name(std::string_view component) {
    // Cutting at the first dot and then dropping spaces makes "NUL.tar.gz" and "com1 .txt" compare
    // as "nul" and "com1".
    auto stem = ascii_lower(component.substr(0, component.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    static constexpr std::string_view kFixed[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    if (std::find(std::begin(kFixed), std::end(kFixed), stem) != std::end(kFixed)) return true;
    // Names shorter than four characters leave here, so plain "com" is allowed and the suffix
    // taken next is never empty. "com10" is allowed too, as its suffix is two characters long and
    // no superscript digit.
    if (stem.size() < 4 || (stem.substr(0, 3) != "com" && stem.substr(0, 3) != "lpt")) return false;
    const auto digit = std::string_view(stem).substr(3);
    // COM0-9 and LPT0-9, and the superscript digits Windows also treats as numbers.
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

bool is_safe_component(std::string_view component) {
    if (component.empty()) return false;
    // Trailing dots and spaces are dropped by Windows (which also rules out "." and "..").
    if (component.back() == '.' || component.back() == ' ') return false;
    for (const char c : component) {
        // Where plain `char` is signed, UTF-8 bytes from 0x80 up are negative and would count as
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        // ':' names an alternate data stream or a drive; the rest Windows refuses in file names.
        if (byte < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return false;
    }
    return !is_reserved_device_name(component);
}

// Relative names made of safe components; a directory entry ends in one separator.
bool is_safe_entry_name(std::string_view name) {
    // Only one separator is removed: "dir/" is checked as "dir", while "dir//" still ends in an
    // empty component and is refused.
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    // Checks one component per round, splitting at either separator. "a/../b" fails at "..", which
    // ends in a dot, and "a//b" fails at the empty component between the separators.
    while (true) {
        const auto end = name.find_first_of("/\\");
        if (!is_safe_component(name.substr(0, end))) return false;
        if (end == std::string_view::npos) return true;
        name.remove_prefix(end + 1);
    }
}

// The name as Windows would tell it from others.
std::string comparison_key(std::string_view name) {
    // Folds case, separators and the directory mark, so that "Bin\Tool/" and "bin/tool" give the
    // same key. A file and a directory of the same name therefore collide as well.
    auto key = ascii_lower(name);
    std::replace(key.begin(), key.end(), '\\', '/');
    if (!key.empty() && key.back() == '/') key.pop_back();
    return key;
}

bool is_top_level_file(std::string_view name) {
    return name.find_first_of("/\\") == std::string_view::npos;
}

// The zero passed for the free flag leaves the buffer with the caller, and libzip reads from it
// without a copy. The bytes behind `archive` must therefore outlive the returned handle.
Result<ZipArchive> open_archive(std::span<const std::uint8_t> archive) {
    zip_error_t error;
    zip_error_init(&error);
    ZipSource source(zip_source_buffer_create(archive.data(), archive.size(), 0, &error));
    if (!source) {
        zip_error_fini(&error);
        return invalid("cannot be read");
    }
    ZipArchive zip(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    // The message is copied out before `zip_error_fini`, which may free the text it points to.
    const std::string open_error = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (!zip) return invalid(open_error);
    // A successful open takes over the source, so keeping it here would free it twice. After a
    // failed open the source still belongs to this function, and its handle frees it.
    source.release();  // the archive owns it now
    return zip;
}

}  // namespace

Result<std::optional<ZipEntry>> find_installer_entry(
    std::span<const std::uint8_t> archive, const std::function<bool(std::string_view)>& is_installer,
    std::uint64_t max_bytes) {
    auto zip = open_archive(archive);
    if (!zip) return zip.error();
    // Holds comparison keys, not the names as written, so "Setup.exe" and "setup.exe" count as a
    // repeat.
    std::set<std::string> seen;
    std::vector<ZipEntry> candidates;
    const zip_int64_t count = zip_get_num_entries(zip->get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        // libzip marks in `valid` which fields it filled in; name and size are used below, so both
        // must be there.
        if (zip_stat_index(zip->get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 ||
            (stat.valid & ZIP_STAT_SIZE) == 0)
            return invalid("an entry cannot be read");
        const std::string name = stat.name;
        if (!is_safe_entry_name(name))
            return invalid("entry \"" + name + "\" has a name that is not safe to unpack");
        if (!seen.insert(comparison_key(name)).second) return invalid("entry \"" + name + "\" appears twice");
        // A match does not end the loop, because a bad name in a later entry must still refuse the
        // whole archive. Directory entries drop out here, as their trailing separator keeps them
        // from counting as top-level files.
        if (is_top_level_file(name) && is_installer(name)) candidates.push_back({index, name, stat.size});
    }
    // Finding no installer is a successful, empty answer, distinct from an archive that is
    // refused.
    if (candidates.empty()) return std::optional<ZipEntry>{};
    // Choosing by name makes the result independent of the order of entries in the archive. The
    // comparison is by byte, so "B.exe" comes before "a.exe".
    const auto first =
        *std::min_element(candidates.begin(), candidates.end(),
                          [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    if (first.size > max_bytes)
        return invalid("entry \"" + first.name + "\" expands to more than " + std::to_string(max_bytes) +
                       " bytes");
    return std::optional<ZipEntry>(first);
}

Result<void> extract_zip_entry(std::span<const std::uint8_t> archive, const ZipEntry& entry,
                               const std::filesystem::path& target, std::uint64_t max_bytes) {
    auto zip = open_archive(archive);
    if (!zip) return zip.error();
    // The entry is found by its index; its name serves just for messages, and the place of the
    // output comes from `target` alone. Declared after `zip`, the file handle is closed before the
    // archive is discarded.
    ZipFile file(zip_fopen_index(zip->get(), entry.index, 0));
    if (!file) return invalid("entry \"" + entry.name + "\" cannot be opened");
    const auto fail = [&target](Error error) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        return error;
    };
    // Opened once the entry itself could be opened, so an unreadable archive does not truncate an
    // existing target.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return make_error("write_failed", "cannot write " + target.string());
    std::uint64_t written = 0;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const zip_int64_t read = zip_fread(file.get(), buffer.data(), buffer.size());
        if (read < 0) return fail(invalid("entry \"" + entry.name + "\" is damaged"));
        if (read == 0) break;
        // Counted before writing, so no more than `max_bytes` are handed to the stream. With a
        // limit of 100000, a first read of 65536 is written, and a second of the same size brings
        // the count to 131072 and fails first.
        written += static_cast<std::uint64_t>(read);
        if (written > max_bytes)
            return fail(invalid("entry \"" + entry.name + "\" expands to more than " +
                                std::to_string(max_bytes) + " bytes"));
        out.write(buffer.data(), static_cast<std::streamsize>(read));
    }
    // Closing flushes what is still buffered and can fail itself. A failed write in the loop
    // leaves the stream in its error state, so the one test after this covers both.
    out.close();
    if (!out) return fail(make_error("write_failed", "cannot write " + target.string()));
    return {};
}

}  // namespace shell::facilities::updater
