/*
 * Parses minisign public-key and signature files and checks Ed25519 signatures over a download
 * with libsodium. Both parsers decode the outer Base64, split it into lines and decode the inner
 * Base64 lines into fixed-size byte arrays. verify_signature hashes the data with BLAKE2b-512 for
 * the prehashed form and passes the message to verify_signed_message, which checks the key id, the
 * signature and the trusted comment's signature in that order. StreamingVerification keeps the
 * hash state across update calls so that finish does the same without the whole download; it is
 * built only through begin, which initialises libsodium first.
 */
#include "platform/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/updater/base64.hpp"

namespace zuva::updater {
namespace {

constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";
// Decoded key line: a 2-byte algorithm marker, the 8-byte key id and the 32-byte Ed25519 key; the
// signature line ends in a 64-byte signature instead.
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureLineBytes = 2 + 8 + 64;

// libsodium must be initialised once before use; sodium_init is itself safe to call from any
// thread and any number of times.
bool sodium_ready() {
    return sodium_init() >= 0;
}

// Splits a file into its lines, each ended by a line feed; the last line may lack one.
std::vector<std::string_view> split_lines(std::string_view file) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // An empty file gives no lines, and a final line feed ends the loop with start equal to the
    // size: "a\nb\n" gives two lines, while "a\nb\n\n" gives three, the last one empty.
    while (start < file.size()) {
        const std::size_t end = file.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(file.substr(start));
            break;
        }
        lines.push_back(file.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

template <std::size_t N>
void copy_bytes(std::string_view from, std::array<std::uint8_t, N>& to) {
    // `from` must hold at least N bytes; each caller passes a slice of a decoded line whose total
    // length was checked first.
    std::transform(from.begin(), from.begin() + N, to.begin(),
                   [](char c) { return static_cast<std::uint8_t>(c); });
}

const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view base64_file) {
    const auto file = decode_base64(base64_file, Padding::Optional);
    if (!file)
        return make_error("the public key is not valid Base64");
    const auto lines = split_lines(*file);
    if (lines.size() != 2)
        return make_error("the public key file does not have two lines");
    const auto key_line = decode_base64(lines[1], Padding::Required);
    if (!key_line || key_line->size() != kKeyLineBytes)
        return make_error("the public key line is not valid");
    // A key marked "ED" is refused here, although a signature may carry that marker.
    if (key_line->substr(0, 2) != "Ed")
        return make_error("the public key's algorithm is not supported");
    PublicKey key;
    copy_bytes(std::string_view(*key_line).substr(2, 8), key.key_id);
    copy_bytes(std::string_view(*key_line).substr(10, 32), key.key);
    return key;
}

Result<SignatureFile> parse_signature(std::string_view base64_file) {
    const auto file = decode_base64(base64_file, Padding::Optional);
    if (!file)
        return make_error("the signature is not valid Base64");
    // Four lines exactly: anything after the fourth line's line feed, even a bare line feed, is a
    // fifth line.
    const auto lines = split_lines(*file);
    if (lines.size() != 4)
        return make_error("the signature file does not have four lines");

    // lines[0], the untrusted comment, is neither read nor checked.
    const auto signature_line = decode_base64(lines[1], Padding::Required);
    if (!signature_line || signature_line->size() != kSignatureLineBytes) {
        return make_error("the signature line is not valid");
    }
    SignatureFile signature;
    const std::string_view marker = std::string_view(*signature_line).substr(0, 2);
    if (marker == "Ed") {
        signature.algorithm = SignatureAlgorithm::Legacy;
    } else if (marker == "ED") {
        signature.algorithm = SignatureAlgorithm::Prehashed;
    } else {
        return make_error("the signature's algorithm is not supported");
    }
    // Offsets 2 and 10 follow the layout: 2 marker bytes, then 8 key-id bytes, then the signature.
    copy_bytes(std::string_view(*signature_line).substr(2, 8), signature.key_id);
    copy_bytes(std::string_view(*signature_line).substr(10, 64), signature.signature);

    if (!lines[2].starts_with(kTrustedCommentPrefix))
        return make_error("the signature has no trusted comment");
    signature.trusted_comment = std::string(lines[2].substr(kTrustedCommentPrefix.size()));

    const auto comment_signature = decode_base64(lines[3], Padding::Required);
    if (!comment_signature || comment_signature->size() != 64) {
        return make_error("the trusted comment's signature line is not valid");
    }
    copy_bytes(std::string_view(*comment_signature), signature.comment_signature);
    return signature;
}

namespace {

// The signature over `message` (the bytes, or their digest for the prehashed form), then the
// trusted comment's signature.
Status verify_signed_message(const unsigned char* message, std::size_t length, const PublicKey& key,
                             const SignatureFile& signature) {
    // The key id is compared first, so a signature from another key is reported as such rather
    // than as a mismatch.
    if (signature.key_id != key.key_id)
        return make_error("the signature was made with another key");
    if (crypto_sign_verify_detached(signature.signature.data(), message, length, key.key.data()) != 0)
        return make_error("the signature does not match the download");
    // The trusted comment is bound to this signature: its own signature covers both.
    std::string signed_comment(signature.signature.begin(), signature.signature.end());
    signed_comment += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.comment_signature.data(), bytes_of(signed_comment),
                                    signed_comment.size(), key.key.data()) != 0) {
        return make_error("the trusted comment's signature does not match");
    }
    return {};
}

}  // namespace

