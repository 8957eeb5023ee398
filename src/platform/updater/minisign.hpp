#pragma once
// Verification of minisign signatures (Ed25519, plain or over a BLAKE2b-512 prehash).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"

namespace zuva::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm {
    Legacy,     // "Ed": the signature is over the bytes themselves
    Prehashed,  // "ED": the signature is over the bytes' BLAKE2b-512 digest
};

struct SignatureFile {
    SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> comment_signature{};
};

// Reads the configured key: Base64 (fill optional) of the two-line public-key file. Only the
// second line is read, as Base64 of the 42 bytes "Ed", key id, Ed25519 key; the comment line is
// not trusted and its length does not matter.
[[nodiscard]] Result<PublicKey> parse_public_key(std::string_view base64_file);

// Reads a signature: Base64 (fill optional) of the four-line signature file. Line 1 is an untrusted
// comment; line 2 is Base64 of the 74 bytes algorithm marker, key id, signature; line 3 begins with
// "trusted comment: "; line 4 is Base64 of the 64-byte signature over line 2's signature followed
// by the trusted comment. Each line ends with a line feed (the last one may lack it); a fifth line,
// empty or not, is refused.
[[nodiscard]] Result<SignatureFile> parse_signature(std::string_view base64_file);

// Checks that `signature` was made by `key` over `data` and that its trusted comment is intact.
[[nodiscard]] Status verify_signature(std::string_view data, const PublicKey& key,
                                      const SignatureFile& signature);

// Verification of a download that arrives in chunks: the key and the signature are read first; a
// prehashed signature is checked against the BLAKE2b-512 digest of the chunks, so the bytes need
// not be kept; a legacy one signs the bytes themselves, which finish() is then given whole.
class StreamingVerification {
  public:
    [[nodiscard]] static Result<StreamingVerification> begin(std::string_view base64_public_key,
                                                             std::string_view base64_signature);

    SignatureAlgorithm algorithm() const { return signature_.algorithm; }
    void update(std::string_view chunk);
    // `whole` is needed (and read) only for a legacy signature.
    [[nodiscard]] Status finish(std::string_view whole = {});

  private:
    StreamingVerification(PublicKey key, SignatureFile signature);

    PublicKey key_;
    SignatureFile signature_;
    // crypto_generichash_state, kept opaque here; 64-byte aligned as libsodium asks.
    alignas(64) std::array<unsigned char, 384> state_{};
};

// The three steps above together, as the download is verified.
[[nodiscard]] Status verify_minisign(std::string_view data, std::string_view base64_public_key,
                                     std::string_view base64_signature);

}  // namespace zuva::updater
