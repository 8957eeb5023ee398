#pragma once
// An in-memory backend: records every effect and lets tests (or the headless program's control
// channel) drive every event. Effects are also offered as text lines to an optional sink.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/backend.hpp"

namespace zuva::headless {

using platform::IconImage;
using platform::TrayMenu;

struct WindowRecord {
    platform::WindowSettings settings;
    platform::WindowCallbacks callbacks;
    bool visible = false;
    bool minimized = false;
    bool focused = false;
    bool loading_started = false;
    std::vector<std::string> scripts;
};

struct TrayRecord {
    platform::TraySpec spec;
    platform::TrayCallbacks callbacks;
    bool removed = false;
};

// Thrown by terminate_process when `throw_on_exit` is set, so in-process tests can watch exits.
struct ProcessExit {
    int code;
};

class HeadlessBackend final : public platform::EventLoop,
                              public platform::WindowBackend,
                              public platform::TrayBackend,
                              public platform::DesktopServices,
                              public platform::TestHooks {
  public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    platform::Backend backend() { return platform::Backend{*this, *this, *this, *this, this}; }

    // ---- configuration for tests ----
    std::function<void(const std::string& line)> effect_sink;  // every effect as one line
    bool throw_on_exit = false;                                // terminate_process throws ProcessExit
    std::optional<std::string> fail_window_creation;           // error text
    std::optional<std::string> fail_tray_creation;
    std::optional<std::string> fail_notifications;
    std::optional<std::string> refuse_threads;  // start_thread fails with this
    std::optional<std::string> fail_autostart_query;
    std::optional<std::string> fail_menu_entry_id;    // creating this entry fails
    std::optional<std::string> fail_extension_setup;  // this extension's setup fails
    std::vector<std::string> arguments{"zuva-desktop"};
    // Taking the trays down takes this long: widens the exit clean-up, so that a test sees what is
    // still held while it runs.
    std::chrono::milliseconds slow_tray_removal{0};
    // The file that an update replaces, instead of the running program's own.
    std::optional<std::filesystem::path> program_file_override;

    // ---- EventLoop ----
    int run(std::function<void()> on_ready) override;
    void quit(int exit_code) override;

    // ---- WindowBackend ----
    Result<platform::WindowId> create_window(const platform::WindowSettings& settings,
                                             platform::WindowCallbacks callbacks) override;
    Status show_window(platform::WindowId id) override;
    Status hide_window(platform::WindowId id) override;
    Status unminimize_window(platform::WindowId id) override;
    Status focus_window(platform::WindowId id) override;
    Status run_page_script(platform::WindowId id, const std::string& script) override;
    Result<bool> is_visible(platform::WindowId id) override;
    void destroy_all_windows() override;

    // ---- TrayBackend ----
    Result<platform::TrayId> create_tray(const platform::TraySpec& spec,
                                         platform::TrayCallbacks callbacks) override;
    Status set_tray_icon(platform::TrayId id, const IconImage& icon) override;
    Status set_tray_tooltip(platform::TrayId id, const std::string& tooltip) override;
    Status set_tray_menu(platform::TrayId id, const TrayMenu& menu) override;
    void remove_all_trays() override;

    // ---- DesktopServices ----
    Status show_notification(const std::string& app_identifier,
                             const platform::NotificationRequest& request) override;
    Status open_with_system_handler(const std::string& url) override;
    Status shell_execute(const std::string& file, const std::string& parameters) override;
    Status relaunch_self() override;
    Result<std::filesystem::path> program_file() override;
    // Records the start, then really starts the program: an installed update must be seen to run.
    Status start_program(const std::filesystem::path& file, const std::vector<std::string>& argv) override;
    Status autostart_enable(const std::string& name) override;
    Status autostart_disable(const std::string& name) override;
    Result<bool> autostart_is_enabled(const std::string& name) override;
    std::vector<std::string> program_arguments() override;
    // Starts the thread as the desktop backend does, unless `refuse_threads` says otherwise.
    Result<platform::JoinHandle> start_thread(std::optional<std::string> name,
                                              std::optional<std::size_t> stack_size,
                                              std::function<void()> body) override;
    [[noreturn]] void terminate_process(int code) override;

    // ---- TestHooks ----
    // Records the setup ("extension.setup name=..."), or fails it when `fail_extension_setup` names it.
    Status may_set_up_extension(std::string_view name) override;
    // Fails the entry that `fail_menu_entry_id` names (a separator's id is "separator").
    Status may_make_menu_entry(const platform::MenuEntry& entry) override;

    // ---- driving events (any thread; carried out on the main thread, waited for) ----
    void choose_menu_entry(const std::string& entry_id);
    void tray_pointer(const platform::TrayPointerEvent& event);
    // Returns whether the window was closed (false: the close was refused).
    bool request_close(const std::string& label);
    void send_window_event(const std::string& label, platform::WindowEventKind kind);
    // The window's page is replaced by a new document (a navigation or a reload committed).
    void load_new_document(const std::string& label);
    // The two halves of that, apart: a load starts, then (later) its new document commits.
    void start_navigation(const std::string& label);
    void commit_document(const std::string& label);
    // A navigation of the window's web view, reported as the gtk backend reports it: targets that
    // the engine keeps (engine_keeps_navigation) proceed without the handler ("decision=engine"),
    // an unparsable one does not start, the rest go to the handler. Returns whether it proceeds.
    bool navigate(const std::string& label, const std::string& url);
    // A page call; returns the answer once it has come (or an error after a time-out).
    Result<std::string> page_call(const std::string& label, bool local, const std::string& page_url,
                                  const std::string& command, const std::string& json_args, bool raw = false);
    // Runs `task` on the main thread and waits for it.
    void run_on_main(const std::function<void()>& task);

    // ---- reading effects (any thread) ----
    std::vector<std::string> effects() const;
    std::optional<WindowRecord> window(const std::string& label) const;
    std::optional<TrayRecord> tray(const std::string& id) const;
    std::vector<platform::NotificationRequest> notifications() const;
    std::vector<std::string> opened_urls() const;
    std::vector<std::pair<std::string, std::string>> shell_executions() const;
    bool autostart_enabled() const;
    std::optional<int> exit_code() const;
    // How many tasks the loop has run: each is one wake-up of the main thread.
    std::uint64_t tasks_run() const;
    // Waits until `predicate` holds over the effect lines, or the time-out passes.
    bool wait_for(const std::function<bool(const std::vector<std::string>&)>& predicate,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  protected:
    void wake() override;

  private:
    void record(std::string line);
    WindowRecord* find_window(platform::WindowId id);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool woken_ = true;  // the first pump runs the ready task
    std::optional<int> exit_code_;
    std::uint64_t tasks_run_ = 0;
    std::thread::id main_thread_;

    std::map<platform::WindowId, WindowRecord> windows_;
    std::map<platform::TrayId, TrayRecord> trays_;
    std::uint64_t next_id_ = 1;
    std::vector<std::string> effects_;
    std::vector<platform::NotificationRequest> notifications_;
    std::vector<std::string> opened_urls_;
    std::vector<std::pair<std::string, std::string>> shell_executions_;
    std::set<std::string> autostart_;
};

// One line describing a menu, e.g. "plain:show:Show ZUVA:on|sep|check:autostart:Start on boot:on:off".
std::string describe_menu(const TrayMenu& menu);

}  // namespace zuva::headless
