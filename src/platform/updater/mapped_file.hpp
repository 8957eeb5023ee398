#pragma once
// A whole file mapped read-only into memory, for reading it back once.

#include <cstddef>
#include <string_view>

#include "platform/core/result.hpp"

namespace zuva::updater {

class MappedFile {
  public:
    // Maps the file that `fd` is open on (the descriptor stays the caller's). An empty file maps
    // to no bytes.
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

}  // namespace zuva::updater
