#pragma once
// A whole file mapped read-only into memory, for reading it once.

#include <cstddef>
#include <string_view>

#include "platform/base/result.hpp"

namespace zuva::base {

class MappedFile {
  public:
    // Maps the file that `fd` is open on (the descriptor stays the caller's). An empty file maps
    // to no bytes. The error names the system's reason only, for the caller to say what it read.
    [[nodiscard]] static Result<MappedFile> map(int fd);
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

  private:
    MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace zuva::base
