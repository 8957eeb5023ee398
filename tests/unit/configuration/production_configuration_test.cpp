// The embedded configuration and package metadata as the production build makes them: the values
// the product ships with, each pinned here.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "context/configuration.hpp"
#include "context/hosts.hpp"
#include "platform/updater/minisign.hpp"

namespace zuva::context {
namespace {

// Strict Base64 (standard alphabet, fill only where the length needs it); nothing for anything else.
std::optional<std::string> decode_base64(std::string_view text) {
    // A character's position in kAlphabet is its 6-bit value: 'A' gives 0 and '/' gives 63, since
    // find returns that index.
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Only whole four-character groups pass. A 5-character input fails here before any decoding,
    // and an empty input gives an empty string.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        // Each group packs its four 6-bit values into the low 24 bits of bits, first character
        // highest.
        std::uint32_t bits = 0;
        int fill = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            const bool last_group = i + 4 == text.size();
            // '=' counts as fill only in the last group and only at position 2 or 3, and at
            // position 2 only when position 3 is also '='. So "AB==" and "ABC=" are accepted,
            // while "A=B=" or a '=' in an earlier group falls through to the alphabet lookup and
            // fails.
            if (c == '=' && last_group && j >= 2 && (j == 3 || text[i + 3] == '=')) {
                ++fill;
                // Fill still shifts, so the real characters stay at the top of the 24 bits and the
                // byte extraction below is the same for every group.
                bits <<= 6;
                continue;
            }
            const auto at = kAlphabet.find(c);
            // Rejects any character outside the alphabet, such as whitespace or '-', and any real
            // character that comes after fill.
            if (at == std::string_view::npos || fill > 0)
                return std::nullopt;
            bits = (bits << 6) | static_cast<std::uint32_t>(at);
        }
        // The first byte is always written. One fill character leaves two bytes and two fill
        // characters leave one, so "AB==" yields a single byte.
        out.push_back(static_cast<char>((bits >> 16) & 0xFF));
        if (fill < 2)
            out.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (fill < 1)
            out.push_back(static_cast<char>(bits & 0xFF));
    }
    return out;
}

// Turns each byte into two uppercase hex digits, high nibble first, so byte 0x3A gives "3A".
std::string hex_upper(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        // The cast to unsigned char is needed because char may be signed. Without it a byte above
        // 127 would shift to a negative index into kDigits.
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

// Width and height from a PNG file's header; nothing when it is not a PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The 24 bytes are the 8-byte signature, the 4-byte chunk length, the 4-byte chunk type, then
    // width and height. A missing or shorter file fails the read and gives nothing.
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size()))
        return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(head.data()), 8) != "\x89PNG\r\n\x1a\n")
        return std::nullopt;
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
               (std::uint32_t{head[at + 2]} << 8) | std::uint32_t{head[at + 3]};
    };
    // Width is at offset 16 and height at offset 20, both big-endian, as the PNG header stores
    // them.
    return std::pair{be32(16), be32(20)};
}

TEST(ProductionConfiguration, Identity) {
    const auto config = make_configuration();
    EXPECT_EQ(config.product_name, "ZUVA");
    EXPECT_EQ(config.identifier, "app.korvane.desktop");
    // One source: project(VERSION) in CMakeLists.txt; the shipped release is 0.2.1.
    EXPECT_EQ(config.version, ZUVA_PROJECT_VERSION);
    // Pins the macro itself, so changing the project version also means changing this test.
    EXPECT_EQ(std::string(ZUVA_PROJECT_VERSION), "0.2.1");
    EXPECT_EQ(config.frontend_folder, "../dist");
    EXPECT_TRUE(config.windows.empty());
    EXPECT_FALSE(config.content_security_policy);
    EXPECT_TRUE(config.global_api);
    EXPECT_FALSE(config.freeze_prototype);
}

TEST(ProductionConfiguration, PackageMetadataFollowsTheVersion) {
    auto context = build_app_context(prepare_asset_table());
    ASSERT_TRUE(context) << context.error().message;
    const auto& metadata = context->package_metadata;
    EXPECT_EQ(metadata.name, "ZUVA");
    // The version is parsed, then printed back, and must match the macro text exactly. This ties
    // the package metadata to the configuration version.
    EXPECT_EQ(metadata.version.to_string(), ZUVA_PROJECT_VERSION);
    EXPECT_EQ(metadata.version.to_string(), context->configuration.version);
    EXPECT_EQ(metadata.authors, "ZUVA");
    EXPECT_EQ(metadata.description, "ZUVA desktop tray app");
    EXPECT_EQ(metadata.package_name, "zuva-desktop");
}

