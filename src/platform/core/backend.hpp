#pragma once
// The seam between our framework layer and a desktop backend (gtk, or headless for tests).
// Window and tray methods are called on the main thread only: the core posts calls from other
// threads to it first. EventLoop::post and quit, and the desktop services (notifications, opening
// a URL, starting programs, autostart), may be called from any thread; a backend whose library
// needs the main thread for one of them posts it there itself.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"
#include "platform/core/main_queue.hpp"
#include "platform/core/threads.hpp"
#include "platform/core/types.hpp"

namespace zuva::platform {

using WindowId = std::uint64_t;
using TrayId = std::uint64_t;

// A backend's event loop. The queue of tasks for the main thread is the core's own; the backend
// runs its loop, pumps the queue when woken, and ends when asked.
class EventLoop {
  public:
    virtual ~EventLoop() = default;
    // Runs the loop on the calling thread, which becomes the main thread; `on_ready` runs once when
    // the loop has started. Returns the exit code given to quit().
    virtual int run(std::function<void()> on_ready) = 0;
    // Ends the loop with `exit_code`; the first call wins. From any thread, also before run().
    virtual void quit(int exit_code) = 0;

    // Hands a task to the main thread, in call order, from any thread. False once the loop is gone.
    bool post(std::function<void()> task) {
        if (!queue_.post(std::move(task)))
            return false;
        wake();
        return true;
    }
    bool on_main_thread() const { return queue_.on_main_thread(); }

  protected:
    // Has the running loop pump the queue soon; from any thread.
    virtual void wake() = 0;
    MainQueue& queue() { return queue_; }

  private:
    MainQueue queue_;
};

// Where a page call comes from, as the engine reports it (never as the page claims it).
struct PageOrigin {
    bool local = false;    // served from the embedded assets through the local scheme
    std::string page_url;  // the page's URL (for remote pages)
};

// A command call from a page, with the means to answer it. Exactly one of `json_args` and
// `raw_body` is meaningful: `is_raw` says which.
struct PageCall {
    PageOrigin origin;
    std::string window_label;
    std::string webview_label;
    std::string command;
    std::string json_args;  // JSON text of the arguments
    std::string raw_body;
    bool is_raw = false;
    // Answers the page: ok carries the JSON text of the reply, an error its text.
    std::function<void(Result<std::string>)> reply;
};

struct WindowCallbacks {
    NavigationHandler navigation;                // may be empty
    std::function<void(WindowEvent&)> on_event;  // window events, close requests among them
    std::function<void(PageCall)> on_page_call;  // command calls from the window's pages
    // Whether the caller may call the command at all, decided from the call's origin, window and
    // command name alone, so that a backend can refuse a call before it reads the body.
    std::function<Status(const PageCall&)> may_call;
    // The main frame has started a load (navigation or reload) that may replace its document.
    std::function<void()> on_navigation_start;
    // The main frame has committed a new document (navigation or reload): the old page is gone.
    std::function<void()> on_new_document;
};

class WindowBackend {
  public:
    virtual ~WindowBackend() = default;
    virtual Result<WindowId> create_window(const WindowSettings& settings, WindowCallbacks callbacks) = 0;
    virtual Status show_window(WindowId id) = 0;
    virtual Status hide_window(WindowId id) = 0;
    virtual Status unminimize_window(WindowId id) = 0;
    virtual Status focus_window(WindowId id) = 0;
    virtual Status run_page_script(WindowId id, const std::string& script) = 0;
    virtual Result<bool> is_visible(WindowId id) = 0;
    virtual void destroy_all_windows() = 0;
};

struct TraySpec {
    std::string id;
    IconImage icon;
    std::string tooltip;
    std::string title;
    TrayMenu menu;
    bool show_menu_on_left_click = true;
};

struct TrayCallbacks {
    std::function<void(const std::string& entry_id)> on_menu_choice;
    std::function<void(const TrayPointerEvent&)> on_pointer;
};

class TrayBackend {
  public:
    virtual ~TrayBackend() = default;
    virtual Result<TrayId> create_tray(const TraySpec& spec, TrayCallbacks callbacks) = 0;
    virtual Status set_tray_icon(TrayId id, const IconImage& icon) = 0;
    virtual Status set_tray_tooltip(TrayId id, const std::string& tooltip) = 0;
    virtual Status set_tray_menu(TrayId id, const TrayMenu& menu) = 0;
    virtual void remove_all_trays() = 0;
};

class DesktopServices {
  public:
    virtual ~DesktopServices() = default;
    virtual Status show_notification(const std::string& app_identifier,
                                     const NotificationRequest& request) = 0;
    virtual Status open_with_system_handler(const std::string& url) = 0;
    // Windows: the shell's execution of `file` with the parameter text of a command line; not
    // waited for. A Linux build never asks for it (its updates go through start_program).
    virtual Status shell_execute(const std::string& file, const std::string& parameters) = 0;
    // Starts the program anew with the same arguments (after the exit clean-up ran).
    virtual Status relaunch_self() = 0;
    // The program's own file with every link resolved: the file that an update replaces.
    virtual Result<std::filesystem::path> program_file() = 0;
    // Starts `file` with `argv` as its argument vector (argv[0] first; no command-line text in
    // between) from this process's working folder; not waited for. An error when it cannot start.
    virtual Status start_program(const std::filesystem::path& file, const std::vector<std::string>& argv) = 0;
    // Start on boot for the current user, named `name`, starting the program by its full path.
    virtual Status autostart_enable(const std::string& name) = 0;
    virtual Status autostart_disable(const std::string& name) = 0;
    virtual Result<bool> autostart_is_enabled(const std::string& name) = 0;
    // The program's command line as it was started, program path first.
    virtual std::vector<std::string> program_arguments() = 0;
    // Connects to the desktop session: the display and the toolkit. Called once on the main
    // thread, after the extensions are set up and before any window or tray icon is made, so that
    // a second launch hands off without the cost of the display and works where there is none.
    virtual Status connect_desktop() { return {}; }
    // Starts `body` on a new thread of the program, as spawn_thread (platform/core/threads.hpp)
    // describes: the name and stack size as given, or the system's when absent; a refusal carries
    // the system's text. The application's own threads start here, so a backend can be refused one.
    [[nodiscard]] virtual Result<JoinHandle> start_thread(std::optional<std::string> name,
                                                          std::optional<std::size_t> stack_size,
                                                          std::function<void()> body) = 0;
    // Ends the process with `code`: flushes the standard streams and skips static destructors,
    // since detached threads may still run.
    [[noreturn]] virtual void terminate_process(int code) = 0;
};

// Ends the process through the backend; never returns.
[[noreturn]] inline void end_process(DesktopServices& desktop, int code) {
    desktop.terminate_process(code);
    std::abort();  // not reached: terminate_process does not return
}

// Failure points for tests at steps that a desktop carries out without fail: an extension's setup
// (none of ours asks the desktop for anything that can fail there) and the making of a menu entry
// (the desktop builds its widgets only when the menu is set). The headless backend has them, from
// its own options; a desktop backend has none.
class TestHooks {
  public:
    virtual ~TestHooks() = default;
    // Before the extension `name` is set up; an error fails its setup.
    virtual Status may_set_up_extension(std::string_view name) = 0;
    // Before a menu entry is made (its rules checked); an error fails its making.
    virtual Status may_make_menu_entry(const MenuEntry& entry) = 0;
};

struct Backend {
    EventLoop& loop;
    WindowBackend& windows;
    TrayBackend& trays;
    DesktopServices& desktop;
    TestHooks* test_hooks = nullptr;  // none on a desktop
};

}  // namespace zuva::platform
