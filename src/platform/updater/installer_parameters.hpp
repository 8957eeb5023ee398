#pragma once
// The parameter texts with which the installers are started.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/updater/install_mode.hpp"

namespace zuva::updater {

// One argument for a Windows command line: a double quote gets a backslash in front of it and the
// backslashes directly before it are doubled; an argument that is empty or holds a tab, a blank or
// "/" is also enclosed in double quotes, the backslashes at its end doubled before the closing one.
[[nodiscard]] std::string quote_windows_argument(std::string_view argument);

// The NSIS installer's parameters, joined with single blanks: the mode's switches ("/P /R" passive,
// "/S /R" quiet, none for the basic interface), "/UPDATE", "/ARGS", then each of the program's own
// arguments (without the program path) quoted by quote_windows_argument.
[[nodiscard]] std::string nsis_parameters(InstallMode mode, const std::vector<std::string>& program_args);

// The Windows installer service's parameters for a package: "/i", the package path (quoted by
// quote_windows_argument), the mode ("/passive", "/quiet" or "/qb+"), "/promptrestart",
// "AUTOLAUNCHAPP=True", and "LAUNCHAPPARGS=" with the program's arguments in double quotes. Inside
// that property value the arguments are each quoted by quote_windows_argument and joined with
// blanks, and every double quote is then doubled, as property values escape it.
[[nodiscard]] std::string msi_parameters(InstallMode mode, std::string_view package_path,
                                         const std::vector<std::string>& program_args);

// The program that installs packages: SYSTEMROOT followed by "\System32\msiexec.exe", or
// "msiexec.exe" when the variable is unset or not valid UTF-8.
[[nodiscard]] std::string msiexec_path(std::optional<std::string_view> systemroot);

}  // namespace zuva::updater
