#pragma once
// The updater: asks the update endpoint for a newer release, then downloads, verifies and starts
// its installer.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/semver/version.hpp"
#include "platform/updater/install_mode.hpp"
#include "platform/updater/installer_host.hpp"
#include "platform/updater/update_info.hpp"
#include "platform/updater/update_target.hpp"

namespace zuva::updater {

// No update is larger than this: a download that goes past it fails as a broken transfer does.
inline constexpr std::uint64_t kMaxDownloadBytes = 1ULL << 30;

struct UpdaterConfig {
    std::vector<std::string> endpoints;  // manifest addresses, asked in this order
    std::string pubkey;                  // Base64 of the minisign public-key file
    semver::Version current_version;
    std::string app_name;                   // the first part of the installer's file name
    std::vector<std::string> program_args;  // the program's own arguments, without its path
    InstallMode mode = InstallMode::Passive;
    std::string ca_file;  // PEM file of trusted roots; empty: the system's public roots
    // Which manifest entry is read, and what a download must be.
    UpdateTarget target = kBuildTarget;
    // Linux: the program file that an update replaces, links resolved, and the argv[0] with which
    // the program was started (the new program gets it back, then program_args).
    std::filesystem::path program_file;
    std::string argv0;
    std::uint64_t max_download_bytes = kMaxDownloadBytes;
};

// Takes each downloaded chunk; an error ends the download with that error.
using ChunkSink = std::function<Status(std::string_view chunk)>;

// Called with each downloaded chunk's length and the expected total (the content-length, when the
// answer gave a decimal one).
using ProgressFn = std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> total)>;
// Called once when the download has ended.
using FinishFn = std::function<void()>;

// The user agent of every request: names the updater and its version.
[[nodiscard]] std::string updater_user_agent();

class Updater {
  public:
    explicit Updater(UpdaterConfig config);

    const UpdaterConfig& config() const { return config_; }

    // GET of each endpoint in turn with "Accept: application/json", until one answers: 204 is no
    // update, another 2xx status carries the manifest (parse_manifest against the running
    // version). A transport failure, a status outside 2xx or a manifest that breaks the rules moves
    // on to the next endpoint; when none is left, the last failure is the result.
    [[nodiscard]] Result<std::optional<UpdateInfo>> check() const;

    // Installs the release for the configured target. Success means that the new program or the
    // installer was started and host.before_exit() has run; the caller then ends the process with
    // exit code 0. Any failure is an error, and the old program is left as it was.
    //
    // Windows: downloads the file with "Accept: application/octet-stream" into memory, verifies it
    // against the release's signature and the configured key, writes the installer into a new
    // private folder, hands the single-instance claim over and asks host.shell_execute() to start
    // it, then runs host.before_exit(). When the start fails, the claim is taken back, the folder
    // removed and the error returned.
    //
    // Linux: streams the download into a new file beside program_file while hashing it, verifies
    // it (a legacy signature reads the file back once), checks that it is an ELF executable for
    // the target's architecture, puts it in program_file's place in one step, then hands the
    // single-instance claim over and starts the new program with argv0 and program_args. When that
    // start fails, the old program file is put back where the file system allowed keeping it, the
    // claim is taken back and the error returned; host.before_exit() runs only after a start.
    [[nodiscard]] Status download_and_install(const UpdateInfo& update, const ProgressFn& on_chunk,
                                              const FinishFn& on_finish, InstallerHost& host) const;

    // The download step alone: the file's bytes, or the error of a transport failure, a body over
    // max_download_bytes, or a status outside 2xx ("Download request failed with status: " code,
    // blank, reason phrase).
    [[nodiscard]] Result<std::string> download(const std::string& url, const ProgressFn& on_chunk,
                                               const FinishFn& on_finish) const;
    // The same, each chunk handed to `sink` as it comes.
    [[nodiscard]] Status download_to(const std::string& url, const ChunkSink& sink,
                                     const ProgressFn& on_chunk, const FinishFn& on_finish) const;

  private:
    [[nodiscard]] Status install_installer(const UpdateInfo& update, const ProgressFn& on_chunk,
                                           const FinishFn& on_finish, InstallerHost& host) const;
    [[nodiscard]] Status install_program(const UpdateInfo& update, const ProgressFn& on_chunk,
                                         const FinishFn& on_finish, InstallerHost& host) const;

    UpdaterConfig config_;
};

}  // namespace zuva::updater
