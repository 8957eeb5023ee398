#pragma once
// A newer release found by an update check.

#include <optional>
#include <string>

namespace zuva::updater {

struct UpdateInfo {
    std::string version;  // printed from the parsed semantic version: no leading "v"
    std::string download_url;
    std::string signature;  // Base64 of the minisign signature file
    std::optional<std::string> pub_date;
    std::optional<std::string> notes;
};

}  // namespace zuva::updater
