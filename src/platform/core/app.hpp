#pragma once
// The application: builder, handle, event loop entry, and the operations that the system's code
// calls on windows, the tray, events, notifications and the system.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/backend.hpp"
#include "platform/core/context.hpp"
#include "platform/core/result.hpp"
#include "platform/core/threads.hpp"
#include "platform/core/types.hpp"

namespace zuva::platform {

class AppState;
class Extension;
class ApplicationHandle;

// The framework's handle to the running application; cheap to clone, safe to use from any thread.
class ApplicationHandle {
  public:
    explicit ApplicationHandle(std::shared_ptr<AppState> state) : state_(std::move(state)) {}
    AppState& state() const { return *state_; }
    const EmbeddedContext& context() const;
    const PackageMetadata& package_info() const;
    const AppConfiguration& config() const;

  private:
    std::shared_ptr<AppState> state_;
};

class WindowHandle {
  public:
    WindowHandle(ApplicationHandle app, WindowId id, std::string label)
        : app_(std::move(app)), id_(id), label_(std::move(label)) {}
    const ApplicationHandle& app() const { return app_; }
    // The backend's number for the window; its name is the label.
    WindowId native_id() const { return id_; }
    const std::string& label() const { return label_; }

  private:
    ApplicationHandle app_;
    WindowId id_;
    std::string label_;
};

class TrayHandle {
  public:
    TrayHandle(ApplicationHandle app, TrayId id, std::string tray_id)
        : app_(std::move(app)), id_(id), tray_id_(std::move(tray_id)) {}
    const ApplicationHandle& app() const { return app_; }
    // The backend's number for the icon; its name is the id it was created under.
    TrayId native_id() const { return id_; }
    const std::string& id() const { return tray_id_; }

  private:
    ApplicationHandle app_;
    TrayId id_;
    std::string tray_id_;
};

// One command call from a page, as the command handler sees it.
class CommandCall {
  public:
    CommandCall(ApplicationHandle app, PageCall call) : app_(std::move(app)), call_(std::move(call)) {}
    const std::string& name() const { return call_.command; }
    const ApplicationHandle& app() const { return app_; }
    const PageCall& raw() const { return call_; }
    // Answers the call; the first answer wins, later ones are dropped.
    void resolve(const nlohmann::json& value);
    void reject(std::string error_text);
    bool answered() const { return answered_; }

  private:
    ApplicationHandle app_;
    PageCall call_;
    bool answered_ = false;
};

// Reads the argument `key` of `call` as text, with the framework's wording for each failure.
[[nodiscard]] Result<std::string> invoke_command_arg(const CommandCall& call, std::string_view key);
void resolve_command_call(CommandCall& call, const nlohmann::json& value);
void reject_command_call(CommandCall& call, std::string error_text);
// The text for a command name that nobody handles.
std::string command_not_found(std::string_view name);

using CommandHandler = std::function<bool(CommandCall& call)>;
using SetupHook = std::function<Status(ApplicationHandle app)>;
using WindowEventListener = std::function<void(const WindowHandle& window, WindowEvent& event)>;
using SecondInstanceCallback =
    std::function<void(ApplicationHandle app, std::vector<std::string> args, std::string cwd)>;

// A framework extension: set up in registration order while the application is built.
class Extension {
  public:
    virtual ~Extension() = default;
    virtual std::string_view name() const = 0;
    // Called while the application is built; an error fails the build.
    virtual Status setup(ApplicationHandle& app) = 0;
    // Commands "plugin:<name>|<command>" that reach the extension after the permission check.
    // Returns false when the extension has no such command.
    virtual bool handle_command(std::string_view command, CommandCall& call) {
        (void)command;
        (void)call;
        return false;
    }
    // Runs in the exit clean-up, main thread or not.
    virtual void on_exit() {}
    // An updated program is about to start in this one's place: give up what it must take over.
    virtual void on_hand_over() {}
    // That program could not be started: take back what on_hand_over gave up.
    virtual void on_hand_over_failed(ApplicationHandle& app) { (void)app; }
};

class Builder {
  public:
    Builder() = default;
    void register_extension(std::unique_ptr<Extension> extension);
    void set_command_handler(CommandHandler handler);
    void set_setup_hook(SetupHook hook);
    void add_window_event_listener(WindowEventListener listener);

