#pragma once
// What the platform does around starting an installer.

#include <string>

namespace zuva::updater {

struct InstallerHost {
    virtual ~InstallerHost();
    // The framework's exit clean-up (tray icon, windows), run right before the installer starts.
    virtual void before_exit() = 0;
    // The shell's execution of `file` with one parameter text; whatever happens is not reported.
    virtual void shell_execute(const std::string& file, const std::string& parameters) = 0;
};

}  // namespace zuva::updater
