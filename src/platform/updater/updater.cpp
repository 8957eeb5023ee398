/*
 * Asks update endpoints for a release and installs it. check tries each endpoint through one HTTP
 * client and parses the first usable manifest. download_to streams a body into a sink under a size
 * cap, and download collects that body in memory. download_and_install picks the path by target
 * system: Windows verifies the whole download and starts an installer through the host, while
 * Linux streams into a replacement file, commits it and starts it, putting the old file back when
 * the start fails. Each start is preceded by host.release_instance(), and host.reclaim_instance()
 * undoes it on failure.
 */
#include "platform/updater/updater.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/net/http_client.hpp"
#include "platform/updater/installer.hpp"
#include "platform/updater/manifest.hpp"
#include "platform/updater/minisign.hpp"
#include "platform/updater/private_files.hpp"
#include "platform/updater/program_download.hpp"

#ifndef ZUVA_UPDATER_VERSION
#error "ZUVA_UPDATER_VERSION must be defined by the build"
#endif

namespace zuva::updater {
namespace {

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

// Example: 404 gives "404 Not Found", and a code with no standard phrase gives "599 <unknown
// status code>".
std::string status_text(long status) {
    const std::string_view reason = net::standard_reason_phrase(status);
    return std::to_string(status) + ' ' +
           (reason.empty() ? std::string("<unknown status code>") : std::string(reason));
}

net::HttpClientOptions client_options(const UpdaterConfig& config) {
    net::HttpClientOptions options;
    options.user_agent = updater_user_agent();
    options.ca_file = config.ca_file;
    return options;
}

Result<std::optional<UpdateInfo>> check_endpoint(net::HttpClient& client, const std::string& endpoint,
                                                 const UpdaterConfig& config) {
    net::HttpRequest request;
    request.url = endpoint;
    request.headers = {"Accept: application/json"};
    auto response = client.get(request);
    if (!response)
        return make_error("update check of " + endpoint + " failed: " + response.error().message);
    // 204 is tested before the 2xx range because it is also a success, but it carries no manifest
    // and means no update.
    if (response->status == 204)
        return std::optional<UpdateInfo>{};
    if (!is_success(response->status)) {
        return make_error("update check of " + endpoint +
                          " failed with status: " + status_text(response->status));
    }
    // A manifest that fails to parse is an error like the others, so check() goes on to the next
    // endpoint.
    return parse_manifest(response->body, config.current_version, platform_keys(config.target));
}

// An unset variable gives nullopt, not an empty view, for installer_command.
std::optional<std::string_view> systemroot_variable() {
    const char* value = std::getenv("SYSTEMROOT");
    if (value == nullptr)
        return std::nullopt;
    return std::string_view(value);
}

}  // namespace

std::string updater_user_agent() {
    return "zuva-updater/" ZUVA_UPDATER_VERSION;
}

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {}

Result<std::optional<UpdateInfo>> Updater::check() const {
    if (config_.endpoints.empty())
        return make_error("no update endpoint is configured");
    net::HttpClient client(client_options(config_));
    // The endpoint list is not empty and every pass that does not return assigns this, so the
    // returned value is always a real failure.
    Error last_failure;
    for (const std::string& endpoint : config_.endpoints) {
        auto found = check_endpoint(client, endpoint, config_);
        // The first success ends the loop, whether or not it found an update.
        if (found)
            return found;
        last_failure = std::move(found).error();
    }
    return last_failure;
}

Status Updater::download_to(const std::string& url, const ChunkSink& sink, const ProgressFn& on_chunk,
                            const FinishFn& on_finish) const {
    net::HttpClientOptions options = client_options(config_);
    options.body_cap = 0;  // the download's own cap below counts the bytes
    // The bytes must be the file as served, and the content-length must count those same bytes.
    options.accept_gzip = false;
    net::HttpClient client(std::move(options));

    const std::uint64_t cap = config_.max_download_bytes;
    long status = 0;
    std::optional<std::uint64_t> total;
    std::uint64_t received = 0;
    std::optional<Error> stopped;  // why the transfer was ended from this side
    auto too_large = [&] {
        return Error("download of " + url + " failed: the download is larger than " + std::to_string(cap) +
                     " bytes");
    };
    net::HttpRequest request;
    request.url = url;
    request.headers = {"Accept: application/octet-stream"};
    // Returning false here ends the transfer; status and total are captured for the checks after
    // get() returns.
    request.on_headers = [&](const net::HttpResponse& head) {
        status = head.status;
        total = head.content_length;
        if (!is_success(status))
            return false;  // an error page is not worth reading
        // A declared length over the cap fails before any body byte is read; without a
        // content-length, only the running count in the sink applies.
        if (total && *total > cap) {
            stopped = too_large();
            return false;
        }
        return true;
    };
    request.sink = [&](std::string_view chunk) {
        // The count is raised before the sink sees the chunk, so no byte past the cap is handed
        // on. Example: with cap 100 and 90 received, a 20-byte chunk makes 110 and stops the
        // transfer.
        received += chunk.size();
        if (received > cap) {
            stopped = too_large();
            return false;
        }
        if (auto taken = sink(chunk); !taken) {
            stopped = std::move(taken).error();
            return false;
        }
        if (on_chunk)
            on_chunk(chunk.size(), total);
        return true;
    };
    auto response = client.get(request);
    // A status outside 2xx is reported first, whichever way the transfer then ended.
    if (status != 0 && !is_success(status)) {
        return make_error("Download request failed with status: " + status_text(status));
    }
    // A reason set on this side (the size cap or the sink's error) takes precedence over whatever
    // get() reported.
    if (stopped)
        return std::move(*stopped);
    if (!response)
        return make_error("download of " + url + " failed: " + response.error().message);
    // This catches a failed status when on_headers recorded none (status still 0).
    if (!is_success(response->status)) {
        return make_error("Download request failed with status: " + status_text(response->status));
    }
    // on_finish runs only after a transfer that succeeded.
    if (on_finish)
        on_finish();
    return {};
}

Result<std::string> Updater::download(const std::string& url, const ProgressFn& on_chunk,
                                      const FinishFn& on_finish) const {
    std::string body;
    // This sink never fails, so only the transfer's own errors can end the download.
    auto keep = [&](std::string_view chunk) -> Status {
        body.append(chunk);
        return {};
    };
    ZUVA_TRY(download_to(url, keep, on_chunk, on_finish));
    return body;
}

Status Updater::download_and_install(const UpdateInfo& update, const ProgressFn& on_chunk,
                                     const FinishFn& on_finish, InstallerHost& host) const {
    if (config_.target.system == TargetSystem::Linux)
        return install_program(update, on_chunk, on_finish, host);
    return install_installer(update, on_chunk, on_finish, host);
}

Status Updater::install_installer(const UpdateInfo& update, const ProgressFn& on_chunk,
                                  const FinishFn& on_finish, InstallerHost& host) const {
    auto bytes = download(update.download_url, on_chunk, on_finish);
    ZUVA_TRY(bytes);
    // The signature is checked over the complete download before anything is written to disk.
    if (auto verified = verify_minisign(*bytes, config_.pubkey, update.signature); !verified)
        return verified;

    auto installer = prepare_installer(*bytes, config_.app_name, update.version);
    ZUVA_TRY(installer);
    // The download is on disk now; its copy in memory is not needed while the installer starts.
    std::string().swap(*bytes);

    const ShellCommand command =
        installer_command(*installer, config_.mode, config_.program_args, systemroot_variable());
    // The single-instance claim is handed over before the start, and the failure path below takes
    // it back.
    host.release_instance();
    if (auto started = host.shell_execute(command.file, command.parameters); !started) {
        // Nothing was started: the program lives on, and the installer's folder goes.
        host.reclaim_instance();
        remove_folder(installer->folder);
        return started;
    }
    // before_exit runs only once the installer has started.
    host.before_exit();
    return {};
}

Status Updater::install_program(const UpdateInfo& update, const ProgressFn& on_chunk,
                                const FinishFn& on_finish, InstallerHost& host) const {
    if (config_.program_file.empty())
        return make_error("the program's own file is not known");
    // Made before the download, so that a bad signature or a folder that cannot be written costs
    // no transfer.
    auto program = ProgramDownload::begin(config_.program_file, config_.pubkey, update.signature);
    ZUVA_TRY(program);
    // Each chunk goes to the ProgramDownload, and its error ends the download with that error.
    auto take = [&](std::string_view chunk) { return program->take(chunk); };
    if (auto downloaded = download_to(update.download_url, take, on_chunk, on_finish); !downloaded)
        return downloaded;
    // The finished file is checked against the target's architecture before anything is replaced.
    if (auto completed = program->complete(config_.target.architecture); !completed)
        return completed;

    // The host is told before commit() puts the new file in program_file's place.
    host.new_program_written(program->path());
    if (auto replaced = program->commit(); !replaced)
        return replaced;

    std::vector<std::string> argv;
    // When the starting argv[0] is not known, the program file's path stands in as argv[0].
    argv.push_back(config_.argv0.empty() ? config_.program_file.string() : config_.argv0);
    argv.insert(argv.end(), config_.program_args.begin(), config_.program_args.end());
    host.release_instance();
    if (auto started = host.start_program(config_.program_file, argv); !started) {
        // The old program goes back in place, so that what is installed is what runs.
        program->restore_previous();
        host.reclaim_instance();
        return started;
    }
    // The kept old program is given up only after the new one has started.
    program->drop_previous();
    host.before_exit();
    return {};
}

}  // namespace zuva::updater