  private:
    friend Result<ApplicationHandle> build_application(Builder builder, EmbeddedContext context,
                                                       Backend& backend);
    std::vector<std::unique_ptr<Extension>> extensions_;
    CommandHandler command_handler_;
    SetupHook setup_hook_;
    std::vector<WindowEventListener> window_listeners_;
};

// The framework's default builder.
Builder default_builder();

// Builds the application: takes the context and sets the extensions up in registration order.
[[nodiscard]] Result<ApplicationHandle> build_application(Builder builder, EmbeddedContext context,
                                                          Backend& backend);

// Runs the event loop on the calling thread; runs the setup hook once when the loop is ready.
// Never returns: the process ends with the code of the exit that ends the loop.
[[noreturn]] void run_event_loop(ApplicationHandle app);

// Writes `message` and a line feed to standard error and ends the process with 101.
[[noreturn]] void raise_failure_report(DesktopServices& desktop, const std::string& message);

// ---- main thread and exit ----
[[nodiscard]] Status post_to_main_thread(const ApplicationHandle& app, std::function<void()> task);
// Runs the exit clean-up (trays, windows, extensions) and ends the event loop with `code`.
void request_exit(const ApplicationHandle& app, int code);
// Clean-up, start the program anew, end this process with 0.
[[noreturn]] void restart_app(const ApplicationHandle& app);
// Ends the process with `code` after the exit clean-up, from any thread.
[[noreturn]] void exit_process(const ApplicationHandle& app, int code);
// The framework's exit clean-up: takes down tray icons and windows, tells the extensions.
void run_exit_cleanup(const ApplicationHandle& app);
// Before an updated program starts in this one's place: the extensions give up what it must take
// over (the single-instance claim). When its start failed, they take it back.
void hand_over_to_successor(const ApplicationHandle& app);
void take_back_from_successor(const ApplicationHandle& app);

// ---- threads and the asynchronous run time ----
[[nodiscard]] Result<JoinHandle> spawn_app_thread(const ApplicationHandle& app,
                                                  std::optional<std::string> name,
                                                  std::optional<std::size_t> stack_size,
                                                  std::function<void()> body);
// Runs `task` on the shared asynchronous run time; returns at once.
void spawn_async_task(const ApplicationHandle& app, std::function<void()> task);
// Runs `work` on the shared asynchronous run time while the calling thread waits for its output.
template <typename T>
T block_on_async(const ApplicationHandle& app, std::function<T()> work);

// ---- windows ----
[[nodiscard]] Result<WindowHandle> open_web_window(const ApplicationHandle& app, WindowSettings settings);
std::optional<WindowHandle> find_window_by_label(const ApplicationHandle& app, std::string_view label);
// These may be called from any thread: on the main thread they run at once, elsewhere they are
// posted in call order and report success at once.
Status show_window(const WindowHandle& window);
Status hide_window(const WindowHandle& window);
Status unminimize_window(const WindowHandle& window);
Status focus_window(const WindowHandle& window);
Status run_page_script(const WindowHandle& window, std::string script);

// ---- tray ----
struct TraySettings {
    TraySpec spec;  // what the icon shows
    std::function<void(const ApplicationHandle&, const std::string& entry_id)> menu_choice_event;
    std::function<void(const TrayHandle&, const TrayPointerEvent&)> tray_pointer_event;
};
[[nodiscard]] Result<TrayHandle> create_tray_icon(const ApplicationHandle& app, TraySettings settings);
std::optional<TrayHandle> find_tray_icon(const ApplicationHandle& app, std::string_view id);
Status set_tray_icon(const TrayHandle& tray, IconImage icon);
Status set_tray_tooltip(const TrayHandle& tray, std::string tooltip);
Status set_tray_menu(const TrayHandle& tray, TrayMenu menu);
const IconImage& get_default_window_icon(const ApplicationHandle& app);
// Menu entries are values; creating one asks the backend whether it can carry it.
[[nodiscard]] Result<MenuEntry> create_menu_item(const ApplicationHandle& app, std::string id,
                                                 std::string text, bool enabled);
[[nodiscard]] Result<MenuEntry> create_check_menu_item(const ApplicationHandle& app, std::string id,
                                                       std::string text, bool enabled, bool checked);
[[nodiscard]] Result<MenuEntry> create_menu_separator(const ApplicationHandle& app);
[[nodiscard]] Result<TrayMenu> create_menu(const ApplicationHandle& app, std::vector<MenuEntry> entries);

// ---- events ----
using EventId = std::uint64_t;
// `handler` runs on the thread that emits the event, with the payload's JSON text.
EventId listen_event(const ApplicationHandle& app, std::string name,
                     std::function<void(const std::string&)> handler);
void unlisten_event(const ApplicationHandle& app, EventId id);
void emit_event(const ApplicationHandle& app, std::string_view name, const std::string& payload_json);

// ---- system ----
Status show_notification(const ApplicationHandle& app, NotificationRequest request);
Status open_with_system_handler(const ApplicationHandle& app, const std::string& url);
// The per-user settings folder: $XDG_CONFIG_HOME (or ~/.config) joined with the identifier.
[[nodiscard]] Result<std::filesystem::path> app_settings_dir(const ApplicationHandle& app);
// The per-user data folder: $XDG_DATA_HOME (or ~/.local/share) joined with `identifier`.
[[nodiscard]] Result<std::filesystem::path> app_data_dir(std::string_view identifier);
[[nodiscard]] Result<std::filesystem::path> settings_dir_for(std::string_view identifier);
std::string get_package_version(const ApplicationHandle& app);

// ---- files ----
// The settings files are a few bytes; anything larger than this is not one of ours.
inline constexpr std::size_t kSmallFileLimit = 64 * 1024;
// Reads a regular file of at most kSmallFileLimit bytes. A FIFO, device, folder or symbolic link
// is "not a file" and a larger file "too large", both errors; neither blocks nor reads it whole.
[[nodiscard]] Result<std::string> read_text_file(const std::filesystem::path& path);
// Creates the parent folders, then replaces the file atomically: the old or the new bytes are
// there after a crash, and a symbolic link at the path is replaced, never written through.
[[nodiscard]] Status write_small_file(const std::filesystem::path& path, std::string_view bytes);

// ---- the extensions' own operations ----
Status autostart_enable(const ApplicationHandle& app);
Status autostart_disable(const ApplicationHandle& app);
[[nodiscard]] Result<bool> autostart_is_enabled(const ApplicationHandle& app);

const Backend& backend_of(const ApplicationHandle& app);

// The command bridge: checks a page's call against the permission authority and routes it to a
// command group, an extension or the command handler. Called on the main thread by the backend.
void dispatch_page_call(const ApplicationHandle& app, PageCall call);
// The permission check of dispatch_page_call alone; it reads neither the arguments nor the body.
[[nodiscard]] Status check_page_call(const ApplicationHandle& app, const PageCall& call);
// Ends the event listeners of the page in the window `label`, whose document has gone.
void end_page_listeners(const ApplicationHandle& app, const std::string& label);
// The version of this framework layer, which pages can query.
inline constexpr std::string_view kFrameworkVersion = "1.0.0";

}  // namespace zuva::platform

#include "platform/core/async_runtime.hpp"

namespace zuva::platform {
AsyncRuntime& async_runtime_of(const ApplicationHandle& app);

template <typename T>
T block_on_async(const ApplicationHandle& app, std::function<T()> work) {
    return async_runtime_of(app).block_on<T>(std::move(work));
}
}  // namespace zuva::platform
