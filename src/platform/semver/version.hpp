#pragma once
// Semantic Versioning 2.0.0: a strict parser, printing and precedence ordering.
//
// Shared by the package metadata (the running version) and the updater (the manifest's version and
// the newer rule), so that both read and order versions in exactly the same way.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"

namespace zuva::semver {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;    // pre-release identifiers; empty: no pre-release part
    std::vector<std::string> build;  // build-metadata identifiers; empty: no build part

    // major.minor.patch, then "-" and the pre-release identifiers joined with ".", then "+" and the
    // build identifiers joined with ".", each part only when present.
    [[nodiscard]] std::string to_string() const;
};

// Parses the whole text as a version by the grammar of Semantic Versioning 2.0.0: no blanks, no
// leading letter, no leading zeros in the three numbers or in numeric pre-release identifiers, the
// three numbers within 64 bits, every identifier non-empty and made of [0-9A-Za-z-].
[[nodiscard]] Result<Version> parse_version(std::string_view text);

// Negative, zero or positive as a orders before, equal to or after b.
//
// Precedence first, as Semantic Versioning 2.0.0 defines it: major, minor and patch numerically;
// a version with a pre-release part before the same version without one; pre-release identifiers
// left to right, numeric ones numerically and before alphanumeric ones, alphanumeric ones by ASCII
// order, and a shorter list before a longer one that it begins.
//
// Then, where precedence ties, the build part, which the standard leaves unordered. We compare it
// last, identifier by identifier, by the same rules as pre-release identifiers, with a shorter list
// (no build part at all included) before a longer one that it begins. Build identifiers may carry
// leading zeros, so numeric ones that are numerically equal ("01", "1") are then ordered by their
// text. Hence the ordering is total and compare_versions is zero only for identical versions.
[[nodiscard]] int compare_versions(const Version& a, const Version& b);

inline bool operator==(const Version& a, const Version& b) {
    return compare_versions(a, b) == 0;
}
inline std::strong_ordering operator<=>(const Version& a, const Version& b) {
    return compare_versions(a, b) <=> 0;
}

}  // namespace zuva::semver
