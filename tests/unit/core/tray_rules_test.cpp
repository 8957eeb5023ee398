/*
 * Tests the tray input checks. A tooltip is cut to kMaxTooltipUnits UTF-16 units without splitting
 * a surrogate pair. A text passes only if it is valid UTF-8 with no NUL. An icon passes only if
 * its size is non-zero and its byte count is width × height × 4. A menu is refused when any entry
 * text fails the text check. Each table row pairs one input with its expected result.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/tray_rules.hpp"

namespace zuva::platform {
namespace {

const std::string kGamepad = "\xF0\x9F\x8E\xAE";  // U+1F3AE: a surrogate pair in UTF-16
const std::string kEmDash = "\xE2\x80\x94";       // U+2014: one UTF-16 unit in three bytes

// Joins count copies of text; a count of 0 gives the empty string.
std::string repeat(const std::string& text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += text;
    return out;
}

TEST(TrayTooltip, IsCutTo128Utf16Units) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // The cut counts UTF-16 units, not bytes: 200 copies of kEmDash are 600 bytes but 200 units,
    // and they are cut to 128. 70 copies of kGamepad are 140 units, and 64 whole pairs fill
    // exactly 128.
    const Case cases[] = {
        {"ZUVA " + kEmDash + " watching for your matches", "ZUVA " + kEmDash + " watching for your matches"},
        {"", ""},
        {repeat("a", 128), repeat("a", 128)},
        {repeat("a", 129), repeat("a", 128)},
        {repeat(kEmDash, 200), repeat(kEmDash, 128)},
        {repeat("\xC3\xA9", 130), repeat("\xC3\xA9", 128)},
        // A pair that would take units 128 and 129 goes whole; one that ends at 128 stays.
        {repeat("a", 127) + kGamepad + "b", repeat("a", 127)},
        {repeat("a", 126) + kGamepad + "b", repeat("a", 126) + kGamepad},
        {repeat(kGamepad, 70), repeat(kGamepad, 64)},
    };
    for (const Case& c : cases) EXPECT_EQ(cut_to_utf16_units(c.text, kMaxTooltipUnits), c.shown) << c.text;
}

TEST(TrayText, OnlyValidUtf8WithoutNulPasses) {
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {"Open ZUVA", true},
        {"Update available (v1.0.0) " + kEmDash + " click to install", true},
        {kGamepad, true},
        {"", true},
        {std::string("a\0b", 3), false},  // D-Bus strings cannot carry NUL
        {"\xC0\x80", false},              // overlong NUL
        {"\xED\xA0\x80", false},          // a UTF-16 surrogate written as UTF-8
        {"\x80", false},                  // a lone continuation byte
        {"\xE2\x80", false},              // cut short
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xFF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_tray_text(c.text, "the tooltip").ok(), c.ok) << testing::PrintToString(c.text);
    // The message names the field given as the second argument.
    EXPECT_EQ(check_tray_text("\xFF", "the tooltip").error().message, "the tooltip is not valid UTF-8 text");
}

// Builds an icon of the given size with bytes zero bytes; the byte count does not have to match
// the size.
IconImage image(std::uint32_t width, std::uint32_t height, std::size_t bytes) {
    IconImage icon;
    icon.width = width;
    icon.height = height;
    icon.rgba.assign(bytes, 0);
    return icon;
}

TEST(TrayImage, ChecksThatPixelsMatchTheSize) {
    struct Case {
        std::uint32_t width, height;
        std::size_t bytes;
        bool ok;
    };
    // 32 × 32 × 4 = 4096 bytes passes, one byte short or four over fails, and a zero width or
    // height fails even with zero bytes. For 0x80000000 × 1 the product × 4 is 2^33, which wraps
    // to 0 in 32-bit arithmetic, yet the row expects a refusal even with 0 bytes.
    for (const Case& c :
         {Case{32, 32, 4096, true}, Case{1, 1, 4, true}, Case{0, 0, 0, false}, Case{32, 0, 0, false},
          Case{32, 32, 4095, false}, Case{32, 32, 4100, false}, Case{0x80000000u, 1, 0, false}}) {
        EXPECT_EQ(check_tray_image(image(c.width, c.height, c.bytes)).ok(), c.ok)
            << c.width << "x" << c.height << " with " << c.bytes << " bytes";
    }
}

TEST(TrayMenuRules, MenuTextsMustBeValidUtf8) {
    TrayMenu menu{{PlainEntry{"show", "Open ZUVA", true}, SeparatorEntry{},
                   CheckEntry{"a", "Start on boot", true, false}}};
    EXPECT_TRUE(check_tray_menu(menu).ok());
    TrayMenu bad = menu;
    // A single bad entry added to an otherwise good menu makes the check refuse the whole menu.
    bad.entries.push_back(CheckEntry{"x", "bad \xFF", true, false});
    EXPECT_FALSE(check_tray_menu(bad).ok());
    EXPECT_TRUE(check_menu_entry(PlainEntry{"show", "Open ZUVA", true}).ok());
    EXPECT_TRUE(check_menu_entry(SeparatorEntry{}).ok());
    EXPECT_FALSE(check_menu_entry(CheckEntry{"x", "\xED\xA0\x80", true, false}).ok());
}

}  // namespace
}  // namespace zuva::platform
