#pragma once
// What a download is, from its first bytes.

#include <string_view>

#include "platform/base/result.hpp"

namespace zuva::updater {

enum class PayloadKind {
    ZipArchive,     // "PK" 3 4, "PK" 5 6, "PK" 7 8, or the spanning marker "PK00PK" 3 4
    NsisInstaller,  // "MZ": a Windows program
    MsiPackage,     // D0 CF 11 E0 A1 B1 1A E1: a compound file
};

// The download's kind; an error for fewer than 2 bytes or first bytes of no known kind.
[[nodiscard]] Result<PayloadKind> payload_kind(std::string_view bytes);

}  // namespace zuva::updater
