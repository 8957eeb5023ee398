#pragma once
// The framework's five extensions, in the form the builder registers them.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/builder.hpp"

namespace zuva::platform {

// Keeps one instance: a second launch hands its arguments to the running one and ends with 0.
std::unique_ptr<Extension> register_single_instance(SecondInstanceCallback on_second_instance);
// Keeps a lone link of a configured scheme given to a first launch as the current link.
std::unique_ptr<Extension> make_deep_link_extension();
std::unique_ptr<Extension> make_notification_extension();
// Start on boot with no launch arguments, named after the product.
std::unique_ptr<Extension> make_autostart_extension();
std::unique_ptr<Extension> make_updater_extension();

// The link the deep-link extension kept at start, if any.
std::optional<std::string> current_deep_link(const ApplicationHandle& app);

}  // namespace zuva::platform
