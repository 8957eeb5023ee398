// Signatures made by the minisign tool itself, checked by our verification.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/updater/base64.hpp"
#include "platform/updater/minisign.hpp"
#include "test_support.hpp"

namespace zuva::updater {
namespace {

using namespace std::string_literals;
using updater::testing::encode_base64;
using updater::testing::MinisignKey;
using updater::testing::TempFolder;

// Every test shares the two key pairs made once for the suite, since those members are static;
// only data_ is built anew for each test.
class Minisign : public ::testing::Test {
  protected:
    // The folder is made first because both keys are created under paths inside it; key_ signs
    // everything and other_key_ serves only as the wrong key.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TempFolder>();
        key_ = std::make_unique<MinisignKey>(folder_->path() / "key");
        other_key_ = std::make_unique<MinisignKey>(folder_->path() / "other");
    }
    // Resets in the reverse order of creation, so the folder outlives the key objects whose files
    // sit in it.
    static void TearDownTestSuite() {
        other_key_.reset();
        key_.reset();
        folder_.reset();
    }

    // The optional's value() throws std::bad_optional_access when decoding fails, which ends the
    // test with an error instead of handing back a wrong text.
    static std::string decode(const std::string& base64) {
        return decode_base64(base64, Padding::Optional).value();
    }

    // Decodes a signature, lets `edit` change the file's text, and encodes it again.
    static std::string edited(const std::string& signature, const std::function<void(std::string&)>& edit) {
        // The signature text given to verify_minisign is Base64 of the whole multi-line signature
        // file, so any edit of its lines needs a decode first and a fresh encoding after.
        std::string file = decode(signature);
        edit(file);
        return encode_base64(file);
    }

    // Replaces the signature line (line 2) by the Base64 of its decoded bytes after `edit`.
    static std::string edited_signature_line(const std::string& signature,
                                             const std::function<void(std::string&)>& edit) {
        return edited(signature, [&](std::string& file) {
            // The signature line runs from just after the first line feed up to the next one; the
            // file must hold at least two line feeds for this to find it.
            const std::size_t start = file.find('\n') + 1;
            const std::size_t end = file.find('\n', start);
            // That line is itself Base64, with fill required; in the minisign layout its bytes are
            // a two-byte algorithm marker, an eight-byte key id and the 64-byte signature, which
            // is what the cases below index into.
            std::string bytes = decode_base64(file.substr(start, end - start), Padding::Required).value();
            edit(bytes);
            // Only the span of that line is replaced, so the comment lines and the line feeds
            // around it stay as the tool wrote them.
            file.replace(start, end - start, encode_base64(bytes));
        });
    }

