#pragma once
// The headless program's control channel: one command per line, answered with effect lines.
//
//   menu <entry-id>                       a choice in the tray menu
//   pointer <click|double-click|enter|move|leave> <left|right|middle> <up|down>
//   close <label>                         a close request
//   window-event <label> <moved|resized|focused>
//   navigate <label> <url>                a navigation of the web view; prints "navigation ... decision=..."
//   call <label> <local|page-url> <command> <json-args>   a page command call; prints "reply ..."
//   raw-call <label> <local|page-url> <command> <bytes>   the same with a raw-bytes payload
//   emit <event-name> <json-payload>      an application event from the program itself
//   effects                               prints "effects-end" after the lines so far were printed

#include <string>

#include "platform/backend/headless/headless_backend.hpp"

namespace zuva::headless {

// Carries one control line out; returns a line to print, or an empty text.
std::string run_control_line(HeadlessBackend& backend, const std::string& line);

}  // namespace zuva::headless
