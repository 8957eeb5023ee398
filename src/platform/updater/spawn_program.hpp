#pragma once
// Starting a program with an argument vector, as it is: no shell, no command-line text between.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/result.hpp"

namespace zuva::updater {

// Starts `file` (a path; no search in PATH) with `argv` as its argument vector (argv[0] first),
// the environment and working folder of this process. The child is not waited for. An error when
// the program cannot be started (its exec failed).
[[nodiscard]] Status spawn_program(const std::filesystem::path& file, const std::vector<std::string>& argv);

}  // namespace zuva::updater
