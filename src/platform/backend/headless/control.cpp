/*
 * Turns one text command into a call on the headless backend. The first word picks the action,
 * further single-word fields are read with >>, and rest_of takes whatever remains as one free-text
 * argument. Most actions leave their trace through the backend's own effect lines and return an
 * empty text. Only page calls, the effects marker and unrecognised verbs return a line for the
 * caller to print.
 */
#include "platform/backend/headless/control.hpp"

#include <sstream>

namespace zuva::headless {

namespace {

// Takes everything after the fields read so far and drops exactly one leading space, the
// separator. For "menu  a b" the result is " a b", so any further spaces belong to the argument.
std::string rest_of(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest.front() == ' ')
        rest.erase(0, 1);
    return rest;
}

}  // namespace

std::string run_control_line(HeadlessBackend& backend, const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "menu") {
        backend.choose_menu_entry(rest_of(in));
    } else if (verb == "pointer") {
        std::string kind, button, state;
        in >> kind >> button >> state;
        platform::TrayPointerEvent event;
        // An unrecognised word falls back to the last choice of its chain: Click, Left and Up.
        event.kind = kind == "double-click" ? platform::TrayPointerKind::DoubleClick
                     : kind == "enter"      ? platform::TrayPointerKind::Enter
                     : kind == "move"       ? platform::TrayPointerKind::Move
                     : kind == "leave"      ? platform::TrayPointerKind::Leave
                                            : platform::TrayPointerKind::Click;
        event.button = button == "right"    ? platform::MouseButton::Right
                       : button == "middle" ? platform::MouseButton::Middle
                                            : platform::MouseButton::Left;
        event.state = state == "down" ? platform::ButtonState::Down : platform::ButtonState::Up;
        backend.tray_pointer(event);
    } else if (verb == "close") {
        backend.request_close(rest_of(in));
    } else if (verb == "window-event") {
        std::string label, kind;
        in >> label >> kind;
        // Any kind other than moved or focused is sent as Resized.
        backend.send_window_event(label, kind == "moved"     ? platform::WindowEventKind::Moved
                                         : kind == "focused" ? platform::WindowEventKind::Focused
                                                             : platform::WindowEventKind::Resized);
    } else if (verb == "navigate") {
        std::string label;
        in >> label;
        backend.navigate(label, rest_of(in));
    } else if (verb == "call" || verb == "raw-call") {
        std::string label, origin, command;
        in >> label >> origin >> command;
        // The word "local" marks a local origin with an empty page URL; any other word is taken as
        // the page URL itself.
        const bool local = origin == "local";
        auto answer = backend.page_call(label, local, local ? std::string() : origin, command, rest_of(in),
                                        verb == "raw-call");
        // Every driving call waits for its work on the loop thread to finish, so the answer is
        // already final here. A call left unanswered for 10 seconds comes back as an error reply.
        return answer ? "reply ok " + *answer : "reply error " + answer.error().message;
    } else if (verb == "effects") {
        // The driving calls before this line ran to completion first, so all their effect lines
        // are already recorded when the marker is printed.
        return "effects-end";
    } else if (!verb.empty()) {
        return "control error unknown command " + verb;
    }
    // A blank line, or a verb whose effects the backend records itself, produces nothing to print.
    return {};
}

}  // namespace zuva::headless
