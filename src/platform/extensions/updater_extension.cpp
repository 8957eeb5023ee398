/*
 * Connects the updater library to the application: get_updater builds an Updater from the embedded
 * settings and the program's own arguments and file, the check command runs that updater's check
 * in an async task and resolves the pending call, and fetch_and_install_update drives a download
 * and install through AppInstallerHost, which lends the updater the application's exit clean-up,
 * instance hand-over and the backend's ways of starting programs.
 */
#include "platform/extensions/updater_extension.hpp"

#include "platform/core/command_call.hpp"
#include "platform/core/tasks.hpp"
#include "platform/core/trust.hpp"

namespace zuva::platform {

namespace {

class UpdaterExtension final : public Extension {
  public:
    std::string_view name() const override { return "updater"; }
    Status setup(ApplicationHandle& app) override {
        (void)app;
        return {};
    }
    bool handle_command(std::string_view command, CommandCall& call) override {
        if (command != "check")
            return false;
        // The call is moved into a shared pointer so that it outlives this function and can be
        // resolved from the task; `call` must not be used afterwards.
        auto shared = std::make_shared<CommandCall>(std::move(call));
        spawn_async_task(shared->app(), [shared] {
            auto updater = get_updater(shared->app());
            if (!updater) {
                shared->reject(updater.error().message);
                return;
            }
            // The deferred check is built and invoked at once, so the check itself runs inside the
            // async task.
            auto found = check_for_update(std::move(updater).value())();
            if (!found) {
                shared->reject(found.error().message);
            } else if (!*found) {
                shared->resolve(nullptr);
            } else {
                const UpdateInfo& info = **found;
                // For example {"version": "1.2.0", "currentVersion": "1.1.0"}, with "date" and
                // "body" added only when the update carries them; no update resolves to null.
                nlohmann::json answer = {
                    {"version", info.version},
                    {"currentVersion", shared->app().package_info().version.to_string()}};
                if (info.pub_date)
                    answer["date"] = *info.pub_date;
                if (info.notes)
                    answer["body"] = *info.notes;
                shared->resolve(answer);
            }
        });
        return true;
    }
};

// Starting an installer or the new program: the exit clean-up, and the backend's ways of starting.
class AppInstallerHost final : public updater::InstallerHost {
  public:
    explicit AppInstallerHost(ApplicationHandle app) : app_(std::move(app)) {}
    // Each hook forwards to the application or its backend, so the updater never reaches them
    // directly.
    void before_exit() override { run_exit_cleanup(app_); }
    Status shell_execute(const std::string& file, const std::string& parameters) override {
        return backend_of(app_).desktop.shell_execute(file, parameters);
    }
    void release_instance() override { hand_over_to_successor(app_); }
    void reclaim_instance() override { take_back_from_successor(app_); }
    Status start_program(const std::filesystem::path& file, const std::vector<std::string>& argv) override {
        return backend_of(app_).desktop.start_program(file, argv);
    }

  private:
    ApplicationHandle app_;
};

}  // namespace

Result<updater::Updater> get_updater(const ApplicationHandle& app) {
    const auto& settings = app.config().extension_settings.updater;
    if (!settings)
        return Error("the updater has no settings");
    updater::UpdaterConfig config;
    config.endpoints = settings->endpoints;
    config.pubkey = settings->pubkey;
    config.current_version = app.package_info().version;
    config.app_name = app.package_info().name;
    auto& desktop = backend_of(app).desktop;
    auto arguments = desktop.program_arguments();
    // The front is argv0 and the rest become program_args; an empty list leaves both at their
    // defaults.
    if (!arguments.empty()) {
        config.argv0 = arguments.front();
        config.program_args.assign(arguments.begin() + 1, arguments.end());
    }
    // The platform key and the kind of download follow the build's target (config.target's
    // default), never a text read at run time. An unknown own file fails only the install.
    if (auto own = desktop.program_file())
        config.program_file = std::move(own).value();
    config.ca_file = std::string(kExtraCaFile);
    return updater::Updater(std::move(config));
}

// The updater is moved into the closure; each call of the result runs a new check.
DeferredCheck check_for_update(updater::Updater updater) {
    return [updater = std::move(updater)] { return updater.check(); };
}

Status fetch_and_install_update(const ApplicationHandle& app, const UpdateInfo& update,
                                updater::ProgressFn on_chunk, updater::FinishFn on_finish) {
    // A new updater is built from the settings on each install.
    auto made = get_updater(app);
    ZUVA_TRY(made);
    AppInstallerHost host(app);
    // A failed download or install returns its status and the process keeps running.
    if (auto status = made->download_and_install(update, on_chunk, on_finish, host); !status)
        return status;
    // The installer has been asked to start, or the new program has started: the process ends here.
    platform::end_process(backend_of(app).desktop, 0);
}

std::unique_ptr<Extension> make_updater_extension() {
    return std::make_unique<UpdaterExtension>();
}

}  // namespace zuva::platform
