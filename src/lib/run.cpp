/*
 * Registers the single-instance, deep-link, notification, autostart and updater extensions, the
 * page command handler, the setup hook and the close listener on the framework builder. It then
 * builds the generated context on a thread of its own, waits for it, and hands the builder, the
 * context and the backend to the application build before the event loop runs. A thread that
 * cannot start, or an application that fails to build, raises a failure report. A context that
 * fails ends the process after one line on standard error. Tests replace the version text and the
 * updater key through RunSeams.
 */
#include "lib/run.hpp"

#include <unistd.h>

#include "context/configuration.hpp"
#include "lib/shell/deep_links.hpp"
#include "lib/shell/main_window.hpp"
#include "lib/shell/setup.hpp"
#include "lib/tray/page_command.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/threads.hpp"
#include "platform/extensions/extensions.hpp"

namespace zuva {

namespace {

// 8 MiB; the failure message for a refused thread names this size, so the two change together.
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

}  // namespace

void run(platform::Backend& backend, const RunSeams& seams) {
    auto builder = platform::default_builder();
    builder.register_extension(
        platform::register_single_instance([](platform::ApplicationHandle app, std::vector<std::string> args,
                                              std::string cwd) { on_second_instance(app, args, cwd); }));
    builder.register_extension(platform::make_deep_link_extension());
    builder.register_extension(platform::make_notification_extension());
    builder.register_extension(platform::make_autostart_extension());
    builder.register_extension(platform::make_updater_extension());
    builder.set_command_handler([](platform::CommandCall& call) { return command_dispatcher(call); });
    builder.set_setup_hook([](platform::ApplicationHandle app) { return setup_app(std::move(app)); });
    builder.add_window_event_listener([](const platform::WindowHandle& window, platform::WindowEvent& event) {
        hide_on_close(window, event);
    });

    // The context is built on a thread of its own with a large stack; the main thread waits.
    auto assets = context::prepare_asset_table();
    // Stays empty if the thread body never ran, so it is checked only after the join.
    std::optional<Result<platform::EmbeddedContext>> built;
    // Captured by reference by the thread; it outlives that thread because the join comes before
    // this frame ends.
    const std::string version_text = seams.version_text.value_or(std::string(context::kVersionText));
    auto thread = platform::spawn_thread(
        "gen-context", kContextThreadStack, [&built, assets = std::move(assets), &version_text]() mutable {
            built.emplace(context::build_app_context(std::move(assets), version_text));
        });
    if (!thread)
        platform::raise_failure_report(backend.desktop,
                                       "unable to create thread with 8MiB stack: " + thread.error().message);
    // The join must come before `built` is read; without it the main thread could read the value
    // while the thread still writes it.
    thread->join();
    // Covers both a body that never ran and a context build that returned an error.
    if (!built || !*built) {
        constexpr std::string_view kLine = "the generated context failed during its creation\n";
        (void)!::write(STDERR_FILENO, kLine.data(), kLine.size());
        platform::end_process(backend.desktop, 101);
    }

    if (seams.updater_pubkey)
        (**built).configuration.extension_settings.updater.value().pubkey = *seams.updater_pubkey;

    // The builder and the context are moved in; neither is used again here.
    auto app = platform::build_application(std::move(builder), std::move(**built), backend);
    if (!app)
        platform::raise_failure_report(backend.desktop,
                                       "error while running ZUVA desktop: " + app.error().message);
    // The event loop takes the application; run is declared noreturn, so nothing follows.
    platform::run_event_loop(std::move(app).value());
}

}  // namespace zuva
