#pragma once
// The new program as it arrives: each chunk is hashed for the signature check and written to the
// new file beside the old program, so that the download is never held in memory whole.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"
#include "platform/updater/minisign.hpp"
#include "platform/updater/program_file.hpp"

namespace zuva::updater {

class ProgramDownload {
  public:
    // Reads the key and the signature, then makes the new file beside `target`; fails before
    // anything is fetched when either cannot be read or the folder is not writable.
    [[nodiscard]] static Result<ProgramDownload> begin(const std::filesystem::path& target,
                                                       std::string_view base64_public_key,
                                                       std::string_view base64_signature);

    [[nodiscard]] Status take(std::string_view chunk);
    // Once every chunk is in: syncs the file, checks the signature (a legacy one reads the file
    // back once) and that the file is a program for `architecture`.
    [[nodiscard]] Status complete(std::string_view architecture);
    // Puts the new file in the old program's place, keeping the old one where it can.
    [[nodiscard]] Status commit() { return file_.commit(); }
    // After commit: the old program back in its place (the new one did not start), or gone.
    void restore_previous() { file_.restore_previous(); }
    void drop_previous() { file_.drop_previous(); }

    const std::filesystem::path& path() const { return file_.path(); }

  private:
    ProgramDownload(StreamingVerification verification, ReplacementFile file)
        : verification_(std::move(verification)), file_(std::move(file)) {}

    StreamingVerification verification_;
    ReplacementFile file_;
    std::string head_;  // the file's first bytes, for the kind check
};

}  // namespace zuva::updater
