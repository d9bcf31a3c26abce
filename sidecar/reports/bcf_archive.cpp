/*
 * Builds a BCF 2.1 archive wholly in memory and returns its bytes. bcf_archive first composes
 * every entry as text, giving each topic a folder named by a fresh GUID, and then zip_bytes packs
 * the list through libzip. The entry texts must stay alive and unchanged until the archive is
 * closed, because libzip reads them only then.
 */
#include "reports/bcf_archive.hpp"

#include <zip.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "ids/markup_escape.hpp"

namespace ifc_sidecar::reports {

namespace {

using ids::escape_markup;

std::string new_guid(std::mt19937_64& random) {
    std::uint64_t high = random(), low = random();
    // Overwrites the top four bits of the third group, which therefore starts with 4.
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    // Forces the top two bits to 10, so the fourth group starts with 8, 9, a or b.
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // RFC 4122 variant
    // 32 hexadecimal digits, 4 hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

std::string utc_now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // gmtime_r fills the local tm instead of a shared static one, and its UTC result is what makes
    // the literal Z in the format true.
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

struct ZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

using ArchiveFiles = std::vector<std::pair<std::string, std::string>>;  // name, content

std::string zip_bytes(const ArchiveFiles& files) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) throw std::runtime_error("cannot create the BCF archive");
    // The opened archive takes over one reference to the buffer and drops it on closing. This
    // extra reference keeps the buffer readable afterwards, and the unique_ptr releases it.
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create the BCF archive");
    for (const auto& [name, content] : files) {
        // The final 0 means libzip neither copies nor frees the content; it still belongs to
        // `files`.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes ownership of the source only on success, so after a failure it
            // must be freed here.
            if (source) zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name + " to the BCF archive");
        }
    }
    // The entries are compressed and written at this point. A failed close leaves the archive
    // open, hence the discard.
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write the BCF archive");
    }
    std::string bytes;
    if (zip_source_open(buffer.get()) < 0) throw std::runtime_error("cannot read the BCF archive");
    char chunk[65536];
    zip_int64_t n;
    while ((n = zip_source_read(buffer.get(), chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(n));
    zip_source_close(buffer.get());
    return bytes;
}

}  // namespace

// With no topics the result is still an archive, holding only bcf.version.
std::string bcf_archive(const std::vector<BcfTopic>& topics) {
    ArchiveFiles files;
    files.emplace_back("bcf.version",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Version VersionId=\"2.1\">"
                       "<DetailedVersion>2.1</DetailedVersion></Version>\n");
    std::mt19937_64 random(std::random_device{}());
    // Taken once, so all topics of one export carry the same creation date.
    std::string date = utc_now();
    for (const auto& topic : topics) {
        std::string guid = new_guid(random);
        std::string viewpoint_guid = new_guid(random);
        // Topic texts go through escape_markup because they may hold markup characters. The GUID
        // and date consist of digits, letters and plain punctuation, so they are inserted
        // directly.
        std::string markup = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Markup>\n  <Topic Guid=\"" + guid +
                             "\" TopicType=\"" + escape_markup(topic.type) + "\" TopicStatus=\"" +
                             escape_markup(topic.status) + "\">\n    <Title>" + escape_markup(topic.title) +
                             "</Title>\n    <CreationDate>" + date +
                             "</CreationDate>\n    <CreationAuthor>Tarvela Desktop</CreationAuthor>\n"
                             "    <Description>" +
                             escape_markup(topic.description) + "</Description>\n  </Topic>\n";
        // Without a viewpoint the markup is closed at once and topic.selected is not used.
        if (!topic.viewpoint) {
            files.emplace_back(guid + "/markup.bcf", markup + "</Markup>\n");
            continue;
        }
        // The same GUID goes into the markup and the viewpoint file, tying the two together. The
        // file name is relative to the topic's folder.
        markup += "  <Viewpoints Guid=\"" + viewpoint_guid +
                  "\">\n    <Viewpoint>viewpoint.bcfv</Viewpoint>\n  </Viewpoints>\n</Markup>\n";
        std::string viewpoint = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VisualizationInfo Guid=\"" +
                                viewpoint_guid + "\">\n  <Components>\n    <Selection>\n";
        // Drops empty and repeated ids but keeps the order of first appearance: A, empty, B, A
        // gives A, B.
        std::unordered_set<std::string> seen;
        for (const auto& id : topic.selected)
            if (!id.empty() && seen.insert(id).second)
                viewpoint += "      <Component IfcGuid=\"" + escape_markup(id) + "\"/>\n";
        viewpoint +=
            "    </Selection>\n    <Visibility DefaultVisibility=\"true\"/>\n  "
            "</Components>\n</VisualizationInfo>\n";
        files.emplace_back(guid + "/markup.bcf", std::move(markup));
        files.emplace_back(guid + "/viewpoint.bcfv", std::move(viewpoint));
    }
    return zip_bytes(files);
}

}  // namespace ifc_sidecar::reports
