/*
 * Unpacks a ZIP held in memory into a folder and finds an installer in it. extract_zip opens the
 * buffer with libzip and refuses the whole archive if any entry name could leave the folder or any
 * entry is a Unix symbolic link. Only then does it make folders and write each file through
 * create_new_file. find_unpacked_installer then returns the first regular top-level ".exe" or
 * ".msi". The unique_ptr deleters close the archive, entry and directory handles on every return
 * path.
 */
#include "platform/updater/zip_archive.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/errno_text.hpp"
#include "platform/base/write_file.hpp"
#include "platform/updater/private_files.hpp"

namespace zuva::updater {
namespace {

struct ArchiveCloser {
    // zip_discard closes the archive without writing anything back to it.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The components of a contained entry name, without empty and "." components.
std::vector<std::string> components(std::string_view name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= lets a name ending in "/" yield a final empty part, which is then dropped. Example:
    // "a//./b/" gives {"a", "b"}.
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
        const std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

bool is_symbolic_link(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // When the attributes cannot be read, the entry is not counted as a link.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // Unix archivers keep the file's mode in the upper half of the external attributes.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Makes each missing folder along `parts` (all but the last when `last_is_file`), refusing any
// that exists as something other than a folder.
Status make_folders(const std::filesystem::path& root, const std::vector<std::string>& parts,
                    std::size_t count) {
    std::filesystem::path path = root;
    for (std::size_t i = 0; i < count; ++i) {
        path /= parts[i];
        // When the path already exists, lstat (not stat) checks it, so a link to a folder is
        // refused as well as a file.
        if (::mkdir(path.c_str(), 0700) == 0)
            continue;
        if (errno != EEXIST)
            return make_error("cannot create " + path.string() + ": " + base::errno_text(errno));
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return make_error("archive entry collides with a file: " + path.string());
        }
    }
    return {};
}

Status write_entry(zip_t* archive, zip_uint64_t index, const std::filesystem::path& path) {
    Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        return make_error(std::string("cannot read archive entry: ") + zip_strerror(archive));
    return create_new_file(path, [&](int fd) -> Status {
        std::array<char, 65536> buffer{};
        for (;;) {
            // The entry is read in 64 KiB pieces until zip_fread returns 0 at its end.
            const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (n == 0)
                return {};
            if (n < 0)
                return make_error(std::string("cannot read archive entry: ") +
                                  zip_file_strerror(entry.get()));
            const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
            if (auto written = base::write_all(fd, chunk, path.string()); !written)
                return written;
        }
    });
}

}  // namespace

bool is_contained_entry_name(std::string_view name) {
    // Absolute names, backslashes and drive prefixes such as "C:" are refused, then any ".."
    // component. Example: "a/../../x" fails, but "a/..b" passes.
    if (name.empty() || name.front() == '/')
        return false;
    if (name.find('\\') != std::string_view::npos)
        return false;
    if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':')
        return false;
    for (const std::string& part : components(name)) {
        if (part == "..")
            return false;
    }
    return true;
}

Status extract_zip(std::string_view archive_bytes, const std::filesystem::path& folder) {
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0, the source reads archive_bytes in place and does not free it, so those bytes
    // must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(archive_bytes.data(), archive_bytes.size(), 0, &error);
    if (source == nullptr) {
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return make_error("cannot read the archive: " + text);
    }
    Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // When zip_open_from_source fails, the source is still this code's to free; on success,
        // the archive owns it.
        zip_source_free(source);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return make_error("cannot open the archive: " + text);
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        return make_error("cannot read the archive's entries");

    // Every entry is judged before the first byte is written.
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* raw = zip_get_name(archive.get(), i, 0);
        if (raw == nullptr)
            return make_error(std::string("cannot read an entry name: ") + zip_strerror(archive.get()));
        std::string name(raw);
        // Each entry is checked here, so one bad name stops the extraction before any file exists.
        if (!is_contained_entry_name(name))
            return make_error("archive entry leaves its folder: " + name);
        if (is_symbolic_link(archive.get(), i))
            return make_error("archive entry is a link: " + name);
        names.push_back(std::move(name));
    }

    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const std::string& name = names[i];
        const std::vector<std::string> parts = components(name);
        // Empty names were refused above, so back() always has a character to read.
        const bool is_folder = name.back() == '/';
        // "./" has no parts and is the folder itself; "." without a slash also has no parts and
        // fails.
        if (parts.empty()) {
            if (is_folder)
                continue;  // "./": the folder itself
            return make_error("archive entry has no file name: " + name);
        }
        // A folder entry makes all of its parts, and a file entry all but the last. Example:
        // "d/e/f.exe" makes d and d/e.
        if (auto made = make_folders(folder, parts, is_folder ? parts.size() : parts.size() - 1); !made) {
            return made;
        }
        if (is_folder)
            continue;
        std::filesystem::path path = folder;
        for (const std::string& part : parts) path /= part;
        if (auto written = write_entry(archive.get(), i, path); !written)
            return written;
    }
    return {};
}

Result<FoundInstaller> find_unpacked_installer(const std::filesystem::path& folder) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        return make_error("cannot list " + folder.string() + ": " + base::errno_text(errno));
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name = item->d_name;
        const std::size_t dot = name.rfind('.');
        // dot == 0 skips names such as ".exe" and the "." entry; ".." has extension "." and is
        // skipped below.
        if (dot == std::string_view::npos || dot == 0)
            continue;
        const std::string_view extension = name.substr(dot + 1);
        // The extension is compared case-sensitively, so "SETUP.EXE" is not found.
        if (extension != "exe" && extension != "msi")
            continue;
        const std::filesystem::path path = folder / std::string(name);
        struct stat info {};
        // lstat skips links and anything that is not a regular file.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // readdir gives no sorted order, so with several candidates the listing order decides
        // which one is returned.
        return FoundInstaller{path, extension == "exe" ? InstallerFileKind::Nsis : InstallerFileKind::Msi};
    }
    return make_error("the archive holds no \"exe\" or \"msi\" file at its top level");
}

}  // namespace zuva::updater
