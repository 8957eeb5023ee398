#pragma once
// What the platform does around starting an installer or the new program.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/result.hpp"

namespace zuva::updater {

struct InstallerHost {
    virtual ~InstallerHost();
    // The framework's exit clean-up (tray icon, windows, the single-instance claim), run once the
    // installer or the new program has started.
    virtual void before_exit() = 0;
    // Windows: the shell's execution of `file` with one parameter text; an error when it could not
    // be started.
    [[nodiscard]] virtual Status shell_execute(const std::string& file, const std::string& parameters) = 0;

    // The single-instance claim is handed over before a start, so that the started program can take
    // it; when the start fails it is taken back and the program lives on.
    virtual void release_instance() = 0;
    virtual void reclaim_instance() = 0;
    // Linux: the new program's start.
    [[nodiscard]] virtual Status start_program(const std::filesystem::path& file,
                                               const std::vector<std::string>& argv) = 0;
    // Called when the new program file is whole and synced, right before it is renamed over the
    // old one. Only tests do anything here (stop the process at the worst moment).
    virtual void new_program_written(const std::filesystem::path& new_file) { (void)new_file; }
};

}  // namespace zuva::updater