Status verify_signature(std::string_view data, const PublicKey& key, const SignatureFile& signature) {
    if (!sodium_ready())
        return make_error("the cryptography library could not be initialised");
    // For "ED" the signed message is the unkeyed 64-byte BLAKE2b digest of the whole data (null
    // key, key length 0).
    if (signature.algorithm == SignatureAlgorithm::Prehashed) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        static_assert(crypto_generichash_BYTES_MAX == 64, "BLAKE2b-512");
        if (crypto_generichash(digest.data(), digest.size(), bytes_of(data), data.size(), nullptr, 0) != 0) {
            return make_error("the download could not be hashed");
        }
        return verify_signed_message(digest.data(), digest.size(), key, signature);
    }
    return verify_signed_message(bytes_of(data), data.size(), key, signature);
}

// Guards the 384-byte state_ storage declared in the header against a larger libsodium state type.
static_assert(sizeof(crypto_generichash_state) <= 384, "the hash state fits its storage");

StreamingVerification::StreamingVerification(PublicKey key, SignatureFile signature)
    : key_(key), signature_(std::move(signature)) {
    // The state is set up before any update call, with the digest length fixed at 64 bytes; a
    // legacy signature never reads it.
    auto* state = reinterpret_cast<crypto_generichash_state*>(state_.data());
    (void)crypto_generichash_init(state, nullptr, 0, crypto_generichash_BYTES_MAX);
}

Result<StreamingVerification> StreamingVerification::begin(std::string_view base64_public_key,
                                                           std::string_view base64_signature) {
    if (!sodium_ready())
        return make_error("the cryptography library could not be initialised");
    auto key = parse_public_key(base64_public_key);
    ZUVA_TRY(key);
    auto signature = parse_signature(base64_signature);
    ZUVA_TRY(signature);
    return StreamingVerification(*key, std::move(signature).value());
}

void StreamingVerification::update(std::string_view chunk) {
    // A legacy signature covers the raw bytes, so chunks are not hashed; finish then needs the
    // whole download.
    if (signature_.algorithm != SignatureAlgorithm::Prehashed)
        return;
    auto* state = reinterpret_cast<crypto_generichash_state*>(state_.data());
    (void)crypto_generichash_update(state, bytes_of(chunk), chunk.size());
}

Status StreamingVerification::finish(std::string_view whole) {
    if (signature_.algorithm == SignatureAlgorithm::Legacy)
        return verify_signed_message(bytes_of(whole), whole.size(), key_, signature_);
    // For a prehashed signature `whole` is ignored: the digest comes from the chunks passed to
    // update, so each chunk must have gone through update once, in order, before finish.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    auto* state = reinterpret_cast<crypto_generichash_state*>(state_.data());
    if (crypto_generichash_final(state, digest.data(), digest.size()) != 0)
        return make_error("the download could not be hashed");
    return verify_signed_message(digest.data(), digest.size(), key_, signature_);
}

Status verify_minisign(std::string_view data, std::string_view base64_public_key,
                       std::string_view base64_signature) {
    // No sodium_ready call here; verify_signature makes it before any cryptographic step.
    auto key = parse_public_key(base64_public_key);
    ZUVA_TRY(key);
    auto signature = parse_signature(base64_signature);
    ZUVA_TRY(signature);
    return verify_signature(data, *key, *signature);
}

}  // namespace zuva::updater
