// Our minisign verification as a whole process that reads its inputs from disk, the way
// `minisign -V` does, so that bench/updater/run_bench can time both alike:
//
//     bench_updater_verify_file FILE PUBLIC_KEY_FILE SIGNATURE_FILE
//
// The file is mapped, the key and signature files are read and given in the Base64 form in which
// the updater receives them. Exit 0 when the signature holds, 1 when it does not, 2 on bad use.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench_files.hpp"
#include "platform/updater/minisign.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_updater_verify_file FILE PUBLIC_KEY_FILE SIGNATURE_FILE\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0)
        return 2;
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        return 2;
    const std::string key = zuva::bench::base64_of(zuva::bench::read_whole(argv[2]));
    const std::string signature = zuva::bench::base64_of(zuva::bench::read_whole(argv[3]));
    const zuva::Status verified = zuva::updater::verify_minisign(
        std::string_view(static_cast<const char*>(mapped), size), key, signature);
    if (!verified.ok())
        std::fprintf(stderr, "%s\n", verified.error().message.c_str());
    return verified.ok() ? 0 : 1;
}
