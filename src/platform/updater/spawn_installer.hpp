#pragma once
// The shell execution of an installer on POSIX systems.

#include <string>

#include "platform/core/result.hpp"

namespace zuva::updater {

// Starts `file` with the arguments that `parameters` holds by the Windows command-line rules
// (split_windows_command_line), through posix_spawn and without any shell; argv[0] is `file`. A
// file name without a "/" is looked up in PATH, as the shell's execution does. The child is not
// waited for. An error only when the spawn itself fails.
[[nodiscard]] Status spawn_installer(const std::string& file, const std::string& parameters);

}  // namespace zuva::updater
