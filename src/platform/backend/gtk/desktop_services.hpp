#pragma once
// The system services on a Linux desktop: libnotify, GIO's URL association, posix_spawn, the XDG
// autostart file, pthreads, and the process's own exit.

#include <string>
#include <vector>

#include "platform/core/backend.hpp"

namespace zuva::gtk {

class GtkDesktopServices final : public platform::DesktopServices {
  public:
    // `loop` carries notifications asked for on other threads to the main thread.
    GtkDesktopServices(platform::EventLoop& loop, std::vector<std::string> arguments);
    ~GtkDesktopServices() override;
    GtkDesktopServices(const GtkDesktopServices&) = delete;
    GtkDesktopServices& operator=(const GtkDesktopServices&) = delete;

    Status show_notification(const std::string& app_identifier,
                             const platform::NotificationRequest& request) override;
    Status open_with_system_handler(const std::string& url) override;
    Status shell_execute(const std::string& file, const std::string& parameters) override;
    Status relaunch_self() override;
    Result<std::filesystem::path> program_file() override;
    Status start_program(const std::filesystem::path& file, const std::vector<std::string>& argv) override;
    Status autostart_enable(const std::string& name) override;
    Status autostart_disable(const std::string& name) override;
    Result<bool> autostart_is_enabled(const std::string& name) override;
    std::vector<std::string> program_arguments() override;
    Result<platform::JoinHandle> start_thread(std::optional<std::string> name,
                                              std::optional<std::size_t> stack_size,
                                              std::function<void()> body) override;
    Status connect_desktop() override;
    [[noreturn]] void terminate_process(int code) override;

  private:
    void notify_now(const std::string& app_identifier, const platform::NotificationRequest& request);

    platform::EventLoop& loop_;
    std::vector<std::string> arguments_;
    bool notify_ready_ = false;  // main thread only
};

}  // namespace zuva::gtk
