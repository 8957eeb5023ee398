/*
 * Builds the fixtures the updater tests use: unique temporary folders that are deleted on
 * destruction, a TMPDIR override that is undone on destruction, whole-file reads and writes,
 * sorted folder listings and Base64 encoding. MinisignKey runs the external minisign command
 * through /bin/sh and keeps its key pair and each signed payload in one folder, so that command
 * must be found on PATH. make_zip and elf_head build archive bytes and ELF header bytes in memory,
 * for tests to serve as downloads. Failures throw std::runtime_error, so a broken fixture stops
 * the test.
 */
#include "test_support.hpp"

#include <elf.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace zuva::updater::testing {

TempFolder::TempFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, so the string then holds the created folder's
    // path; writing through data() is allowed since C++17.
    std::string pattern = (std::filesystem::temp_directory_path() / "zuva-updater-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedTmpdir::ScopedTmpdir(const std::filesystem::path& folder) {
    // Recording whether TMPDIR existed at all lets the destructor tell an unset variable apart
    // from one that held an empty value.
    if (const char* value = std::getenv("TMPDIR")) {
        previous_ = value;
        had_previous_ = true;
    }
    ::setenv("TMPDIR", folder.c_str(), 1);
}

ScopedTmpdir::~ScopedTmpdir() {
    if (had_previous_) {
        ::setenv("TMPDIR", previous_.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // The buffer is sized from file_size, so one read fills it; a short read sets the stream's
    // error state and throws below.
    std::string bytes(std::filesystem::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check after the write covers a failed open too, because writing to an unopened stream
    // also sets its error state.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> list_folder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorting makes the result independent of directory iteration order, which is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

std::string encode_base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Each full group of 3 bytes becomes 4 characters of 6 bits each, e.g. "Man" gives 0x4D616E,
    // split into 19, 22, 5 and 46, which is "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const auto n = (static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16) |
                       (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 2]));
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // A leftover byte gives 2 characters plus "==", and two leftover bytes give 3 characters plus
    // "=", e.g. "M" gives "TQ==".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            n |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool run_command(const std::string& command) {
    // std::system returns a wait status, so only a normal exit with code 0 compares equal to 0.
    return std::system(command.c_str()) == 0;
}

MinisignKey::MinisignKey(const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    // Paths are put in single quotes for the shell, so they must not contain a single quote.
    // Reading from /dev/null means the tool cannot block waiting for terminal input.
    const std::string command = "minisign -G -f -W -p '" + (folder_ / "key.pub").string() + "' -s '" +
                                (folder_ / "key.sec").string() + "' >/dev/null 2>&1 </dev/null";
    if (!run_command(command))
        throw std::runtime_error("minisign -G failed");
}

std::string MinisignKey::public_key_file() const {
    return read_file(folder_ / "key.pub");
}

std::string MinisignKey::public_key_base64() const {
    return encode_base64(public_key_file());
}

std::string MinisignKey::sign(std::string_view bytes, Mode mode, const std::string& trusted_comment) const {
    const auto data = folder_ / "payload";
    const auto signature = folder_ / "payload.minisig";
    write_file(data, bytes);
    // Deleting the old signature makes sure the file read at the end comes from this run, not from
    // an earlier sign call on the same key.
    std::filesystem::remove(signature);
    std::string command = "minisign -S ";
    // Only Legacy adds -l; Prehashed passes no mode flag.
    if (mode == Mode::Legacy)
        command += "-l ";
    command += "-s '" + (folder_ / "key.sec").string() + "' -m '" + data.string() + "' -x '" +
               signature.string() + "' -t '" + trusted_comment + "' >/dev/null 2>&1 </dev/null";
    if (!run_command(command))
        throw std::runtime_error("minisign -S failed");
    // Returns Base64 of the whole .minisig file, the same form that public_key_base64 gives for
    // the key.
    return encode_base64(read_file(signature));
}

std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::vector<std::string>& symlink_entries) {
    // mkstemp only reserves a unique name; the descriptor is closed at once because zip_open
    // reopens the path with ZIP_TRUNCATE.
    char path_template[] = "/tmp/zuva-zip-XXXXXX";
    const int fd = ::mkstemp(path_template);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    ::close(fd);
    const std::string path = path_template;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw std::runtime_error("zip_open failed");
    // libzip keeps the buffers until zip_close, so they must live until then.
    std::vector<std::string> contents;
    // Reserving the full count stops push_back from reallocating. A reallocation would move the
    // strings, and short strings keep their bytes inline, so buffers already given to libzip would
    // no longer be valid.
    contents.reserve(entries.size());
    for (const auto& [name, content] : entries) {
        zip_int64_t index = -1;
        // A trailing slash makes a folder entry; its content string is ignored.
        if (!name.empty() && name.back() == '/') {
            index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            contents.push_back(content);
            zip_source_t* source =
                zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
            index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            // When the add fails, the source still belongs to the caller, so it is freed here
            // before the throw below.
            if (index < 0)
                zip_source_free(source);
        }
        if (index < 0)
            throw std::runtime_error("cannot add zip entry " + name + ": " + zip_strerror(archive));
        if (std::find(symlink_entries.begin(), symlink_entries.end(), name) != symlink_entries.end()) {
            // The upper 16 bits of Unix external attributes hold st_mode, so S_IFLNK | 0777 marks
            // the entry as a link whose target is its content.
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close failed");
    // The archive is read back only after zip_close, which is the call that writes it to disk.
    std::string bytes = read_file(path);
    std::filesystem::remove(path);
    return bytes;
}

std::string elf_head(unsigned char elf_class, unsigned char data, std::uint16_t type, std::uint16_t machine) {
    // Value-initialisation zeroes every field this function does not set.
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    // elf_class goes into e_ident unchecked, so a 32-bit class value still comes with the 64-byte
    // header layout.
    header.e_ident[EI_CLASS] = elf_class;
    header.e_ident[EI_DATA] = data;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = type;
    header.e_machine = machine;
    header.e_version = EV_CURRENT;
    header.e_entry = 0x1040;
    header.e_phoff = sizeof header;
    header.e_ehsize = sizeof header;
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = 13;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

}  // namespace zuva::updater::testing
