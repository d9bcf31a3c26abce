// The .res parser on hand-built input: the real resource file has no string-named entries, and a
// parser that mis-steps over a name's padding would silently misread every record after it.

#include "res_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tarvela::test {
namespace {

// Builds a .res image in memory in the layout parse_res reads, one record per call. Tests add only
// the records they care about, since the constructor has already written the leading empty one.
class ResWriter {
public:
    // Comes to 32 bytes: 8 for the two sizes, 4 for each ordinal and 16 for the fixed fields.
    ResWriter() { record(std::uint16_t{0}, std::uint16_t{0}, 0, {}); }

    // The header is put together in its own buffer first, because its size has to be written ahead
    // of it.
    ResWriter& record(const ResId& type, const ResId& name, std::uint16_t language, const Bytes& data) {
        Bytes header;
        put_id(header, type);
        put_id(header, name);
        put32(header, 0);       // DataVersion
        put16(header, 0x0030);  // MemoryFlags
        put16(header, language);
        put32(header, 0);  // Version
        put32(header, 0);  // Characteristics
        put32(bytes_, static_cast<std::uint32_t>(data.size()));
        // The stored header size includes the two size fields themselves, hence the 8.
        put32(bytes_, static_cast<std::uint32_t>(header.size() + 8));
        bytes_.insert(bytes_.end(), header.begin(), header.end());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        // Added after the sizes are written, so the padding is not counted in them.
        pad(bytes_);
        return *this;
    }

    Bytes& bytes() { return bytes_; }

private:
    static void put16(Bytes& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void put32(Bytes& out, std::uint32_t v) {
        put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
        put16(out, static_cast<std::uint16_t>(v >> 16));
    }
    static void pad(Bytes& out) { out.resize(align4(out.size()), 0); }
    // Padding here is relative to a buffer that will sit at byte 8 of the record. As 8 is a
    // multiple of 4, it matches the parser's own alignment.
    static void put_id(Bytes& out, const ResId& id) {
        if (const auto* ordinal = std::get_if<std::uint16_t>(&id)) {
            put16(out, 0xFFFF);
            put16(out, *ordinal);
            return;
        }
        for (const char16_t unit : std::get<std::u16string>(id)) put16(out, static_cast<std::uint16_t>(unit));
        put16(out, 0);
        pad(out);
    }

    Bytes bytes_;
};

// Covers both outcomes of the padding step: PNGDATA fills 16 bytes with its NUL and needs none, AB
// fills 6 and needs 2. The data lengths 3 and 5 also force padding after each record.
TEST(ResFileParser, ReadsStringAndOrdinalIdsAcrossPadding) {
    ResWriter res;
    res.record(ResId{u"PNGDATA"}, std::uint16_t{7}, 0x0409, Bytes{1, 2, 3})
        .record(std::uint16_t{16}, ResId{u"AB"}, 0x0407, Bytes{9, 8, 7, 6, 5});

    const auto records = parse_res(res.bytes());
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].type, ResId{u"PNGDATA"});
    EXPECT_EQ(records[0].name, ResId{std::uint16_t{7}});
    EXPECT_EQ(records[0].language, 0x0409);
    EXPECT_EQ(records[0].memory_flags, 0x0030);
    EXPECT_EQ(records[0].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(records[1].type, ResId{std::uint16_t{16}});
    EXPECT_EQ(records[1].name, ResId{u"AB"});
    EXPECT_EQ(records[1].language, 0x0407);
    EXPECT_EQ(records[1].data, (Bytes{9, 8, 7, 6, 5}));
    // Each record matches one half of this query, the second by type and the first by name.
    EXPECT_EQ(find_resource(records, 16, 7), nullptr) << "a string name must not match an ordinal";
}

TEST(ResFileParser, RejectsMalformedFiles) {
    ResWriter res;
    res.record(std::uint16_t{3}, std::uint16_t{1}, 0x0409, Bytes{1, 2, 3, 4});
    const Bytes valid = res.bytes();
    // Shows that the untouched bytes parse, so the failures below come from the damage done to
    // them.
    ASSERT_NO_THROW(parse_res(valid));

    // The record under test starts at 32, right after the 32-byte leading empty record.
    constexpr std::ptrdiff_t kRecord = 32;
    Bytes oversized_header = valid;
    // Raises the header size from 32 to 36. That still fits in the file's 68 bytes, so the range
    // check passes and the comparison with the fields has to catch it.
    oversized_header[kRecord + 4] = static_cast<std::uint8_t>(oversized_header[kRecord + 4] + 4);

    const std::pair<const char*, Bytes> cases[] = {
        {"empty file", Bytes{}},
        {"no leading empty record", Bytes(valid.begin() + kRecord, valid.end())},
        {"data cut short", Bytes(valid.begin(), valid.end() - 2)},
        {"header cut short", Bytes(valid.begin(), valid.begin() + kRecord + 8)},
        {"header size disagrees with its fields", oversized_header},
    };
    for (const auto& [what, bytes] : cases) {
        EXPECT_ANY_THROW(parse_res(bytes)) << what;
    }
}

}  // namespace
}  // namespace tarvela::test
