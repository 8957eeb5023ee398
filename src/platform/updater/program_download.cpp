/*
 * Streams a signed program download into a replacement file beside the running program. begin sets
 * up the verification and the file; take feeds each chunk to both and keeps the file's first
 * bytes; complete syncs the file, verifies the signature and checks the header, and only after
 * that should commit put the file in the program's place.
 */
#include "platform/updater/program_download.hpp"

#include <utility>

#include "platform/base/mapped_file.hpp"
#include "platform/updater/linux_program.hpp"

namespace zuva::updater {

Result<ProgramDownload> ProgramDownload::begin(const std::filesystem::path& target,
                                               std::string_view base64_public_key,
                                               std::string_view base64_signature) {
    auto verification = StreamingVerification::begin(base64_public_key, base64_signature);
    ZUVA_TRY(verification);
    auto file = ReplacementFile::create_beside(target);
    ZUVA_TRY(file);
    return ProgramDownload(std::move(verification).value(), std::move(file).value());
}

Status ProgramDownload::take(std::string_view chunk) {
    // Only the first kProgramHeadBytes bytes are kept across chunks: with two 40-byte chunks, the
    // first adds 40 bytes and the second only its first 24.
    if (head_.size() < kProgramHeadBytes)
        head_.append(chunk.substr(0, kProgramHeadBytes - head_.size()));
    verification_.update(chunk);
    return file_.write(chunk);
}

Status ProgramDownload::complete(std::string_view architecture) {
    if (auto finished = file_.finish(); !finished)
        return finished;
    if (verification_.algorithm() == SignatureAlgorithm::Prehashed) {
        if (auto verified = verification_.finish(); !verified)
            return verified;
    } else {
        // A legacy signature covers the raw bytes, which were not kept in memory; the written file
        // is mapped through its still-open descriptor and read back.
        auto mapped = base::MappedFile::map(file_.fd());
        if (!mapped)
            return Error("cannot read the written file back: " + mapped.error().message);
        if (auto verified = verification_.finish(mapped->bytes()); !verified)
            return verified;
    }
    // The header check runs last, after the signature holds, so the bytes judged are signed ones.
    return check_linux_program(head_, architecture);
}

}  // namespace zuva::updater
