/*
 * Creates the private temporary folder and the files an installer is written to.
 * make_private_folder lets mkdtemp choose an unused name under the temporary folder;
 * write_new_file checks that the name is one component and hands a writer to create_new_file,
 * which opens the file exclusively, lets the callback fill it and unlinks it on any failure.
 */
#include "platform/updater/private_files.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/base/errno_text.hpp"
#include "platform/base/unique_fd.hpp"
#include "platform/base/write_file.hpp"

namespace zuva::updater {

Result<std::filesystem::path> make_private_folder() {
    std::error_code ec;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    // When temp_directory_path fails, /tmp is used instead.
    if (ec)
        temporary = "/tmp";
    std::string pattern = (temporary / "zuva-update-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return make_error("cannot create a temporary folder in " + temporary.string() + ": " +
                          base::errno_text(errno));
    }
    return std::filesystem::path(pattern);
}

Status write_new_file(const std::filesystem::path& folder, std::string_view name, std::string_view bytes) {
    // Refusing "/", "." and ".." keeps the file directly inside `folder`; a NUL would cut the path
    // short at the system call.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return make_error("\"" + std::string(name) + "\" is not a plain file name");
    }
    const std::filesystem::path path = folder / std::string(name);
    return create_new_file(path, [&](int fd) { return base::write_all(fd, bytes, path.string()); });
}

Status create_new_file(const std::filesystem::path& path, const std::function<Status(int fd)>& fill) {
    base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (!fd)
        return make_error("cannot create " + path.string() + ": " + base::errno_text(errno));
    Status filled = fill(fd.get());
    // close is checked only after a successful fill, and its error counts too; release hands the
    // descriptor over so that UniqueFd does not close it a second time.
    if (filled && ::close(fd.release()) != 0)
        filled = make_error("cannot write " + path.string() + ": " + base::errno_text(errno));
    if (!filled) {
        // On failure the descriptor, if still held, is closed before the file is unlinked.
        fd.reset();
        ::unlink(path.c_str());
    }
    return filled;
}

void remove_folder(const std::filesystem::path& folder) noexcept {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace zuva::updater
