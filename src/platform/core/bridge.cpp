/*
 * Routes command calls from pages to their handlers. dispatch_page_call first wraps the reply so
 * that it lands on the main thread, then checks the caller against the permission authority and
 * bounds the JSON arguments. Names of the form "plugin:group|command" go to the built-in event and
 * app groups or to the extension of that name; any other name goes to the application's command
 * handler. The event group keeps one application listener per window and event name in
 * AppState::page_listeners, and it tags each page handler with a sequence number.
 * mark_page_navigation and end_page_listeners use those numbers to drop only the handlers of a
 * replaced document. A CommandCall answers at most once.
 */
#include <cstdint>
#include <string>

#include "platform/acl/check.hpp"
#include "platform/core/app_state.hpp"
#include "platform/core/bridge.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/command_call.hpp"
#include "platform/core/events.hpp"
#include "platform/core/system.hpp"
#include "platform/core/tasks.hpp"
#include "platform/core/windows.hpp"
#include "platform/json/bounded_json.hpp"

namespace zuva::platform {

namespace {

// Scalars carry their dumped value, so 5 gives "integer `5`". Arrays and objects give only
// "sequence" or "map", and any kind not listed, strings among them, gives "value".
std::string describe_json_type(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case nlohmann::json::value_t::array:
            return "sequence";
        case nlohmann::json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

// For example, key "id" and command "plugin:event|listen" give "invalid args `id` for command
// `plugin:event|listen`: " followed by the reason.
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

// The reply goes back on the main thread, where the backend's page objects live.
std::function<void(Result<std::string>)> main_thread_reply(const ApplicationHandle& app,
                                                           std::function<void(Result<std::string>)> reply) {
    // With an empty reply every answer is dropped. Off the main thread the answer is posted, and
    // it is lost if post returns false because the loop is gone.
    return [app, reply = std::move(reply)](Result<std::string> answer) {
        if (!reply)
            return;
        auto& loop = backend_of(app).loop;
        if (loop.on_main_thread()) {
            reply(std::move(answer));
            return;
        }
        // std::function needs a copyable callable, so the answer moves into a shared pointer and
        // the posted lambda copies only the pointer.
        auto shared = std::make_shared<Result<std::string>>(std::move(answer));
        (void)loop.post([reply, shared] { reply(std::move(*shared)); });
    };
}

std::string not_available(std::string_view command) {
    return "Command " + std::string(command) + " is not available in this desktop build";
}

// Empty argument text means no arguments and gives an empty object, so a key lookup then reports a
// missing key rather than a parse failure.
Result<nlohmann::json> call_arguments(const CommandCall& call) {
    if (call.raw().is_raw)
        return Error("the call carries a bytes payload");
    if (call.raw().json_args.empty())
        return nlohmann::json::object();
    auto parsed = json::parse_bounded(call.raw().json_args);
    if (!parsed)
        return Error("the arguments are not JSON");
    return parsed;
}

// Delivers an application event to the listening page through its global script object.
std::string delivery_script(std::string_view event, const std::string& payload_json) {
    // The event name and the payload's JSON text are both encoded as JSON string literals, so the
    // page receives the payload as text. The && chain makes the script do nothing when the global
    // object is absent.
    return "window.__ZUVA__&&window.__ZUVA__.event&&window.__ZUVA__.event.__deliver(" +
           nlohmann::json(std::string(event)).dump() + "," + nlohmann::json(payload_json).dump() + ");";
}

// Returns true once the call is answered or will be answered. It returns false only for a command
// this group does not know. Bad arguments are rejected before the command name is looked at, so
// they count as handled even for an unknown command.
bool handle_event_group(const ApplicationHandle& app, std::string_view command, CommandCall& call) {
    auto args = call_arguments(call);
    if (!args) {
        call.reject(args.error().message);
        return true;
    }
    const nlohmann::json& a = *args;
    auto event_name = [&]() -> std::optional<std::string> {
        if (a.is_object() && a.contains("event") && a["event"].is_string())
            return a["event"].get<std::string>();
        return std::nullopt;
    }();
    if (command == "emit" || command == "emit_to") {
        if (!event_name) {
            call.reject(
                invalid_args("event", call.name(), "command " + call.name() + " missing required key event"));
            return true;
        }
        // A missing payload travels as the text "null".
        std::string payload = a.contains("payload") ? a["payload"].dump() : "null";
        // Emissions from pages run on the asynchronous run time, as listeners of the application expect.
        auto shared_call = std::make_shared<CommandCall>(std::move(call));
        spawn_async_task(app, [app, name = *event_name, payload, shared_call] {
            emit_event(app, name, payload);
            shared_call->resolve(nullptr);
        });
        return true;
    }
    if (command == "listen" || command == "unlisten") {
        if (!event_name) {
            call.reject(
                invalid_args("event", call.name(), "command " + call.name() + " missing required key event"));
            return true;
        }
        // The id must be a non-negative integer: negative numbers, floats and strings are all
        // rejected.
        if (!a.contains("id") || !a["id"].is_number_unsigned()) {
            call.reject(
                invalid_args("id", call.name(), "command " + call.name() + " missing required key id"));
            return true;
        }
        const auto page_id = a["id"].get<std::uint64_t>();
        const std::string label = call.raw().window_label;
        auto& state = app.state();
        const auto key = std::make_pair(label, *event_name);
        std::optional<EventId> to_remove;
        bool needs_listener = false;
        {
            std::lock_guard lock(state.mutex);
            // operator[] creates the entry on demand. An unlisten for an unknown pair creates an
            // empty entry, which is erased at once because it has no page ids.
            auto& entry = state.page_listeners[key];
            if (command == "listen") {
                // Only the first page handler for a window and event asks for an application
                // listener. Listening again with the same page id gives it a fresh sequence
                // number.
                needs_listener = entry.page_ids.empty() && entry.core_id == 0;
                entry.page_ids[page_id] = state.next_page_listener_seq++;
            } else {
                entry.page_ids.erase(page_id);
                if (entry.page_ids.empty()) {
                    if (entry.core_id != 0)
                        to_remove = entry.core_id;
                    state.page_listeners.erase(key);
                }
            }
        }
        // listen_event is called without the lock, since the mutex is never held while calling
        // out. The id is stored after the lock is taken again.
        if (needs_listener) {
            // The listener lives in the application's state: it holds the state weakly.
            EventId id = listen_event(
                app, *event_name, [weak = app.weak(), label, name = *event_name](const std::string& payload) {
                    auto alive = weak.lock();
                    if (!alive)
                        return;
                    // The window is looked up by label at each delivery, so a closed window just
                    // skips it. The script's status is ignored.
                    if (auto window = find_window_by_label(ApplicationHandle(alive), label))
                        (void)run_page_script(*window, delivery_script(name, payload));
                });
            std::lock_guard lock(state.mutex);
            state.page_listeners[key].core_id = id;
        }
        // Called after the lock is released, for the same reason as listen_event.
        if (to_remove)
            unlisten_event(app, *to_remove);
        call.resolve(nullptr);
        return true;
    }
    return false;
}

bool handle_app_group(const ApplicationHandle& app, std::string_view command, CommandCall& call) {
    if (command == "name") {
        call.resolve(app.package_info().name);
    } else if (command == "version") {
        call.resolve(app.package_info().version.to_string());
    } else if (command == "identifier") {
        call.resolve(app.config().identifier);
    } else if (command == "framework_version") {
        call.resolve(std::string(kFrameworkVersion));
    } else {
        return false;
    }
    return true;
}

}  // namespace

// answered_ is set before the reply runs, so the first resolve or reject wins and every later call
// does nothing.
void CommandCall::resolve(const nlohmann::json& value) {
    if (answered_)
        return;
    answered_ = true;
    if (call_.reply)
        call_.reply(value.dump());
}

void CommandCall::reject(std::string error_text) {
    if (answered_)
        return;
    answered_ = true;
    if (call_.reply)
        call_.reply(Error(std::move(error_text)));
}

// For example, arguments {"path":5} with key "path" give "invalid args `path` for command `...`:
// invalid type: integer `5`, expected a string".
Result<std::string> invoke_command_arg(const CommandCall& call, std::string_view key) {
    if (call.raw().is_raw) {
        return Error(invalid_args(key, call.name(),
                                  "command " + call.name() + " expected a value for key " + std::string(key) +
                                      " but the IPC call used a bytes payload"));
    }
    auto args = call_arguments(call);
    if (!args)
        return Error(invalid_args(key, call.name(), args.error().message));
    if (!args->is_object() || !args->contains(key)) {
        return Error(invalid_args(key, call.name(),
                                  "command " + call.name() + " missing required key " + std::string(key)));
    }
    const auto& value = (*args)[std::string(key)];
    if (!value.is_string())
        return Error(invalid_args(key, call.name(),
                                  "invalid type: " + describe_json_type(value) + ", expected a string"));
    return value.get<std::string>();
}

void resolve_command_call(CommandCall& call, const nlohmann::json& value) {
    call.resolve(value);
}
void reject_command_call(CommandCall& call, std::string error_text) {
    call.reject(std::move(error_text));
}
std::string command_not_found(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

// Records the next sequence number as the window's cut. With the counter at 7, handlers numbered 1
// to 6 belong to the old document.
void mark_page_navigation(const ApplicationHandle& app, const std::string& label) {
    auto& state = app.state();
    std::lock_guard lock(state.mutex);
    state.page_listener_cut[label] = state.next_page_listener_seq;
}

// Without a recorded cut, UINT64_MAX drops every handler of the window. With cut 7 and handlers
// {a:3, b:8}, only a goes and the application listener stays. The cut is erased, so a later commit
// with no navigation start drops everything.
void end_page_listeners(const ApplicationHandle& app, const std::string& label) {
    std::vector<EventId> to_remove;
    {
        auto& state = app.state();
        std::lock_guard lock(state.mutex);
        // The engine may hand over the new document's first calls before it reports the commit:
        // what was registered after the navigation started belongs to the new document and stays.
        std::uint64_t cut = UINT64_MAX;
        if (auto found = state.page_listener_cut.find(label); found != state.page_listener_cut.end()) {
            cut = found->second;
            state.page_listener_cut.erase(found);
        }
        for (auto it = state.page_listeners.begin(); it != state.page_listeners.end();) {
            if (it->first.first != label) {
                ++it;
                continue;
            }
            std::erase_if(it->second.page_ids, [cut](const auto& handler) { return handler.second < cut; });
            if (!it->second.page_ids.empty()) {
                ++it;
                continue;
            }
            if (it->second.core_id != 0)
                to_remove.push_back(it->second.core_id);
            it = state.page_listeners.erase(it);
        }
    }
    for (EventId id : to_remove) unlisten_event(app, id);
}

Status check_page_call(const ApplicationHandle& app, const PageCall& call) {
    const auto& authority = app.context().permission_authority;
    // Without an authority every page call is refused.
    if (!authority)
        return Error("no permission authority");
    // Whether the caller is local comes from the engine's report of the origin, never from the
    // page.
    acl::CallerContext caller =
        call.origin.local
            ? acl::CallerContext::local_page(call.window_label, call.webview_label)
            : acl::CallerContext::remote_page(call.origin.page_url, call.window_label, call.webview_label);
    ZUVA_TRY(acl::check_command_access(*authority, caller, call.command));
    return {};
}

void dispatch_page_call(const ApplicationHandle& app, PageCall page_call) {
    // The reply is wrapped before any check, so rejections below also reach the page through the
    // main-thread path.
    page_call.reply = main_thread_reply(app, std::move(page_call.reply));
    Status allowed = check_page_call(app, page_call);
    const auto& authority = app.context().permission_authority;
    CommandCall call(app, std::move(page_call));
    if (!allowed) {
        call.reject(allowed.error().message);
        return;
    }
    // Bounded before any command reads them: the JSON library recurses once per nesting level.
    if (!call.raw().is_raw) {
        // The bounds check is skipped for raw bodies, which are never parsed as JSON.
        if (auto bounded = json::check_bounds(call.raw().json_args); !bounded) {
            call.reject("the call's arguments are " + bounded.error().message);
            return;
        }
    }
    const std::string name = call.name();
    constexpr std::string_view kPrefix = "plugin:";
    if (name.starts_with(kPrefix)) {
        std::string_view rest = std::string_view(name).substr(kPrefix.size());
        auto bar = rest.find('|');
        std::string_view group = rest.substr(0, bar);
        // For example, "plugin:event|listen" gives group "event" and command "listen". A name with
        // no bar, such as "plugin:event", reaches no handler and is rejected below.
        std::string_view command = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        bool handled = false;
        if (bar != std::string_view::npos) {
            if (group == "event") {
                handled = handle_event_group(app, command, call);
            } else if (group == "app") {
                handled = handle_app_group(app, command, call);
            } else {
                // Only the first extension whose name matches the group is asked.
                for (auto& extension : app.state().extensions) {
                    if (extension->name() == group) {
                        handled = extension->handle_command(command, call);
                        break;
                    }
                }
            }
        }
        // authority is non-null here: without it, check_page_call would have refused the call
        // above.
        if (!handled && !call.answered()) {
            // Granted commands of groups that this build does not carry answer plainly.
            bool granted = authority->allowed.find(name) != authority->allowed.end();
            call.reject(granted ? not_available(name) : command_not_found(name));
        }
        return;
    }
    auto& handler = app.state().command_handler;
    // An empty handler, or one that returns false without answering, leads to "not found". A
    // handler that answered and then returned false keeps its answer.
    if (!handler || !handler(call)) {
        if (!call.answered())
            call.reject(command_not_found(name));
    }
}

}  // namespace zuva::platform
