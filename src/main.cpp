// The program's entry: the single-instance claim first, then the body (see entry.hpp).

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "context/configuration.hpp"
#include "entry.hpp"
#include "platform/instance/instance.hpp"

namespace {

[[noreturn]] void fail(const std::string& why) {
    const std::string line = "error while running ZUVA desktop: " + why + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(101);
}

// The folder of the program's own file, with its final slash.
std::string own_folder() {
    std::string path(4096, '\0');
    const ssize_t got = ::readlink("/proc/self/exe", path.data(), path.size());
    if (got <= 0 || static_cast<std::size_t>(got) >= path.size())
        fail("cannot find the program's own file");
    path.resize(static_cast<std::size_t>(got));
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    ZuvaEntryClaim entry{ZuvaEntryClaim::kNone, -1, -1, nullptr};
    std::string socket_path;
    // A claim that fails (it cannot for our fixed identifier) is left to the body, which reports it.
    if (auto claim = zuva::instance::claim_instance(zuva::context::kIdentifier, arguments)) {
        switch (claim->kind) {
            case zuva::instance::Claim::Kind::HandedOff:
                return 0;
            case zuva::instance::Claim::Kind::Alone:
                entry.kind = ZuvaEntryClaim::kAlone;
                break;
            case zuva::instance::Claim::Kind::Primary: {
                auto files = claim->guard->release_files();
                socket_path = std::move(files.socket_path);
                entry = {ZuvaEntryClaim::kPrimary, files.lock.release(), files.listening_socket.release(),
                         socket_path.c_str()};
                break;
            }
        }
    }

    const std::string body_file = own_folder() + kZuvaBodyFile;
    void* body = ::dlopen(body_file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (body == nullptr)
        fail("cannot load " + body_file + ": " + ::dlerror());
    auto body_main = reinterpret_cast<ZuvaBodyMain>(::dlsym(body, kZuvaBodySymbol));
    if (body_main == nullptr)
        fail(body_file + " has no entry");
    body_main(argc, argv, &entry);
    return 101;  // not reached: the body ends the process
}
