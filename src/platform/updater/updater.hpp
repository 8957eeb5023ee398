#pragma once
// The updater: asks the update endpoint for a newer release, then downloads, verifies and starts
// its installer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/result.hpp"
#include "platform/semver/version.hpp"
#include "platform/updater/install_mode.hpp"
#include "platform/updater/installer_host.hpp"
#include "platform/updater/update_info.hpp"

namespace zuva::updater {

struct UpdaterConfig {
    std::vector<std::string> endpoints;  // manifest addresses, asked in this order
    std::string pubkey;                  // Base64 of the minisign public-key file
    semver::Version current_version;
    std::string app_name;                   // the first part of the installer's file name
    std::vector<std::string> program_args;  // the program's own arguments, without its path
    InstallMode mode = InstallMode::Passive;
    std::string ca_file;  // PEM file of trusted roots; empty: the system's public roots
};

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

    // Downloads the release's file with "Accept: application/octet-stream" into memory, verifies
    // it against the release's signature and the configured key, writes the installer into a new
    // private folder, runs host.before_exit() and asks host.shell_execute() to start it (what that
    // reports is ignored). Success means the installer was asked to start; the caller then ends the
    // process with exit code 0. Any failure before that is an error and starts nothing.
    [[nodiscard]] Status download_and_install(const UpdateInfo& update, const ProgressFn& on_chunk,
                                              const FinishFn& on_finish, InstallerHost& host) const;

    // The download step alone: the file's bytes, or the error of a transport failure or a status
    // outside 2xx ("Download request failed with status: " code, blank, reason phrase).
    [[nodiscard]] Result<std::string> download(const std::string& url, const ProgressFn& on_chunk,
                                               const FinishFn& on_finish) const;

  private:
    UpdaterConfig config_;
};

}  // namespace zuva::updater
