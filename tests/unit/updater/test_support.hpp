#pragma once
// Helpers of the updater's tests: temporary folders, files, Base64, the minisign tool, ZIP
// archives.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuva::updater::testing {

// A fresh folder under the system's temporary folder, removed with all it holds at the end.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Points TMPDIR at a folder for as long as it lives, so that what the updater writes can be seen.
class ScopedTmpdir {
  public:
    explicit ScopedTmpdir(const std::filesystem::path& folder);
    ~ScopedTmpdir();
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

  private:
    std::string previous_;
    bool had_previous_ = false;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
std::vector<std::string> list_folder(const std::filesystem::path& folder);  // names, sorted

std::string encode_base64(std::string_view bytes);

// Runs a command line through /bin/sh; true when it exits with 0.
bool run_command(const std::string& command);

// A key pair made by the minisign tool, unencrypted, in its own folder.
class MinisignKey {
  public:
    explicit MinisignKey(const std::filesystem::path& folder);
    // The configured form of the key: Base64 of the public-key file.
    std::string public_key_base64() const;
    std::string public_key_file() const;
    // Signs `bytes` with the tool; gives the Base64 of the signature file.
    enum class Mode { Prehashed, Legacy };
    std::string sign(std::string_view bytes, Mode mode, const std::string& trusted_comment = "release") const;

  private:
    std::filesystem::path folder_;
};

// A ZIP archive made with libzip, each entry a (name, content) pair; entries whose name ends with
// "/" are folders. `symlink_entries` become symbolic links pointing at their content.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::vector<std::string>& symlink_entries = {});

}  // namespace zuva::updater::testing
