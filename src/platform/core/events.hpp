#pragma once
// Application events: listeners by name, and emitting with a JSON text payload.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/handles.hpp"

namespace zuva::platform {

using EventId = std::uint64_t;
// `handler` runs on the thread that emits the event, with the payload's JSON text.
EventId listen_event(const ApplicationHandle& app, std::string name,
                     std::function<void(const std::string&)> handler);
void unlisten_event(const ApplicationHandle& app, EventId id);
void emit_event(const ApplicationHandle& app, std::string_view name, const std::string& payload_json);

}  // namespace zuva::platform
