#pragma once
// Reads a small file that someone else may have planted or replaced: never blocks on a FIFO or a
// device, never follows a symbolic link at the last component, never reads more than the caller's
// bound.

#include <cstddef>
#include <filesystem>
#include <string>

namespace zuva::base {

enum class ReadFailure {
    None,        // read whole
    Missing,     // no such file (or a folder on the way is missing or not a folder)
    NotAFile,    // a symbolic link, FIFO, socket, device or folder
    TooLarge,    // more bytes than the caller's bound
    Unreadable,  // no access, an I/O error, ...
};

struct ReadOutcome {
    std::string bytes;  // the whole file when `failure` is None, else empty
    ReadFailure failure = ReadFailure::None;
    std::string message;  // says what went wrong; empty on success

    bool ok() const noexcept { return failure == ReadFailure::None; }
};

// Opens `path` with O_NONBLOCK | O_NOFOLLOW (a FIFO opens at once and a link is refused), reads it
// only when fstat calls it a regular file, and at most `max_bytes` bytes of it.
[[nodiscard]] ReadOutcome read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace zuva::base
