#pragma once
// claim_instance's work once the folder is known; apart so that tests can point it anywhere.

#include <string>
#include <vector>

#include "platform/instance/instance.hpp"
#include "platform/instance/runtime_folder.hpp"

namespace zuva::instance {

// Queued connections before the listener thread takes them.
inline constexpr int kListenBacklog = 16;

[[nodiscard]] Claim claim_with_files(const InstanceFiles& files, const std::vector<std::string>& arguments);

}  // namespace zuva::instance
