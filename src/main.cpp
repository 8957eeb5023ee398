// The program's entry: the single-instance claim first, then the body (see entry.hpp).

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "body_image.hpp"
#include "context/configuration.hpp"
#include "entry.hpp"
#include "platform/instance/instance.hpp"

namespace {

[[noreturn]] void fail(const std::string& why) {
    const std::string line = "error while running ZUVA desktop: " + why + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(101);
}

std::string with_errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Linux 6.3's flag for a memory file that can never be executed as a program (the C library's headers
// may predate it); mapping its pages for code, as the loader does, stays allowed.
constexpr unsigned kNoExecSeal = 0x0008U;

// A memory file for the body, not executable where the kernel knows how to say so (a system may
// refuse memory files that could be); an older kernel refuses the flag and gets the plain form.
int make_memory_file() {
    const int fd = ::memfd_create("zuva-desktop-body", MFD_CLOEXEC | MFD_ALLOW_SEALING | kNoExecSeal);
    if (fd >= 0 || errno != EINVAL)
        return fd;
    return ::memfd_create("zuva-desktop-body", MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

// Loads the body built into this file: its bytes go to a sealed memory file, which the dynamic
// loader opens by its descriptor's name. Nothing outside this file is read, so replacing the
// program's file replaces all of it.
void* load_body() {
    const unsigned char* const start = zuva_body_image_start;
    const auto size = static_cast<std::size_t>(zuva_body_image_end - zuva_body_image_start);
    const int fd = make_memory_file();
    if (fd < 0)
        fail(with_errno("cannot make a memory file for the program's body"));
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = ::write(fd, start + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            fail(with_errno("cannot write the program's body to memory"));
        done += static_cast<std::size_t>(wrote);
    }
    // Sealed, the loaded code cannot change under the loader's mappings.
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        fail(with_errno("cannot seal the program's body"));
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    void* body = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (body == nullptr)
        fail(std::string("cannot load the program's body: ") + ::dlerror());
    // The loader's mappings keep the memory file alive.
    ::close(fd);
    // The pages of this file that were copied are not read again: give them back. The image starts
    // on a page and its section is padded to a page's end, so the whole pages cover nothing else.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(start) + size + page - 1) & ~(page - 1);
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    return body;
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

    void* body = load_body();
    auto body_main = reinterpret_cast<ZuvaBodyMain>(::dlsym(body, kZuvaBodySymbol));
    if (body_main == nullptr)
        fail("the program's body has no entry");
    body_main(argc, argv, &entry);
    return 101;  // not reached: the body ends the process
}
