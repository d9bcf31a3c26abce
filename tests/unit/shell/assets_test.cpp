/*
 * Checks the table underneath path resolution: exact key lookup, buffers that belong to the
 * caller, and the state of a default-built table. The fixture compresses a few files, so each
 * successful get also proves that the content survives decompression.
 */
#include <gtest/gtest.h>

#include "asset_table_fixture.hpp"

namespace shell {
namespace {

using testing::as_text;
using testing::OwnedAssetTable;

class AssetTableTest : public ::testing::Test {
protected:
    // Two keys differ only in case, and one file is empty, so that an empty asset can be told
    // apart from a missing one.
    OwnedAssetTable assets{{"/index.html", "<!doctype html>shell"},
                           {"/Main.js", "upper"},
                           {"/main.js", "lower"},
                           {"/viewer/index.html", "<!doctype html>viewer"},
                           {"/empty.txt", ""}};
};

TEST_F(AssetTableTest, LookupIsExactAndCaseSensitive) {
    struct Case {
        std::string_view key;
        std::optional<std::string_view> content;
    };
    const Case cases[] = {
        {"/main.js", "lower"},
        {"/Main.js", "upper"},
        {"/MAIN.JS", std::nullopt},
        {"main.js", std::nullopt},    // the leading "/" is part of the key
        {"/main.js/", std::nullopt},  // no normalisation at this level
        {"/viewer/index.html", "<!doctype html>viewer"},
        {"/viewer", std::nullopt},
        {"/empty.txt", ""},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto bytes = assets.table().get(c.key);
        EXPECT_EQ(assets.table().contains(c.key), c.content.has_value()) << c.key;
        // Stops on a mismatch, so the content is dereferenced below only when both sides have a
        // value.
        ASSERT_EQ(bytes.has_value(), c.content.has_value()) << c.key;
        if (bytes) {
            EXPECT_EQ(as_text(*bytes), *c.content) << c.key;
        }
    }
}

TEST_F(AssetTableTest, EveryRequestGetsItsOwnBuffer) {
    auto first = assets.table().get("/main.js");
    ASSERT_TRUE(first.has_value());
    // Overwrites the returned buffer; the second get must still give the stored text.
    first->assign({'x'});
    EXPECT_EQ(as_text(*assets.table().get("/main.js")), "lower");
}

TEST(AssetTable, DefaultTableIsEmpty) {
    const AssetTable table;
    EXPECT_FALSE(table.contains("/index.html"));
    EXPECT_FALSE(table.get("/index.html").has_value());
    EXPECT_TRUE(table.entries().empty());
}

}  // namespace
}  // namespace shell
