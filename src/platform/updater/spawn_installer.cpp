/*
 * Turns an installer's parameter text into an argument vector with the file as argv[0], and starts
 * it with posix_spawnp for a bare name or posix_spawn for a path. The child inherits this
 * process's environment.
 */
#include "platform/updater/spawn_installer.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/updater/command_line.hpp"

extern char** environ;

namespace zuva::updater {

Status spawn_installer(const std::string& file, const std::string& parameters) {
    std::vector<std::string> args = split_windows_command_line(parameters);
    args.insert(args.begin(), file);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The char pointers point into the strings in args, which are not resized again and outlive
    // the spawn call.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // Only a name with no slash is searched in PATH; "./setup" or "/tmp/x" is used as given.
    const bool search = file.find('/') == std::string::npos;
    const int rc = search ? ::posix_spawnp(&child, file.c_str(), nullptr, nullptr, argv.data(), environ)
                          : ::posix_spawn(&child, file.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns its error number instead of setting errno.
    if (rc != 0)
        return make_error("cannot start " + file + ": " + std::strerror(rc));
    return {};
}

}  // namespace zuva::updater