TEST(ProductionConfiguration, BundleIconsInOrderAndOnDisk) {
    const auto config = make_configuration();
    const std::vector<std::string> expected = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                               "icons/icon.png"};
    // The comparison is on whole vectors, so the order of the icons matters as well as their
    // names.
    ASSERT_EQ(config.bundle_icons, expected);
    // sizes[i] belongs to expected[i]. The @2x file of the 128 icon is 256 pixels square.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{32, 32}, {128, 128}, {256, 256}, {512, 512}};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(png_size(std::filesystem::path(ZUVA_SOURCE_DIR) / expected[i]), sizes[i]) << expected[i];
}

TEST(ProductionConfiguration, OnlyTheDeepLinkAndUpdaterExtensionsHaveSettings) {
    // The settings record has a place for these two extensions only.
    const auto config = make_configuration();
    ASSERT_TRUE(config.extension_settings.deep_link);
    EXPECT_EQ(config.extension_settings.deep_link->schemes, std::vector<std::string>{"zuva"});
    ASSERT_TRUE(config.extension_settings.updater);
    const auto& updater = *config.extension_settings.updater;
    EXPECT_EQ(updater.endpoints, std::vector<std::string>{"https://korvane.example/desktop/latest.json"});
    // The endpoint must be built from kMakerOrigin plus the path, not merely equal the literal
    // above.
    EXPECT_EQ(updater.endpoints.at(0), std::string(kMakerOrigin) + "/desktop/latest.json");
    EXPECT_EQ(kMakerHost, "korvane.example");
}

TEST(ProductionConfiguration, UpdaterKeyIsAMinisignPublicKeyNamingItsOwnId) {
    const auto config = make_configuration();
    ASSERT_TRUE(config.extension_settings.updater);
    const std::string text = config.extension_settings.updater->pubkey;
    // The text is Base64 of a whole minisign public key file: 152 characters are 38 groups, giving
    // 38 × 3 = 114 bytes.
    ASSERT_EQ(text.size(), 152u);
    EXPECT_EQ(text.find('='), std::string::npos);  // 114 bytes: no fill characters
    const auto file = decode_base64(text);
    ASSERT_TRUE(file) << "not Base64";
    ASSERT_EQ(file->size(), 114u);
    // The file is two 57-byte lines. The first is the comment line with its newline; the second is
    // 56 Base64 characters plus a newline.
    const std::string comment = file->substr(0, 57);
    const std::string key_line = file->substr(57);
    const std::string_view kPrefix = "untrusted comment: minisign public key: ";
    ASSERT_TRUE(comment.starts_with(kPrefix) && comment.ends_with('\n')) << comment;
    ASSERT_TRUE(key_line.ends_with('\n')) << key_line;
    // 56 characters decode to 42 bytes: the 2-byte algorithm tag, the 8-byte key id and the
    // 32-byte Ed25519 key.
    const auto key = decode_base64(std::string_view(key_line).substr(0, 56));
    ASSERT_TRUE(key && key->size() == 42u) << key_line;
    EXPECT_EQ(key->substr(0, 2), "Ed");
    // The id is stored little-endian and written as a number.
    std::string id = key->substr(2, 8);
    std::reverse(id.begin(), id.end());
    // Reversing turns the little-endian id into the printed order. Stored bytes 01 02 … 08 must
    // appear in the comment as the 16 digits "0807060504030201".
    EXPECT_EQ(comment.substr(kPrefix.size(), 16), hex_upper(id));
    // And the updater reads the same key from it.
    auto parsed = updater::parse_public_key(text);
    ASSERT_TRUE(parsed) << parsed.error().message;
    // The parser's key must be exactly bytes 10 to 41 of the decoded key line, after the tag and
    // the id.
    EXPECT_EQ(std::string(parsed->key.begin(), parsed->key.end()), key->substr(10));
}

}  // namespace
}  // namespace zuva::context
