/*
 * Prints a Version as text. Since parsed numbers carry no leading zeros and identifiers are kept
 * as read, a text accepted by parse_version prints back as itself.
 */
#include "platform/semver/version.hpp"

namespace zuva::semver {
namespace {

// Dots go only between identifiers, so a single identifier adds none.
void append_joined(std::string& out, const std::vector<std::string>& identifiers) {
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        if (i != 0)
            out += '.';
        out += identifiers[i];
    }
}

}  // namespace

std::string Version::to_string() const {
    std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    if (!pre.empty()) {
        out += '-';
        append_joined(out, pre);
    }
    if (!build.empty()) {
        out += '+';
        append_joined(out, build);
    }
    return out;
}

}  // namespace zuva::semver
