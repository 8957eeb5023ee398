// The Unicode tables under IDNA: NFC against Unicode's NormalizationTest of the tables' own version,
// and the properties whose answers differ between Unicode versions.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/url/idna.hpp"
#include "platform/url/idna_unicode.hpp"

namespace zuva::url::detail {
namespace {

std::string hex(std::u32string_view text) {
    std::string out;
    for (char32_t cp : text) {
        char buffer[12];
        std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(cp));
        out += buffer;
    }
    return out;
}

std::u32string code_points(const std::string& field) {
    std::u32string out;
    std::istringstream in(field);
    std::string item;
    while (in >> item) out.push_back(static_cast<char32_t>(std::stoul(item, nullptr, 16)));
    return out;
}

struct NormalizationTest {
    std::string version;
    std::vector<std::vector<std::u32string>> rows;  // c1 to c5
    std::set<char32_t> part1;                       // the characters that part 1 lists in c1
};

const NormalizationTest& normalization_test() {
    static const NormalizationTest data = [] {
        NormalizationTest result;
        std::ifstream file(std::string(ZUVA_SOURCE_DIR) + "/tests/fixtures/unicode/NormalizationTest.txt");
        std::string line;
        std::string part;
        while (std::getline(file, line)) {
            if (line.rfind("# NormalizationTest-", 0) == 0) {
                result.version = line.substr(20, line.find(".txt") - 20);
                continue;
            }
            if (line.empty() || line[0] == '#')
                continue;
            if (line[0] == '@') {
                part = line;
                continue;
            }
            std::vector<std::u32string> row;
            std::istringstream fields(line);
            std::string field;
            while (row.size() < 5 && std::getline(fields, field, ';')) row.push_back(code_points(field));
            if (row.size() != 5)
                continue;
            if (part == "@Part1")
                result.part1.insert(row[0][0]);
            result.rows.push_back(std::move(row));
        }
        return result;
    }();
    return data;
}

TEST(IdnaUnicode, EveryTableIsOfOneUnicodeVersion) {
    EXPECT_EQ(unicode_data_version(), idna_mapping_version());
    EXPECT_EQ(normalization_test().version, unicode_data_version())
        << "tests/fixtures/unicode/NormalizationTest.txt is missing or of another version";
}

// c2 == NFC(c1) == NFC(c2) == NFC(c3) and c4 == NFC(c4) == NFC(c5), and is_nfc agrees.
TEST(IdnaUnicode, NfcPassesTheNormalizationTestWhole) {
    const auto& rows = normalization_test().rows;
    ASSERT_GT(rows.size(), 19000u) << "NormalizationTest.txt did not load";
    int failures = 0;
    for (const auto& c : rows) {
        const std::pair<std::size_t, std::size_t> checks[] = {{0, 1}, {1, 1}, {2, 1}, {3, 3}, {4, 3}};
        for (const auto& [from, to] : checks) {
            const std::u32string got = to_nfc(c[from]);
            const bool nfc = is_nfc(c[from]);
            if (got != c[to] || nfc != (c[from] == c[to])) {
                if (++failures <= 20) {
                    ADD_FAILURE() << "NFC(" << hex(c[from]) << ") = " << hex(got) << ", expected "
                                  << hex(c[to]) << "; is_nfc said " << nfc;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Part 1's second invariant: every other code point is its own NFC.
TEST(IdnaUnicode, CodePointsOutsidePartOneAreTheirOwnNfc) {
    const auto& listed = normalization_test().part1;
    ASSERT_FALSE(listed.empty());
    int failures = 0;
    for (char32_t cp = 0; cp < 0x110000; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || listed.count(cp) != 0)
            continue;
        const std::u32string one(1, cp);
        if ((to_nfc(one) != one || !is_nfc(one)) && ++failures <= 20)
            ADD_FAILURE() << "NFC(" << hex(one) << ") = " << hex(to_nfc(one));
    }
    EXPECT_EQ(failures, 0);
}

// A long run of marks is sorted by combining class (stably) in one go: U+0323 (220) before U+0301
// (230); the first U+0323 composes with "a".
TEST(IdnaUnicode, LongRunOfMarksIsOrderedCanonically) {
    constexpr std::size_t kPairs = 100000;
    std::u32string text = U"a";
    for (std::size_t i = 0; i < kPairs; ++i) text += U"\u0301\u0323";
    const std::u32string expected =
        U"\u1EA1" + std::u32string(kPairs - 1, U'\u0323') + std::u32string(kPairs, U'\u0301');
    EXPECT_TRUE(to_nfc(text) == expected);
    EXPECT_FALSE(is_nfc(text));
    EXPECT_TRUE(is_nfc(expected));
}

struct PropertyCase {
    char32_t cp;
    bool mark;
    int combining_class;
    BidiClass bidi;
    JoiningType joining;
};

// Characters whose answers an older Unicode version gets wrong, and a few long-standing ones.
TEST(IdnaUnicode, PropertiesAreThoseOfTheTablesVersion) {
    const PropertyCase cases[] = {
        {0x1AD4, true, 230, BidiClass::kNSM, JoiningType::kT},  // new in 17.0: a mark
        {0x1AE4, true, 230, BidiClass::kNSM, JoiningType::kT},  // new in 17.0: reorders after U+0325
        {0x088F, false, 0, BidiClass::kAL, JoiningType::kD},    // new in 17.0: a dual-joining letter
        {0x0897, true, 230, BidiClass::kNSM, JoiningType::kT},  // new in 16.0: NSM, not R
        {0x1CD7D, false, 0, BidiClass::kON, JoiningType::kU},   // new in 16.0: ON
        {0x0325, true, 220, BidiClass::kNSM, JoiningType::kT},
        {0x094D, true, 9, BidiClass::kNSM, JoiningType::kT},  // a virama
        {0x0628, false, 0, BidiClass::kAL, JoiningType::kD},
        {0x05D0, false, 0, BidiClass::kR, JoiningType::kU},
        {0x200D, false, 0, BidiClass::kBN, JoiningType::kC},
        {U'a', false, 0, BidiClass::kL, JoiningType::kU},
        {U'1', false, 0, BidiClass::kEN, JoiningType::kU},
        {0x0660, false, 0, BidiClass::kAN, JoiningType::kU},
    };
    for (const auto& c : cases) {
        const CodePointProps& p = code_point_props(c.cp);
        const std::string name = hex(std::u32string(1, c.cp));
        EXPECT_EQ(p.is_mark(), c.mark) << name;
        EXPECT_EQ(p.combining_class, c.combining_class) << name;
        EXPECT_EQ(p.bidi, c.bidi) << name;
        EXPECT_EQ(p.joining, c.joining) << name;
        EXPECT_EQ(p.is_virama(), c.combining_class == 9) << name;
    }
}

}  // namespace
}  // namespace zuva::url::detail
