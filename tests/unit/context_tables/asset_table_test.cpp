/*
 * Checks the embedded asset table. It holds one Brotli-compressed entry that unpacks to the
 * placeholder page, which must also match dist/index.html byte for byte. Lookups succeed only for
 * the exact path "/index.html", and the table carries no CSP hashes. A table built by hand from
 * damaged streams (truncated, with a trailing byte, junk or empty) must give nothing rather than
 * partial bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "context/tables/asset_table.hpp"

namespace zuva::context {
namespace {

// The placeholder page, line by line.
const std::string kPage =
    "<!doctype html><meta charset=\"utf-8\"><title>ZUVA</title>\n"
    "<body style=\"background:#0b1020;color:#eee;font-family:system-ui;display:grid;place-items:center;"
    "height:100vh;margin:0\">\n"
    "<p>Loading ZUVA\xE2\x80\xA6</p>\n"
    "</body>\n";

// Copies the bytes into a string so comparisons print readable text on failure.
std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(AssetTable, GivesThePlaceholderPageForItsExactPath) {
    // Pins the length of kPage, counting each escaped byte once, so an accidental edit to the
    // constant shows up here first.
    ASSERT_EQ(kPage.size(), 209u);
    const AssetTable table = embedded_asset_table();
    const std::optional<std::vector<std::uint8_t>> page = table.find("/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(text_of(*page), kPage);

    // Reading the source file as well keeps the embedded page and dist/index.html from drifting
    // apart.
    std::ifstream file(std::string(ZUVA_SOURCE_DIR) + "/dist/index.html", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), kPage);

    // Each of these differs from the stored path only by extension, leading slash, case, query,
    // fragment, trailing slash, doubled slash or dot segment. All must miss, because find matches
    // the exact text only.
    for (std::string_view other : {"/index.htm", "index.html", "/INDEX.HTML", "/", "", "/index.html?x",
                                   "/index.html#top", "/index.html/", "//index.html", "/./index.html"}) {
        EXPECT_FALSE(table.find(other)) << other;
    }
}

TEST(AssetTable, StoresOneBrotliStreamAndNoHashes) {
    const AssetTable table = embedded_asset_table();
    ASSERT_EQ(table.entries().size(), 1u);
    EXPECT_EQ(table.entries()[0].path, "/index.html");
    const std::span<const std::uint8_t> stored = table.entries()[0].stored;
    EXPECT_LT(stored.size(), kPage.size());
    // The stream header: the low four bits 1011 announce a 22-bit window.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0] & 0x0F, 0x0B);
    // Writes the compressed size into the test report, so changes in size show up across runs.
    RecordProperty("stored_bytes", static_cast<int>(stored.size()));

    EXPECT_TRUE(table.global_csp_hashes().empty());
    EXPECT_TRUE(table.page_csp_hashes().empty());
    EXPECT_TRUE(table.csp_hashes("/index.html").empty());
    EXPECT_TRUE(table.csp_hashes("/other").empty());
}

TEST(AssetTable, AStreamThatDoesNotUnpackGivesNothing) {
    // The damaged streams all start from the real stream, so only the damage makes them fail.
    const std::span<const std::uint8_t> good = embedded_asset_table().entries()[0].stored;
    const std::vector<std::uint8_t> cut(good.begin(),
                                        good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<std::uint8_t> trailing(good.begin(), good.end());
    trailing.push_back(0);
    const std::vector<std::uint8_t> junk = {0xFF, 0xFF, 0xFF, 0xFF};
    // Each stored span refers to the vectors above, which live until the end of the test.
    const AssetEntry entries[] = {{"/cut", cut}, {"/trailing", trailing}, {"/junk", junk}, {"/empty", {}}};
    const AssetTable table(entries, {}, {});
    for (const AssetEntry& entry : entries) {
        // The trailing case shows that even a complete stream fails when extra bytes follow it.
        EXPECT_FALSE(table.find(entry.path)) << entry.path;
    }
}

}  // namespace
}  // namespace zuva::context
