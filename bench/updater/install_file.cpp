// Verify + write of a Linux update from a file, as its own process, so that the benchmark can time
// it exactly as it times `minisign -V`: started, waited for, wall time and peak RSS.
//
//   bench_updater_install_file FILE PUBKEY_BASE64_FILE SIGNATURE_BASE64_FILE PROGRAM
//
// Streams FILE in 64 KiB chunks (as the network hands them over) into a new file beside PROGRAM
// while hashing it, syncs it, verifies the signature, checks the program's kind and renames it over
// PROGRAM. Exit code 0 when all of that succeeded.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/updater/program_download.hpp"
#include "platform/updater/update_target.hpp"

namespace {

std::string read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return fail("usage: bench_updater_install_file FILE PUBKEY SIGNATURE PROGRAM");
    auto program = zuva::updater::ProgramDownload::begin(argv[4], read_text(argv[2]), read_text(argv[3]));
    if (!program)
        return fail(program.error().message);
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail("cannot open the file");
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0)
            return fail("cannot read the file");
        if (n == 0)
            break;
        if (auto taken = program->take(std::string_view(buffer.data(), static_cast<std::size_t>(n))); !taken)
            return fail(taken.error().message);
    }
    ::close(fd);
    if (auto completed = program->complete(zuva::updater::kBuildTarget.architecture); !completed)
        return fail(completed.error().message);
    if (auto committed = program->commit(); !committed)
        return fail(committed.error().message);
    return 0;
}
