/*
 * Keeps a deep link from the launch command line: setup checks the single argument against the
 * configured schemes, stores it under a mutex and emits it as an event; handle_command answers
 * get_current from the stored value; and current_deep_link finds the extension among the
 * application's extensions to read the same value.
 */
#include <mutex>

#include "platform/core/app_state.hpp"
#include "platform/core/command_call.hpp"
#include "platform/core/events.hpp"
#include "platform/extensions/extensions.hpp"
#include "platform/url/url.hpp"

namespace zuva::platform {

namespace {

constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

class DeepLinkExtension final : public Extension {
  public:
    std::string_view name() const override { return "deep-link"; }

    Status setup(ApplicationHandle& app) override {
        const auto& settings = app.config().extension_settings.deep_link;
        // Without deep-link settings the scheme list is empty, so no link is ever kept.
        const std::vector<std::string> schemes = settings ? settings->schemes : std::vector<std::string>{};
        // Only a first launch with exactly one argument after the program path is looked at.
        auto arguments = backend_of(app).desktop.program_arguments();
        if (arguments.size() != 2)
            return {};
        auto link = url::parse_url(arguments[1]);
        if (!link)
            return {};
        bool configured = false;
        for (const auto& scheme : schemes) configured = configured || link->scheme() == scheme;
        if (!configured)
            return {};
        {
            std::lock_guard lock(mutex_);
            current_ = link->href();
        }
        // Announced while the application is still being built: nobody listens yet.
        emit_event(app, kNewUrlEvent, nlohmann::json::array({link->href()}).dump());
        return {};
    }

    // Returns false for any other command so that it can be handled elsewhere; get_current
    // resolves to a one-element array holding the link, or to null.
    bool handle_command(std::string_view command, CommandCall& call) override {
        if (command != "get_current")
            return false;
        std::lock_guard lock(mutex_);
        if (current_)
            call.resolve(nlohmann::json::array({*current_}));
        else
            call.resolve(nullptr);
        return true;
    }

    std::optional<std::string> current() const {
        std::lock_guard lock(mutex_);
        return current_;
    }

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> current_;
};

}  // namespace

std::unique_ptr<Extension> make_deep_link_extension() {
    return std::make_unique<DeepLinkExtension>();
}

std::optional<std::string> current_deep_link(const ApplicationHandle& app) {
    // The first DeepLinkExtension found answers; nullopt when none is registered.
    for (auto& extension : app.state().extensions)
        if (auto* deep_link = dynamic_cast<DeepLinkExtension*>(extension.get()))
            return deep_link->current();
    return std::nullopt;
}

}  // namespace zuva::platform
