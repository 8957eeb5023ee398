#pragma once
// The signed 100 MiB download that both updater benchmarks use: made once per run in a temporary
// folder, with a key pair and signatures made by the minisign tool.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace zuva::bench {

inline constexpr std::size_t kBlockBytes = 1 << 20;
inline constexpr std::size_t kBlocks = 100;

inline std::string read_whole(const std::filesystem::path& path);

// One 1 MiB block of pseudo-random bytes beginning with the ELF header of the running program, so
// that the file passes for a Linux program of this machine; the file is this block kBlocks times,
// so that a server can send it without holding the whole file.
inline std::string download_block() {
    std::string block(kBlockBytes, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (char& c : block) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x & 0xFF);
    }
    std::ifstream self("/proc/self/exe", std::ios::binary);
    self.read(block.data(), 64);
    if (!self)
        throw std::runtime_error("cannot read the program's own ELF header");
    return block;
}

inline std::string read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::string bytes(std::filesystem::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline std::string base64_of(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 2]));
        for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(n >> shift) & 63];
    }
    if (i < bytes.size()) {
        unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The folder with download.bin, key.pub, and download.bin.minisig (prehashed) and
// download.bin.legacy.minisig (legacy); removed when the object goes.
class SignedDownload {
  public:
    SignedDownload() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zuva-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        {
            const std::string block = download_block();
            std::ofstream out(file(), std::ios::binary);
            for (std::size_t i = 0; i < kBlocks; ++i)
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            if (!out)
                throw std::runtime_error("cannot write the download");
        }
        run("minisign -G -f -W -p '" + pubkey_file().string() + "' -s '" + (folder_ / "key.sec").string() +
            "'");
        run("minisign -S -s '" + (folder_ / "key.sec").string() + "' -m '" + file().string() + "' -x '" +
            signature_file(false).string() + "' -t bench");
        run("minisign -S -l -s '" + (folder_ / "key.sec").string() + "' -m '" + file().string() + "' -x '" +
            signature_file(true).string() + "' -t bench");
    }
    ~SignedDownload() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    SignedDownload(const SignedDownload&) = delete;
    SignedDownload& operator=(const SignedDownload&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const { return folder_ / "download.bin"; }
    std::filesystem::path pubkey_file() const { return folder_ / "key.pub"; }
    std::filesystem::path signature_file(bool legacy) const {
        return folder_ / (legacy ? "download.bin.legacy.minisig" : "download.bin.minisig");
    }
    std::string pubkey_base64() const { return base64_of(read_whole(pubkey_file())); }
    std::string signature_base64(bool legacy) const { return base64_of(read_whole(signature_file(legacy))); }

  private:
    static void run(const std::string& command) {
        if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0) {
            throw std::runtime_error("failed: " + command);
        }
    }
    std::filesystem::path folder_;
};

}  // namespace zuva::bench
