#pragma once
// Building and running the application: extensions, the builder, the event loop, the main thread
// and the exit. The page commands' own type is in command_call.hpp.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/core/backend.hpp"
#include "platform/core/context.hpp"
#include "platform/core/handles.hpp"

namespace zuva::platform {

class CommandCall;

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

const Backend& backend_of(const ApplicationHandle& app);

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

}  // namespace zuva::platform
