#include <algorithm>

#include "platform/semver/version.hpp"

namespace zuva::semver {
namespace {

bool is_numeric(const std::string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

// Numeric identifiers are compared by value without converting them, so that any length works:
// with leading zeros dropped, the longer digit string is the larger number.
int compare_numeric(std::string_view a, std::string_view b) {
    const auto significant = [](std::string_view s) {
        const std::size_t first = s.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view{} : s.substr(first);
    };
    const std::string_view sa = significant(a);
    const std::string_view sb = significant(b);
    if (sa.size() != sb.size())
        return sa.size() < sb.size() ? -1 : 1;
    return sign(sa.compare(sb));
}

// The pre-release rules of Semantic Versioning 2.0.0, item 11.4, for one identifier. Ties between
// numerically equal numbers are broken by their text, which only build identifiers can need.
int compare_identifier(const std::string& a, const std::string& b) {
    const bool na = is_numeric(a);
    const bool nb = is_numeric(b);
    if (na && nb) {
        const int by_value = compare_numeric(a, b);
        return by_value != 0 ? by_value : sign(a.compare(b));
    }
    if (na != nb)
        return na ? -1 : 1;
    return sign(a.compare(b));
}

int compare_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int c = compare_identifier(a[i], b[i]);
        if (c != 0)
            return c;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int compare_numbers(std::uint64_t a, std::uint64_t b) {
    return (a > b) - (a < b);
}

}  // namespace

int compare_versions(const Version& a, const Version& b) {
    if (int c = compare_numbers(a.major, b.major); c != 0)
        return c;
    if (int c = compare_numbers(a.minor, b.minor); c != 0)
        return c;
    if (int c = compare_numbers(a.patch, b.patch); c != 0)
        return c;

    // A pre-release ranks below the release it leads up to.
    if (a.pre.empty() != b.pre.empty())
        return a.pre.empty() ? 1 : -1;
    if (int c = compare_lists(a.pre, b.pre); c != 0)
        return c;

    return compare_lists(a.build, b.build);
}

}  // namespace zuva::semver
