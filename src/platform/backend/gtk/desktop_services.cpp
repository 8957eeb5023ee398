#include "platform/backend/gtk/desktop_services.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libnotify/notify.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/backend/gtk/support/glib_ptr.hpp"
#include "platform/backend/gtk/support/main_thread.hpp"
#include "platform/backend/gtk/xdg_autostart.hpp"
#include "platform/base/errno_text.hpp"
#include "platform/updater/program_file.hpp"
#include "platform/updater/spawn_program.hpp"

extern char** environ;

namespace zuva::gtk {

GtkDesktopServices::GtkDesktopServices(platform::EventLoop& loop, std::vector<std::string> arguments)
    : loop_(loop), arguments_(std::move(arguments)) {}

GtkDesktopServices::~GtkDesktopServices() {
    if (notify_ready_)
        notify_uninit();
}

Status GtkDesktopServices::show_notification(const std::string& app_identifier,
                                             const platform::NotificationRequest& request) {
    // libnotify keeps process-wide state of its own and is not made for several threads: every
    // notification is shown from the main thread, in the order in which they were asked for.
    if (loop_.on_main_thread()) {
        notify_now(app_identifier, request);
        return {};
    }
    if (!loop_.post([this, app_identifier, request] { notify_now(app_identifier, request); }))
        return Error("the event loop is gone");
    return {};
}

void GtkDesktopServices::notify_now(const std::string& app_identifier,
                                    const platform::NotificationRequest& request) {
    assert_main_thread();
    if (!notify_ready_) {
        if (!notify_init(app_identifier.c_str()))
            return;  // no notification service: nothing is shown, and nobody is told
        notify_ready_ = true;
    }
    ObjectPtr<NotifyNotification> notification(
        notify_notification_new(request.title.c_str(), request.body.c_str(), nullptr));
    // Summary and body only: no icon, no actions, and no sound.
    notify_notification_set_hint(notification.get(), "suppress-sound", g_variant_new_boolean(TRUE));
    GError* raw_error = nullptr;
    (void)notify_notification_show(notification.get(), &raw_error);
    ErrorPtr ignored(raw_error);
}

Status GtkDesktopServices::open_with_system_handler(const std::string& url) {
    // The URL goes to GIO's association as one value: no shell, no command line built from it.
    GError* raw_error = nullptr;
    gboolean launched = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw_error);
    ErrorPtr error(raw_error);
    if (!launched)
        return Error(error ? error->message : "no program opens " + url);
    return {};
}

Status GtkDesktopServices::shell_execute(const std::string& file, const std::string& parameters) {
    // A Linux build installs the new program itself (start_program): no installer is started, and
    // no argument is ever passed through a Windows command-line text.
    (void)parameters;
    return Error("installers are not started on Linux: " + file);
}

Status GtkDesktopServices::relaunch_self() {
    std::vector<std::string> args = arguments_;
    if (args.empty())
        args.emplace_back("zuva-desktop");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int rc = ::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
    if (rc != 0)
        return Error(std::string("cannot start the program anew: ") + base::errno_text(rc));
    return {};
}

Result<std::filesystem::path> GtkDesktopServices::program_file() {
    return updater::own_program_file();
}

Status GtkDesktopServices::start_program(const std::filesystem::path& file,
                                         const std::vector<std::string>& argv) {
    return updater::spawn_program(file, argv);
}

Status GtkDesktopServices::autostart_enable(const std::string& name) {
    auto folder = xdg::autostart_folder();
    ZUVA_TRY(folder);
    auto program = updater::own_program_file();
    ZUVA_TRY(program);
    return xdg::enable_autostart(*folder, name, program->string());
}

Status GtkDesktopServices::autostart_disable(const std::string& name) {
    auto folder = xdg::autostart_folder();
    ZUVA_TRY(folder);
    return xdg::disable_autostart(*folder, name);
}

Result<bool> GtkDesktopServices::autostart_is_enabled(const std::string& name) {
    auto folder = xdg::autostart_folder();
    ZUVA_TRY(folder);
    return xdg::autostart_enabled(*folder, name);
}

std::vector<std::string> GtkDesktopServices::program_arguments() {
    return arguments_;
}

Result<platform::JoinHandle> GtkDesktopServices::start_thread(std::optional<std::string> name,
                                                              std::optional<std::size_t> stack_size,
                                                              std::function<void()> body) {
    return platform::spawn_thread(std::move(name), stack_size, std::move(body));
}

Status GtkDesktopServices::connect_desktop() {
    // GTK takes no options from our command line: the arguments belong to the deep-link and
    // single-instance extensions unchanged.
    if (!gtk_init_check(nullptr, nullptr))
        return Error("cannot open the display");
    return {};
}

void GtkDesktopServices::terminate_process(int code) {
    // Detached threads may still run: no static destructors, only the streams flushed.
    std::fflush(nullptr);
    ::_exit(code);
}

}  // namespace zuva::gtk
