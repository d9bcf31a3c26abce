/*
 * Turns received bytes into the text of one model, unpacking them with libzip when they begin as a
 * ZIP archive. The work is done in memory: model_text tests the signature, derives an output limit
 * from the packed size, finds the single .ifc entry and inflates it in chunks while counting what
 * comes out. Each failure ends in an ArchiveProblem with empty text, which the two wording
 * functions turn into a sentence.
 */
#include "ifc/model_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <memory>

namespace ifc_sidecar::ifc {

namespace {

// Discards instead of closing: the archive is only read, so there is nothing to write back.
struct ArchiveClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Judges an entry by its name alone. Directory entries end in a slash, and __MACOSX/ holds
// companion files that can carry the model's own ending. Case does not matter, so PLAN.IFC counts.
bool names_a_model(std::string_view name) {
    if (name.empty() || name.back() == '/' || name.starts_with("__MACOSX/")) return false;
    if (name.size() < 4) return false;
    std::string ending(name.substr(name.size() - 4));
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ending == ".ifc";
}

}  // namespace

bool is_archive(std::string_view bytes) {
    return bytes.starts_with(std::string_view("PK\x03\x04", 4));
}

std::size_t unpacked_limit(std::size_t archive_size) {
    constexpr std::size_t kFloor = std::size_t{256} << 20, kCeiling = std::size_t{2} << 30;
    // The comparison comes before the product so that the product cannot overflow. 1 MiB gives 50
    // MiB, raised to 256 MiB; 10 MiB gives 500 MiB; anything above about 41 MiB gives 2 GiB.
    return std::clamp(archive_size > kCeiling / 50 ? kCeiling : archive_size * 50, kFloor, kCeiling);
}

ModelText model_text(std::string bytes) {
    ModelText out;
    if (!is_archive(bytes)) {
        out.text = std::move(bytes);
        return out;
    }
    const std::size_t limit = unpacked_limit(bytes.size());
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer owned by `bytes`, which libzip reads in place: it must stay alive
    // and unchanged until the archive is discarded on return.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) return {ArchiveProblem::Unreadable, {}, {}};
    std::unique_ptr<zip_t, ArchiveClose> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // The archive takes over the source only when it opens, so this is the one path that frees
        // it by hand.
        zip_source_free(source);
        return {ArchiveProblem::Unreadable, {}, {}};
    }
    zip_int64_t model_index = -1;
    for (zip_int64_t i = 0, n = zip_get_num_entries(archive.get(), 0); i < n; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name || !names_a_model(name)) continue;
        // A second match is refused; without this test the last model in the archive would
        // silently win.
        if (model_index >= 0) return {ArchiveProblem::SeveralModels, {}, {}};
        model_index = i;
    }
    if (model_index < 0) return {ArchiveProblem::NoModel, {}, {}};
    auto index = static_cast<zip_uint64_t>(model_index);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The declared size only refuses early; the count of what comes out is what holds the bound.
    if (zip_stat_index(archive.get(), index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        stat.size > limit)
        return {ArchiveProblem::TooLarge, {}, {}};
    // Declared after the archive and so destroyed before it: the entry is closed while its archive
    // is still open.
    std::unique_ptr<zip_file_t, EntryClose> entry(zip_fopen_index(archive.get(), index, 0));
    if (!entry) return {ArchiveProblem::Unreadable, {}, {}};
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size <= limit)
        out.text.reserve(static_cast<std::size_t>(stat.size));
    char chunk[1 << 16];
    for (;;) {
        zip_int64_t n = zip_fread(entry.get(), chunk, sizeof chunk);
        if (n < 0) return {ArchiveProblem::Unreadable, {}, {}};
        if (n == 0) break;
        // Tested before appending, so the text never passes the limit, not even by one chunk.
        if (out.text.size() + static_cast<std::size_t>(n) > limit) return {ArchiveProblem::TooLarge, {}, {}};
        out.text.append(chunk, static_cast<std::size_t>(n));
    }
    out.inner_name = zip_get_name(archive.get(), index, 0);
    return out;
}

std::string_view archive_problem_es(ArchiveProblem problem) {
    switch (problem) {
        case ArchiveProblem::Unreadable:
            return "el archivo comprimido (.ifczip) está dañado";
        case ArchiveProblem::NoModel:
            return "el archivo comprimido (.ifczip) no contiene ningún modelo .ifc";
        case ArchiveProblem::SeveralModels:
            return "el archivo comprimido (.ifczip) contiene varios modelos .ifc; debe contener uno solo";
        case ArchiveProblem::TooLarge:
            return "el modelo del archivo comprimido (.ifczip) ocupa demasiado al descomprimirlo";
        // Listed instead of a default case, so that a compiler can warn when a new problem has no
        // wording.
        case ArchiveProblem::None:
            break;
    }
    return "";
}

std::string_view archive_problem_en(ArchiveProblem problem) {
    switch (problem) {
        case ArchiveProblem::Unreadable:
            return "the .ifczip archive is damaged";
        case ArchiveProblem::NoModel:
            return "the .ifczip archive holds no .ifc model";
        case ArchiveProblem::SeveralModels:
            return "the .ifczip archive holds several .ifc models; it must hold one";
        case ArchiveProblem::TooLarge:
            return "the model in the .ifczip archive inflates beyond the size the engine takes";
        case ArchiveProblem::None:
            break;
    }
    return "";
}

}  // namespace ifc_sidecar::ifc
