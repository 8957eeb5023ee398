/*
 * Tells a download's kind from its leading bytes alone, trying the ZIP signatures, then the
 * Windows program marker, then the compound-file marker. Nothing past a signature is read.
 */
#include "platform/updater/installer_kind.hpp"

namespace zuva::updater {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kZipSignatures[] = {"PK\x03\x04"sv, "PK\x05\x06"sv, "PK\x07\x08"sv,
                                               "PK00PK\x03\x04"sv};
constexpr std::string_view kCompoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv;

}  // namespace

Result<PayloadKind> payload_kind(std::string_view bytes) {
    // Two bytes is the shortest signature, so shorter input gets its own message here instead of
    // the unknown-kind one.
    if (bytes.size() < 2)
        return make_error("the download is too short to be an installer");
    for (std::string_view signature : kZipSignatures) {
        if (bytes.starts_with(signature))
            return PayloadKind::ZipArchive;
    }
    if (bytes.starts_with("MZ"))
        return PayloadKind::NsisInstaller;
    if (bytes.starts_with(kCompoundFile))
        return PayloadKind::MsiPackage;
    return make_error("the download is not an installer of a known kind");
}

}  // namespace zuva::updater
