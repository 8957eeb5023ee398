/*
 * Maps the whole file on a descriptor read-only and private, sized by fstat, and unmaps it in the
 * destructor; a move leaves the source null, so only one owner unmaps.
 */
#include "platform/base/mapped_file.hpp"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/base/errno_text.hpp"

namespace zuva::base {

Result<MappedFile> MappedFile::map(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Error(errno_text(errno));
    const auto size = static_cast<std::size_t>(info.st_size);
    // mmap rejects a zero length, so an empty file maps to null, which the destructor then skips.
    if (size == 0)
        return MappedFile(nullptr, 0);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED)
        return Error(errno_text(errno));
    // Read once from start to end: the kernel may read ahead and drop pages behind.
    (void)::madvise(data, size, MADV_SEQUENTIAL);
    return MappedFile(data, size);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile::~MappedFile() {
    if (data_ != nullptr)
        ::munmap(data_, size_);
}

}  // namespace zuva::base
