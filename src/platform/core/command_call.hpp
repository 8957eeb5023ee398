#pragma once
// One command call from a page as its handler sees it, and the framework's answers to it. The
// answers are JSON: only code that handles page commands includes this header.

#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/base/result.hpp"
#include "platform/core/backend.hpp"
#include "platform/core/handles.hpp"

namespace zuva::platform {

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

}  // namespace zuva::platform
