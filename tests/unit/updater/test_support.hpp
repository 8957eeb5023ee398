#pragma once
// Helpers of the updater's tests: temporary folders, files, Base64, the minisign tool, ZIP
// archives.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/updater/installer_host.hpp"

namespace zuva::updater::testing {

// Records what the updater asks the platform to do, in order.
struct RecordingHost : InstallerHost {
    std::vector<std::string> calls;
    std::string file;  // the shell's file, or the started program
    std::string parameters;
    std::vector<std::string> argv;
    std::optional<std::string> start_failure;  // shell_execute and start_program fail with this
    std::function<void(const std::filesystem::path&)> on_written;

    void before_exit() override { calls.push_back("before_exit"); }
    Status shell_execute(const std::string& f, const std::string& p) override {
        calls.push_back("shell_execute");
        file = f;
        parameters = p;
        if (start_failure)
            return Error(*start_failure);
        return {};
    }
    void release_instance() override { calls.push_back("release_instance"); }
    void reclaim_instance() override { calls.push_back("reclaim_instance"); }
    Status start_program(const std::filesystem::path& f, const std::vector<std::string>& a) override {
        calls.push_back("start_program");
        file = f.string();
        argv = a;
        if (start_failure)
            return Error(*start_failure);
        return {};
    }
    void new_program_written(const std::filesystem::path& new_file) override {
        if (on_written)
            on_written(new_file);
    }
};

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

// An ELF64 file header (64 bytes) with these fields, the rest as a linker writes it.
std::string elf_head(unsigned char elf_class, unsigned char data, std::uint16_t type, std::uint16_t machine);

// A ZIP archive made with libzip, each entry a (name, content) pair; entries whose name ends with
// "/" are folders. `symlink_entries` become symbolic links pointing at their content.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::vector<std::string>& symlink_entries = {});

}  // namespace zuva::updater::testing
