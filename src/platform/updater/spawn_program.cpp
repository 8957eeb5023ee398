/*
 * Starts a program at a given path with a copied argument vector and this process's environment,
 * without PATH search and without waiting for it.
 */
#include "platform/updater/spawn_program.hpp"

#include <spawn.h>
#include <unistd.h>

#include "platform/base/errno_text.hpp"

extern char** environ;

namespace zuva::updater {

Status spawn_program(const std::filesystem::path& file, const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    // An empty argv gets the file's path as argv[0], so the child never starts with argc 0.
    if (args.empty())
        args.push_back(file.string());
    std::vector<char*> pointers;
    pointers.reserve(args.size() + 1);
    // The pointers borrow the buffers of the local copy, which is why argv itself can stay const.
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_t child = 0;
    // glibc's posix_spawn waits until the child has called exec, and reports its failure here.
    const int rc = ::posix_spawn(&child, file.c_str(), nullptr, nullptr, pointers.data(), environ);
    // rc is an error number, turned into text by errno_text.
    if (rc != 0)
        return make_error("cannot start " + file.string() + ": " + base::errno_text(rc));
    return {};
}

}  // namespace zuva::updater
