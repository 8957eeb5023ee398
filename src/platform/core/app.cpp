/*
 * Implements the application layer over a Backend. build_application moves the Builder's parts
 * into one shared AppState and sets up the extensions; run_event_loop runs the loop and the setup
 * hook; the other functions route window, tray, event and system requests to the backend. Every
 * ApplicationHandle shares that AppState, whose mutex guards the window and tray registries (name
 * to native id) and the event listener list. Window and tray changes go through on_main_thread or
 * on_main_thread_waited, which run at once on the main thread and post elsewhere. request_exit,
 * exit_process and restart_app all pass through run_exit_cleanup, whose exiting flag lets it run
 * once.
 */
#include "platform/core/builder.hpp"

#include <unistd.h>

#include <cstdio>
#include <future>
#include <iostream>

#include "platform/core/app_state.hpp"
#include "platform/core/bridge.hpp"
#include "platform/core/events.hpp"
#include "platform/core/system.hpp"
#include "platform/core/tasks.hpp"
#include "platform/core/tray.hpp"
#include "platform/core/tray_rules.hpp"
#include "platform/core/windows.hpp"

namespace zuva::platform {

const EmbeddedContext& ApplicationHandle::context() const {
    return state_->context;
}
const PackageMetadata& ApplicationHandle::package_info() const {
    return state_->context.package_metadata;
}
const AppConfiguration& ApplicationHandle::config() const {
    return state_->context.configuration;
}

const Backend& backend_of(const ApplicationHandle& app) {
    return app.state().backend;
}
AsyncRuntime& async_runtime_of(const ApplicationHandle& app) {
    return app.state().runtime;
}

// ---- builder ----

void Builder::register_extension(std::unique_ptr<Extension> extension) {
    extensions_.push_back(std::move(extension));
}
void Builder::set_command_handler(CommandHandler handler) {
    command_handler_ = std::move(handler);
}
void Builder::set_setup_hook(SetupHook hook) {
    setup_hook_ = std::move(hook);
}
void Builder::add_window_event_listener(WindowEventListener listener) {
    window_listeners_.push_back(std::move(listener));
}

Builder default_builder() {
    return Builder();
}

// The builder is taken by value so that its handler, hook, listeners and extensions can be moved
// into the state.
Result<ApplicationHandle> build_application(Builder builder, EmbeddedContext context, Backend& backend) {
    auto state = std::make_shared<AppState>(backend, std::move(context));
    state->command_handler = std::move(builder.command_handler_);
    state->setup_hook = std::move(builder.setup_hook_);
    state->window_listeners = std::move(builder.window_listeners_);
    state->extensions = std::move(builder.extensions_);
    ApplicationHandle app(state);
    // Extensions are set up in registration order; the single-instance extension, registered first,
    // may end a second launch here before the others run.
    for (auto& extension : state->extensions) {
        // When test hooks are set, they may refuse an extension before its setup. Either refusal
        // or a failed setup ends the build with "<extension name>: <message>".
        if (backend.test_hooks) {
            if (auto allowed = backend.test_hooks->may_set_up_extension(extension->name()); !allowed)
                return Error(std::string(extension->name()) + ": " + allowed.error().message);
        }
        if (auto status = extension->setup(app); !status)
            return Error(std::string(extension->name()) + ": " + status.error().message);
    }
    // Only a launch that stays connects to the display; a second launch has ended above.
    if (auto connected = backend.desktop.connect_desktop(); !connected)
        return connected.error();
    return app;
}

// The outcome of the raw write is discarded: even if nothing reaches standard error, the process
// still ends with 101.
[[noreturn]] void raise_failure_report(DesktopServices& desktop, const std::string& message) {
    std::string line = message + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    end_process(desktop, 101);
}

void run_event_loop(ApplicationHandle app) {
    auto& backend = backend_of(app);
    // The lambda copies the handle, so the state outlives the call. A failing setup hook does not
    // return here; it ends the process with 101.
    int code = backend.loop.run([app] {
        auto& state = app.state();
        if (!state.setup_hook)
            return;
        Status status = state.setup_hook(app);
        if (!status) {
            raise_failure_report(
                state.backend.desktop,
                "Failed to setup app: error encountered during setup hook: " + status.error().message);
        }
    });
    // The code the loop returns, set by the exit that ended it, becomes the process's exit code.
    platform::end_process(backend.desktop, code);
}

// ---- main thread and exit ----

Status post_to_main_thread(const ApplicationHandle& app, std::function<void()> task) {
    if (!backend_of(app).loop.post(std::move(task)))
        return Error("the event loop is gone");
    return {};
}

void run_exit_cleanup(const ApplicationHandle& app) {
    auto& state = app.state();
    // exchange returns the earlier value, so only the first caller goes on. A second caller
    // returns at once, possibly before that clean-up has finished.
    if (state.exiting.exchange(true))
        return;
    auto cleanup = [app] {
        auto& backend = backend_of(app);
        backend.trays.remove_all_trays();
        backend.windows.destroy_all_windows();
    };
    auto& loop = state.backend.loop;
    if (loop.on_main_thread()) {
        cleanup();
    } else {
        // Trays and windows belong to the main thread; wait briefly for it to take them down.
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        if (loop.post([cleanup, done] {
                cleanup();
                done->set_value();
            }))
            future.wait_for(std::chrono::seconds(2));
    }
    // Extensions hear of the exit in registration order, on the calling thread, after the trays
    // and windows are taken down or the wait has run out.
    for (auto& extension : state.extensions) extension->on_exit();
}

void hand_over_to_successor(const ApplicationHandle& app) {
    for (auto& extension : app.state().extensions) extension->on_hand_over();
}

void take_back_from_successor(const ApplicationHandle& app) {
    // The copy is needed because on_hand_over_failed takes a non-const handle and `app` is const.
    ApplicationHandle handle = app;
    for (auto& extension : app.state().extensions) extension->on_hand_over_failed(handle);
}

void request_exit(const ApplicationHandle& app, int code) {
    run_exit_cleanup(app);
    auto& loop = backend_of(app).loop;
    // On the main thread the loop is quit directly. Elsewhere the quit is posted. If the post
    // fails, the loop is gone and the process is ended instead.
    if (loop.on_main_thread())
        loop.quit(code);
    else if (!loop.post([&loop, code] { loop.quit(code); }))
        platform::end_process(backend_of(app).desktop, code);
}

void exit_process(const ApplicationHandle& app, int code) {
    run_exit_cleanup(app);
    platform::end_process(backend_of(app).desktop, code);
}

void restart_app(const ApplicationHandle& app) {
    run_exit_cleanup(app);
    (void)backend_of(app).desktop.relaunch_self();
    platform::end_process(backend_of(app).desktop, 0);
}

// ---- threads and the run time ----

Result<JoinHandle> spawn_app_thread(const ApplicationHandle& app, std::optional<std::string> name,
                                    std::optional<std::size_t> stack_size, std::function<void()> body) {
    return backend_of(app).desktop.start_thread(std::move(name), stack_size, std::move(body));
}

void spawn_async_task(const ApplicationHandle& app, std::function<void()> task) {
    async_runtime_of(app).spawn(std::move(task));
}

// ---- windows ----

namespace {

// Carries `operation` out on the main thread: at once when already there, else posted in call order.
Status on_main_thread(const ApplicationHandle& app, std::function<Status()> operation) {
    auto& loop = backend_of(app).loop;
    if (loop.on_main_thread())
        return operation();
    // The posted operation's Status is discarded, so the caller sees success even when the
    // operation later fails.
    if (!loop.post([operation = std::move(operation)] { (void)operation(); }))
        return Error("the event loop is gone");
    return {};
}

// Carries `operation` out on the main thread and waits for its result.
Status on_main_thread_waited(const ApplicationHandle& app, std::function<Status()> operation) {
    auto& loop = backend_of(app).loop;
    if (loop.on_main_thread())
        return operation();
    auto result = std::make_shared<std::promise<Status>>();
    auto future = result->get_future();
    // The task alone holds the promise, so a task dropped unrun breaks it and wakes this thread.
    if (!loop.post([operation = std::move(operation), result = std::move(result)] {
            // The task runs the operation and stores its Status in the promise, which wakes the
            // waiting thread.
            result->set_value(operation());
        }))
        return Error("the event loop is gone");
    try {
        // get blocks until the task sets a value. If the task is dropped unrun, the promise breaks
        // and get throws future_error.
        return future.get();
    } catch (const std::future_error&) {
        // The loop ended and dropped the task before it ran.
        return Error("the event loop is gone");
    }
}

}  // namespace

Result<WindowHandle> open_web_window(const ApplicationHandle& app, WindowSettings settings) {
    auto& state = app.state();
    {
        // Labels are unique per application. A taken label fails before any native window is made.
        std::lock_guard lock(state.mutex);
        if (state.windows.count(settings.label) != 0)
            return Error("a window with the label `" + settings.label + "` already exists");
    }
    // The label is copied because the callbacks below keep their own copy to look the window up
    // again.
    std::string label = settings.label;
    WindowCallbacks callbacks;
    callbacks.navigation = settings.navigation_handler;
    // The callbacks live as long as the window; they hold a handle to the application, which
    // outlives every window anyway (windows are only taken down at exit).
    callbacks.on_event = [app, label](WindowEvent& event) {
        // Each event looks the window up by label, so events arriving after its entry is gone are
        // ignored.
        auto window = find_window_by_label(app, label);
        if (!window)
            return;
        for (auto& listener : app.state().window_listeners) listener(*window, event);
        if (event.kind() == WindowEventKind::Destroyed) {
            // A window that is gone is no longer found by its label.
            auto& registry = app.state();
            std::lock_guard lock(registry.mutex);
            auto found = registry.windows.find(label);
            // The entry is erased only while it still maps to this window's native id, so a newer
            // window under the same label is kept.
            if (found != registry.windows.end() && found->second == window->native_id())
                registry.windows.erase(found);
        }
    };
    callbacks.on_page_call = [app](PageCall call) { dispatch_page_call(app, std::move(call)); };
    // may_call runs only the permission check of the bridge, without dispatching.
    callbacks.may_call = [app](const PageCall& call) { return check_page_call(app, call); };
    // A page's listeners end with its document, as in a browser: the next page hears nothing of them.
    callbacks.on_navigation_start = [app, label] { mark_page_navigation(app, label); };
    callbacks.on_new_document = [app, label] { end_page_listeners(app, label); };
    auto created = state.backend.windows.create_window(settings, std::move(callbacks));
    ZUVA_TRY(created);
    {
        std::lock_guard lock(state.mutex);
        // The registry maps the label to the backend's id; the lock is held only for the insert.
        state.windows.emplace(label, *created);
    }
    return WindowHandle(app, *created, label);
}

std::optional<WindowHandle> find_window_by_label(const ApplicationHandle& app, std::string_view label) {
    auto& state = app.state();
    std::lock_guard lock(state.mutex);
    auto found = state.windows.find(label);
    if (found == state.windows.end())
        return std::nullopt;
    return WindowHandle(app, found->second, found->first);
}

Status show_window(const WindowHandle& window) {
    // The task captures the backend by reference and the native id by value, not the WindowHandle.
    return on_main_thread(window.app(), [&backend = backend_of(window.app()), id = window.native_id()] {
        return backend.windows.show_window(id);
    });
}
Status hide_window(const WindowHandle& window) {
    return on_main_thread(window.app(), [&backend = backend_of(window.app()), id = window.native_id()] {
        return backend.windows.hide_window(id);
    });
}
Status unminimize_window(const WindowHandle& window) {
    return on_main_thread(window.app(), [&backend = backend_of(window.app()), id = window.native_id()] {
        return backend.windows.unminimize_window(id);
    });
}
Status focus_window(const WindowHandle& window) {
    return on_main_thread(window.app(), [&backend = backend_of(window.app()), id = window.native_id()] {
        return backend.windows.focus_window(id);
    });
}
Status run_page_script(const WindowHandle& window, std::string script) {
    return on_main_thread(
        window.app(), [&backend = backend_of(window.app()), id = window.native_id(),
                       script = std::move(script)] { return backend.windows.run_page_script(id, script); });
}

// ---- tray ----

Result<TrayHandle> create_tray_icon(const ApplicationHandle& app, TraySettings settings) {
    auto& state = app.state();
    // spec refers into settings, so the tooltip cut below changes what create_tray receives.
    TraySpec& spec = settings.spec;
    {
        std::lock_guard lock(state.mutex);
        if (state.trays.count(spec.id) != 0)
            return Error("a tray icon with the id `" + spec.id + "` already exists");
    }
    // The rules of what a tray can show hold for every backend, so they are checked here.
    ZUVA_TRY(check_tray_image(spec.icon));
    ZUVA_TRY(check_tray_text(spec.tooltip, "the tooltip"));
    ZUVA_TRY(check_tray_text(spec.title, "the tray title"));
    ZUVA_TRY(check_tray_text(spec.id, "the tray identifier"));
    ZUVA_TRY(check_tray_menu(spec.menu));
    // The tooltip is cut only after passing the check, to at most kMaxTooltipUnits UTF-16 units.
    spec.tooltip = cut_to_utf16_units(spec.tooltip, kMaxTooltipUnits);
    std::string tray_id = spec.id;
    TrayCallbacks callbacks;
    // Once an exit has begun (a "quit" earlier in the same batch of menu events), later tray
    // events are dropped: the exit wins.
    callbacks.on_menu_choice = [app,
                                handler = std::move(settings.menu_choice_event)](const std::string& entry) {
        // exiting is read at each event, so choices that arrive after an exit begins are dropped.
        if (handler && !app.state().exiting)
            handler(app, entry);
    };
    callbacks.on_pointer = [app, tray_id,
                            handler = std::move(settings.tray_pointer_event)](const TrayPointerEvent& event) {
        if (!handler || app.state().exiting)
            return;
        // The pointer handler gets a fresh TrayHandle by id. Once the id is gone from the
        // registry, it is not called.
        if (auto tray = find_tray_icon(app, tray_id))
            handler(*tray, event);
    };
    auto created = state.backend.trays.create_tray(spec, std::move(callbacks));
    ZUVA_TRY(created);
    {
        std::lock_guard lock(state.mutex);
        state.trays.emplace(tray_id, *created);
    }
    return TrayHandle(app, *created, tray_id);
}

std::optional<TrayHandle> find_tray_icon(const ApplicationHandle& app, std::string_view id) {
    auto& state = app.state();
    std::lock_guard lock(state.mutex);
    auto found = state.trays.find(id);
    if (found == state.trays.end())
        return std::nullopt;
    return TrayHandle(app, found->second, found->first);
}

Status set_tray_icon(const TrayHandle& tray, IconImage icon) {
    // The rules are checked on the calling thread. Unlike the window operations, this one then
    // waits for the backend's own Status.
    if (auto status = check_tray_image(icon); !status)
        return status;
    return on_main_thread_waited(
        tray.app(), [&backend = backend_of(tray.app()), id = tray.native_id(), icon = std::move(icon)] {
            return backend.trays.set_tray_icon(id, icon);
        });
}
Status set_tray_tooltip(const TrayHandle& tray, std::string tooltip) {
    if (auto status = check_tray_text(tooltip, "the tooltip"); !status)
        return status;
    tooltip = cut_to_utf16_units(tooltip, kMaxTooltipUnits);
    return on_main_thread_waited(
        tray.app(), [&backend = backend_of(tray.app()), id = tray.native_id(), tooltip = std::move(tooltip)] {
            return backend.trays.set_tray_tooltip(id, tooltip);
        });
}
Status set_tray_menu(const TrayHandle& tray, TrayMenu menu) {
    if (auto status = check_tray_menu(menu); !status)
        return status;
    return on_main_thread_waited(
        tray.app(), [&backend = backend_of(tray.app()), id = tray.native_id(), menu = std::move(menu)] {
            return backend.trays.set_tray_menu(id, menu);
        });
}

const IconImage& get_default_window_icon(const ApplicationHandle& app) {
    const auto& icon = app.context().default_window_icon;
    // raise_failure_report does not return, so the dereference below is reached only when the icon
    // is present.
    if (!icon) {
        // The context always carries the icon; a build without it is broken beyond repair.
        raise_failure_report(backend_of(app).desktop, "the embedded context has no default window icon");
    }
    return *icon;
}

namespace {

Status test_hook_for_entry(const ApplicationHandle& app, const MenuEntry& entry) {
    TestHooks* hooks = backend_of(app).test_hooks;
    // Without test hooks, every entry is accepted.
    return hooks ? hooks->may_make_menu_entry(entry) : Status{};
}

}  // namespace

Result<MenuEntry> create_menu_item(const ApplicationHandle& app, std::string id, std::string text,
                                   bool enabled) {
    MenuEntry entry = PlainEntry{std::move(id), std::move(text), enabled};
    // On failure ZUVA_TRY returns the Error, which converts to the Result<MenuEntry>.
    ZUVA_TRY(check_menu_entry(entry));
    ZUVA_TRY(test_hook_for_entry(app, entry));
    return entry;
}

Result<MenuEntry> create_check_menu_item(const ApplicationHandle& app, std::string id, std::string text,
                                         bool enabled, bool checked) {
    MenuEntry entry = CheckEntry{std::move(id), std::move(text), enabled, checked};
    ZUVA_TRY(check_menu_entry(entry));
    ZUVA_TRY(test_hook_for_entry(app, entry));
    return entry;
}

Result<MenuEntry> create_menu_separator(const ApplicationHandle& app) {
    // A separator has no id or text, so only the test hook is asked about it.
    MenuEntry entry = SeparatorEntry{};
    ZUVA_TRY(test_hook_for_entry(app, entry));
    return entry;
}

Result<TrayMenu> create_menu(const ApplicationHandle& app, std::vector<MenuEntry> entries) {
    (void)app;
    // The menu as a whole is checked here; the entries were checked when they were created.
    TrayMenu menu{std::move(entries)};
    ZUVA_TRY(check_tray_menu(menu));
    return menu;
}

// ---- events ----

EventId listen_event(const ApplicationHandle& app, std::string name,
                     std::function<void(const std::string&)> handler) {
    auto& state = app.state();
    std::lock_guard lock(state.mutex);
    // The id is taken and advanced under the lock, so concurrent listens get distinct ids.
    EventId id = state.next_event_id++;
    state.listeners.push_back(
        {id, std::move(name), std::make_shared<std::function<void(const std::string&)>>(std::move(handler))});
    return id;
}

void unlisten_event(const ApplicationHandle& app, EventId id) {
    auto& state = app.state();
    std::lock_guard lock(state.mutex);
    // An unknown id removes nothing.
    std::erase_if(state.listeners,
                  [id](const AppState::EventListener& listener) { return listener.id == id; });
}

void emit_event(const ApplicationHandle& app, std::string_view name, const std::string& payload_json) {
    std::vector<std::shared_ptr<std::function<void(const std::string&)>>> targets;
    {
        auto& state = app.state();
        std::lock_guard lock(state.mutex);
        // Names must match exactly. Handlers are collected in listen order and run in that order.
        for (const auto& listener : state.listeners)
            if (listener.name == name)
                targets.push_back(listener.handler);
    }
    // Handlers run on the emitting thread, outside the lock, so that they may listen or emit.
    for (const auto& handler : targets) (*handler)(payload_json);
}

// ---- system ----

Status show_notification(const ApplicationHandle& app, NotificationRequest request) {
    // The notification is tagged with the configured identifier.
    return backend_of(app).desktop.show_notification(app.config().identifier, request);
}

Status open_with_system_handler(const ApplicationHandle& app, const std::string& url) {
    return backend_of(app).desktop.open_with_system_handler(url);
}

std::string get_package_version(const ApplicationHandle& app) {
    return app.package_info().version.to_string();
}

Status autostart_enable(const ApplicationHandle& app) {
    // Autostart is keyed by the package name, so enable, disable and the query agree on one entry.
    return backend_of(app).desktop.autostart_enable(app.package_info().name);
}
Status autostart_disable(const ApplicationHandle& app) {
    return backend_of(app).desktop.autostart_disable(app.package_info().name);
}
Result<bool> autostart_is_enabled(const ApplicationHandle& app) {
    return backend_of(app).desktop.autostart_is_enabled(app.package_info().name);
}

}  // namespace zuva::platform
