/*
 * Turns a compiled resource file into a list of records, and the data of a version resource into a
 * tree of nodes. The fixed-width readers at the bottom of both parsers check each access against
 * the buffer, so a bad length ends in an exception. parse_res walks the records one after another,
 * and the version parser calls itself for each child. Both step over padding with align4, which
 * works because offsets count from a start that is itself aligned. Results own copies of their
 * bytes, while the lookup functions return pointers into those results.
 */
#include "res_file.hpp"

#include <fstream>
#include <stdexcept>

namespace tarvela::test {

namespace {

// Compares size with what is left after offset instead of adding the two, since the sum of large
// values could wrap round and pass. With 8 bytes, a read of 4 at offset 6 fails because only 2
// remain.
void require(ByteView bytes, std::size_t offset, std::size_t size) {
    if (offset > bytes.size() || size > bytes.size() - offset) {
        throw std::out_of_range("read of " + std::to_string(size) + " bytes at offset " +
                                std::to_string(offset) + " passes the end (" + std::to_string(bytes.size()) +
                                " bytes)");
    }
}

// Reads a type or name field at `offset`, advancing it past the field and its padding.
ResId read_res_id(ByteView header, std::size_t& offset) {
    // 0xFFFF marks an ordinal in the next two bytes. The field is then 4 bytes long and keeps the
    // offset aligned without padding.
    if (read_u16le(header, offset) == 0xFFFF) {
        const std::uint16_t ordinal = read_u16le(header, offset + 2);
        offset += 4;
        return ordinal;
    }
    std::u16string text;
    for (;;) {
        const std::uint16_t unit = read_u16le(header, offset);
        offset += 2;
        if (unit == 0) break;
        text.push_back(static_cast<char16_t>(unit));
    }
    // A two-character name at byte 12 ends at 18 with its NUL and moves on to 20; a
    // three-character one ends at 20 and needs no padding.
    offset = align4(offset);
    return text;
}

// A string id never matches, even one that spells the same number.
bool is_ordinal(const ResId& id, std::uint16_t value) {
    const auto* ordinal = std::get_if<std::uint16_t>(&id);
    return ordinal != nullptr && *ordinal == value;
}

// Offsets are relative to the start of the tree, which is also what padding aligns to.
VersionNode parse_version_node(ByteView tree, std::size_t start) {
    const std::size_t length = read_u16le(tree, start);
    // The header is three 16-bit fields: length, value length and type. Demanding 6 also keeps the
    // child loop moving, since a child of length 0 would leave its offset where it was.
    if (length < 6) throw std::runtime_error("version node shorter than its own header");
    require(tree, start, length);
    const std::size_t end = start + length;

    VersionNode node;
    node.value_length = read_u16le(tree, start + 2);
    node.type = read_u16le(tree, start + 4);
    std::size_t offset = start + 6;
    for (;;) {
        // Bounds the key by this node's end, so a missing NUL cannot make it run on into the next
        // node.
        if (offset + 2 > end) throw std::runtime_error("version node key runs past the node");
        const std::uint16_t unit = read_u16le(tree, offset);
        offset += 2;
        if (unit == 0) break;
        node.key.push_back(static_cast<char16_t>(unit));
    }
    offset = align4(offset);

    // Text lengths count UTF-16 units and binary lengths count bytes: a stored 5 means 10 bytes of
    // text but 5 of binary.
    const std::size_t value_bytes =
        node.type == 1 ? std::size_t{node.value_length} * 2 : std::size_t{node.value_length};
    if (value_bytes > 0) {
        if (offset + value_bytes > end) throw std::runtime_error("version node value runs past the node");
        node.value.assign(tree.begin() + static_cast<std::ptrdiff_t>(offset),
                          tree.begin() + static_cast<std::ptrdiff_t>(offset + value_bytes));
        offset = align4(offset + value_bytes);
    }

    // Whatever follows the value is children, back to back up to the node's end.
    while (offset < end) {
        VersionNode child = parse_version_node(tree, offset);
        // The child's length is read again because VersionNode does not keep it. It leaves out the
        // padding between siblings, so a child at 40 with length 30 puts the next one at 72.
        offset = align4(offset + read_u16le(tree, offset));
        node.children.push_back(std::move(child));
    }
    return node;
}

}  // namespace

// Asks for exactly the size the file system reports, so a file that yields fewer bytes throws
// instead of returning a zero-filled tail. An empty file gives an empty vector.
Bytes read_binary_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    Bytes bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

std::uint8_t read_u8(ByteView bytes, std::size_t offset) {
    require(bytes, offset, 1);
    return bytes[offset];
}

std::uint16_t read_u16le(ByteView bytes, std::size_t offset) {
    require(bytes, offset, 2);
    // The bytes are promoted to int for the shift, hence the cast back. B0 04 reads as 0x04B0.
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t read_u32le(ByteView bytes, std::size_t offset) {
    require(bytes, offset, 4);
    // Each byte is widened to unsigned before shifting; as an int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return std::uint32_t{bytes[offset]} | (std::uint32_t{bytes[offset + 1]} << 8) |
           (std::uint32_t{bytes[offset + 2]} << 16) | (std::uint32_t{bytes[offset + 3]} << 24);
}

std::uint32_t read_u32be(ByteView bytes, std::size_t offset) {
    require(bytes, offset, 4);
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

std::vector<ResourceRecord> parse_res(ByteView bytes) {
    std::vector<ResourceRecord> records;
    bool first = true;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::size_t data_size = read_u32le(bytes, offset);
        const std::size_t header_size = read_u32le(bytes, offset + 4);
        // Fixed fields after TYPE and NAME take 16 bytes; the two size fields 8 more.
        if (header_size < 8 + 4 + 4 + 16) throw std::runtime_error("resource header too small");
        require(bytes, offset, header_size);
        const ByteView header = bytes.subspan(offset, header_size);

        ResourceRecord record;
        std::size_t field = 8;
        record.type = read_res_id(header, field);
        record.name = read_res_id(header, field);
        record.data_version = read_u32le(header, field);
        record.memory_flags = read_u16le(header, field + 4);
        record.language = read_u16le(header, field + 6);
        record.version = read_u32le(header, field + 8);
        record.characteristics = read_u32le(header, field + 12);
        // Checks the walk over the two ids: with ordinals for both, field is 16 here and the
        // header must be 32 bytes. A wrong step over a name's padding shows up at this point.
        if (field + 16 != header_size) {
            throw std::runtime_error("resource header size " + std::to_string(header_size) +
                                     " disagrees with its fields (" + std::to_string(field + 16) + ")");
        }

        const std::size_t data_start = offset + header_size;
        require(bytes, data_start, data_size);
        record.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(data_start),
                           bytes.begin() + static_cast<std::ptrdiff_t>(data_start + data_size));
        // Padding is not part of data_size. After the last record this may land beyond the end,
        // which simply stops the loop, so a file without its final padding is accepted.
        offset = align4(data_start + data_size);

        // The leading record goes through the same parsing as the rest and is then checked and
        // dropped.
        if (first) {
            if (data_size != 0 || !is_ordinal(record.type, 0) || !is_ordinal(record.name, 0)) {
                throw std::runtime_error("not a 32-bit .res file: the leading empty record is missing");
            }
            first = false;
            continue;
        }
        records.push_back(std::move(record));
    }
    if (first) throw std::runtime_error("empty .res file");
    return records;
}

// Returns the first match. The pointer refers into records and lasts only as long as that vector
// is neither changed nor destroyed.
const ResourceRecord* find_resource(const std::vector<ResourceRecord>& records, std::uint16_t type,
                                    std::uint16_t name) {
    for (const auto& record : records) {
        if (is_ordinal(record.type, type) && is_ordinal(record.name, name)) return &record;
    }
    return nullptr;
}

VersionNode parse_version_tree(ByteView data) {
    return parse_version_node(data, 0);
}

std::u16string text_value(const VersionNode& node) {
    std::u16string text;
    // The i + 1 test copes with an empty value and ignores an odd last byte. A value without a NUL
    // is returned whole.
    for (std::size_t i = 0; i + 1 < node.value.size(); i += 2) {
        const auto unit = static_cast<char16_t>(node.value[i] | (node.value[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

// The pointers refer into node.children, so node must outlive them. No match gives an empty list.
std::vector<const VersionNode*> children_named(const VersionNode& node, std::u16string_view key) {
    std::vector<const VersionNode*> found;
    for (const auto& child : node.children) {
        if (child.key == key) found.push_back(&child);
    }
    return found;
}

std::string ascii(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t unit : text) {
        if (unit > 0x7F) throw std::runtime_error("non-ASCII character in resource text");
        out.push_back(static_cast<char>(unit));
    }
    return out;
}

}  // namespace tarvela::test