    static inline std::unique_ptr<TempFolder> folder_;
    static inline std::unique_ptr<MinisignKey> key_;
    static inline std::unique_ptr<MinisignKey> other_key_;
    // The s suffix keeps all 26 bytes: a plain literal would stop at the \x00 and sign only the 19
    // bytes "MZ installer bytes ", leaving the bytes after a NUL untested.
    const std::string data_ = "MZ installer bytes \x00\x01\x02 end"s;
};

TEST_F(Minisign, PrehashedAndLegacySignaturesOfTheToolPass) {
    // Both kinds of signature the tool writes go through the same parse and verify calls.
    for (auto mode : {MinisignKey::Mode::Prehashed, MinisignKey::Mode::Legacy}) {
        const std::string signature = key_->sign(data_, mode);
        const auto parsed = parse_signature(signature);
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        // The parsed algorithm must follow the mode: Legacy for Legacy, Prehashed otherwise.
        EXPECT_EQ(parsed->algorithm, mode == MinisignKey::Mode::Legacy ? SignatureAlgorithm::Legacy
                                                                       : SignatureAlgorithm::Prehashed);
        // The helper's signatures carry "release" as their trusted comment, which the "changed
        // trusted comment" case below relies on.
        EXPECT_EQ(parsed->trusted_comment, "release");
        const Status verified = verify_minisign(data_, key_->public_key_base64(), signature);
        EXPECT_TRUE(verified.ok()) << verified.error().message;
    }
}

TEST_F(Minisign, ReadsTheKeyFromTheSecondLineWhateverTheCommentLength) {
    // The tool's comment line is one character shorter than the configured form; both must work,
    // and so must any other untrusted comment.
    const std::string key_line = key_->public_key_file().substr(key_->public_key_file().find('\n') + 1);
    const std::string signature = key_->sign(data_, MinisignKey::Mode::Prehashed);
    // key_line keeps its own line feed, so each key is comment, line feed and key line; the empty
    // comment and the line starting with RWQ= show the key is taken from the second line by
    // position, not by looking for something key-shaped.
    for (const std::string comment : {"untrusted comment: minisign public key: 0123456789ABCDEF",
                                      "untrusted comment: x", "", "RWQ= a line that looks like a key"}) {
        const std::string key = encode_base64(comment + "\n" + key_line);
        const Status verified = verify_minisign(data_, key, signature);
        EXPECT_TRUE(verified.ok()) << comment << ": " << verified.error().message;
    }
    // The configured form: 56-character lines, 152 characters of Base64 without fill.
    std::string configured =
        encode_base64("untrusted comment: minisign public key: 0123456789ABCDEF\n" + key_line);
    // Worked out: the comment line is 56 characters plus a line feed, the key line is 56 Base64
    // characters for the 42 key bytes plus a line feed, 114 bytes in all; 114 is a multiple of 3,
    // so 38 groups of 4 give 152 characters and no '='.
    ASSERT_EQ(configured.size(), 152u);
    EXPECT_EQ(configured.find('='), std::string::npos);
}

// One way to spoil a valid check: each case changes one of key, signature or data and passes the
// others through; make_key is handed the possibly changed data, the good key and the signature.
struct Broken {
    const char* label;
    std::function<std::string(const std::string& data, const std::string& key, const std::string& signature)>
        make_key;
    std::function<std::string(const std::string& signature)> make_signature;
    std::function<std::string(const std::string& data)> make_data;
};

TEST_F(Minisign, RefusesEveryBrokenSignature) {
    // Identity transforms for the parts a case leaves alone.
    const auto same_key = [](const std::string&, const std::string& key, const std::string&) { return key; };
    const auto same_signature = [](const std::string& s) { return s; };
    const auto same_data = [](const std::string& d) { return d; };
    // In the decoded signature line, b[1] = 'D' turns the legacy marker "Ed" into the prehashed
    // "ED", b[3] falls in the key id, b[40] in the signature bytes, and pop_back leaves 73 of the
    // 74 bytes.
    const Broken cases[] = {
        {"changed byte", same_key, same_signature,
         [](const std::string& d) {
             std::string changed = d;
             // Flips the lowest bit of byte 5, turning the 's' of "installer" into 'r', so the
             // length stays 26 and exactly one bit differs.
             changed[5] = static_cast<char>(changed[5] ^ 1);
             return changed;
         }},
        {"one byte more", same_key, same_signature, [](const std::string& d) { return d + "x"; }},
        {"other key",
         [](const std::string&, const std::string&, const std::string&) {
             // A well-formed key of another pair, so the refusal comes from the signature check,
             // not from parsing.
             return other_key_->public_key_base64();
         },
         same_signature, same_data},
        {"changed trusted comment", same_key,
         [](const std::string& s) {
             // "Release" has the same seven letters, so the only change in the signed file is the
             // case of one letter in the trusted comment.
             return edited(s, [](std::string& file) { file.replace(file.find("release"), 7, "Release"); });
         },
         same_data},
        {"trusted comment prefix missing", same_key,
         [](const std::string& s) {
             return edited(s, [](std::string& file) {
                 // Overwrites the eight characters "trusted " with "comment:", so the third line
                 // reads "comment:comment: release" and no longer starts with the prefix.
                 file.replace(file.find("\ntrusted comment: ") + 1, 8, "comment:");
             });
         },
         same_data},
        {"bad Base64 of the signature", same_key, [](const std::string& s) { return "!" + s; }, same_data},
        {"blank inside the Base64", same_key,
         [](const std::string& s) { return s.substr(0, 8) + " " + s.substr(8); }, same_data},
        {"bad Base64 of the key",
         [](const std::string&, const std::string& key, const std::string&) {
             // Keeps the length but puts '*', which is outside the Base64 alphabet, into the last
             // group.
             return key.substr(0, key.size() - 4) + "*AAA";
         },
         same_signature, same_data},
        {"fifth line", same_key,
         [](const std::string& s) { return edited(s, [](std::string& file) { file += "fifth line\n"; }); },
         same_data},
        {"empty fifth line", same_key,
         [](const std::string& s) { return edited(s, [](std::string& file) { file += "\n"; }); }, same_data},
        {"three lines", same_key,
         [](const std::string& s) {
             // rfind starts before the final line feed, so it finds the one ending the third line;
             // erasing after it drops the fourth line and leaves three lines, each ending in a
             // line feed.
             return edited(s, [](std::string& file) { file.erase(file.rfind('\n', file.size() - 2) + 1); });
         },
         same_data},
        {"unknown algorithm marker", same_key,
         [](const std::string& s) { return edited_signature_line(s, [](std::string& b) { b[1] = 'X'; }); },
         same_data},
        {"prehashed marker on a legacy signature", same_key,
         [](const std::string& s) { return edited_signature_line(s, [](std::string& b) { b[1] = 'D'; }); },
         same_data},
        {"changed signature byte", same_key,
         [](const std::string& s) { return edited_signature_line(s, [](std::string& b) { b[40] ^= 1; }); },
         same_data},
        {"changed key id", same_key,
         [](const std::string& s) { return edited_signature_line(s, [](std::string& b) { b[3] ^= 1; }); },
         same_data},
        {"short signature line", same_key,
         [](const std::string& s) { return edited_signature_line(s, [](std::string& b) { b.pop_back(); }); },
         same_data},
        {"empty signature", same_key, [](const std::string&) { return std::string(); }, same_data},
        {"empty key",
         [](const std::string&, const std::string&, const std::string&) { return std::string(); },
         same_signature, same_data},
    };
    // Legacy signatures, so that the "prehashed marker" case swaps one valid marker for the other.
    const std::string signature = key_->sign(data_, MinisignKey::Mode::Legacy);
    // The untouched signature must pass first, so every failure in the loop comes from its case's
    // edit alone.
    ASSERT_TRUE(verify_minisign(data_, key_->public_key_base64(), signature).ok());
    for (const Broken& c : cases) {
        // The data is changed first, and make_key receives the changed data.
        const std::string data = c.make_data(data_);
        const Status verified = verify_minisign(data, c.make_key(data, key_->public_key_base64(), signature),
                                                c.make_signature(signature));
        // The label names the case that wrongly passed.
        EXPECT_FALSE(verified.ok()) << c.label;
    }
}

TEST_F(Minisign, ChangedBytesFailForPrehashedSignaturesToo) {
    const std::string signature = key_->sign(data_, MinisignKey::Mode::Prehashed);
    std::string changed = data_;
    // The last byte 'd' becomes 'E': with a prehashed signature the data is hashed first, and a
    // change at its very end must still show.
    changed.back() = 'E';
    EXPECT_FALSE(verify_minisign(changed, key_->public_key_base64(), signature).ok());
    // The same signature, checked against the other pair's key.
    EXPECT_FALSE(verify_minisign(data_, other_key_->public_key_base64(), signature).ok());
}

TEST_F(Minisign, KeyFilesOfAnotherShapeAreRefused) {
    // public_key_file is the two-line text of the key file; parse_public_key takes the Base64 of
    // such a text, as the control case at the end shows.
    const std::string file = key_->public_key_file();
    const std::string key_line = file.substr(file.find('\n') + 1);
    const std::string line = key_line.substr(0, key_line.size() - 1);  // without its line feed
    // The 42 raw key bytes: two marker bytes, an eight-byte key id and the 32-byte public key;
    // each bad shape below changes one thing and keeps the rest well formed.
    const std::string bytes = decode_base64(line, Padding::Required).value();
    for (const std::string& bad : {
             encode_base64(line + "\n"),                                                 // one line only
             encode_base64(file + "third line\n"),                                       // three lines
             encode_base64("comment\n" + encode_base64("Xd" + bytes.substr(2)) + "\n"),  // other marker
             encode_base64("comment\n" + encode_base64(bytes.substr(0, 41)) + "\n"),     // 41 bytes
         }) {
        EXPECT_FALSE(parse_public_key(bad).ok()) << bad;
    }
    // The unchanged file must parse, so the refusals above come from their changes and not from
    // how the text is encoded.
    EXPECT_TRUE(parse_public_key(encode_base64(file)).ok());
}

// Every byte is checked against the alphabet before decoding: libsodium alone reads bytes from 0x80
// up as "/", so "\xF2ww" would decode to ff 0c.
TEST(Base64, OnlyTheAlphabetAndItsFillDecode) {
    // decoded holds the expected bytes, or nullopt where decode_base64 must refuse the text.
    struct Case {
        std::string text;
        Padding padding;
        std::optional<std::string> decoded;
    };
    // Worked out for "/ww": '/' is 63 and 'w' is 48, so the 18 bits 111111 110000 110000 give the
    // bytes ff and 0c with four zero bits left over.
    const Case cases[] = {
        {"/ww", Padding::Optional, "\xff\x0c"s},
        {"/ww=", Padding::Required, "\xff\x0c"s},
        {"\xF2ww", Padding::Optional, std::nullopt},
        {"\xF2ww=", Padding::Required, std::nullopt},
        {"\x80\x80\x80\x80", Padding::Optional, std::nullopt},
        {"ww-_", Padding::Optional, std::nullopt},  // the URL alphabet is another one
        {"ww\0="s, Padding::Optional, std::nullopt},
        {"w w=", Padding::Optional, std::nullopt},
        {"/ww", Padding::Required, std::nullopt},   // fill missing
        {"=/ww", Padding::Optional, std::nullopt},  // fill in front
    };
    for (const Case& c : cases) {
        // The text may hold bytes that print badly, so the trace shows its Base64 instead.
        SCOPED_TRACE(encode_base64(c.text));
        EXPECT_EQ(decode_base64(c.text, c.padding), c.decoded);
    }
}

// A signature whose Base64 holds a byte outside the alphabet is a verification failure, not a
// different signature.
TEST_F(Minisign, ABytePastTheAlphabetInTheSignatureFails) {
    const std::string signature = key_->sign(data_, MinisignKey::Mode::Prehashed);
    ASSERT_TRUE(verify_minisign(data_, key_->public_key_base64(), signature).ok());
    std::string changed = signature;
    // Putting 0xF2 in place of a '/' leaves the decoded bytes the same for a decoder that reads
    // high bytes as '/', so only the alphabet check can make this fail; with no '/' the first
    // character is replaced instead.
    changed[changed.find('/') != std::string::npos ? changed.find('/') : 0] = '\xF2';
    EXPECT_FALSE(verify_minisign(data_, key_->public_key_base64(), changed).ok());
}

}  // namespace
}  // namespace zuva::updater
