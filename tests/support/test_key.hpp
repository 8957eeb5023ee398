#pragma once
// Test helper: a minisign key pair of the test's own, made by Debian's minisign tool at test time,
// and signatures by it in the Base64 form that update manifests carry.

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zuva::test {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        auto n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                 (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
        for (int s : {18, 12, 6, 0}) out.push_back(kAlphabet[(n >> s) & 63]);
    }
    if (i < bytes.size()) {
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// A key pair in a private folder, removed with it.
class TestKey {
  public:
    TestKey() {
        char pattern[] = "/tmp/zuva-key-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        run("minisign -G -W -p " + (folder_ / "key.pub").string() + " -s " + (folder_ / "key.sec").string());
    }
    ~TestKey() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    std::string pubkey_base64() const { return base64(read_file(folder_ / "key.pub")); }
    // Base64 of the signature file of `bytes` (minisign's default, prehashed form).
    std::string sign(const std::string& bytes) const {
        const auto file = folder_ / "payload";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        run("minisign -S -s " + (folder_ / "key.sec").string() + " -m " + file.string() +
            " -t 'zuva test' 2>/dev/null");
        return base64(read_file(file.string() + ".minisig"));
    }

  private:
    static void run(const std::string& command) {
        if (std::system((command + " >/dev/null").c_str()) != 0)
            throw std::runtime_error("failed: " + command);
    }
    std::filesystem::path folder_;
};

}  // namespace zuva::test
