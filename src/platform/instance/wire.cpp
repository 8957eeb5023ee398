/*
 * Builds and reads the instance-socket message. encode_frame writes the tag, then the text length,
 * each as a little-endian 32-bit word, and then the text. decode_frame_header turns the first
 * kHeaderBytes back into a FrameHeader.
 */
#include "platform/instance/wire.hpp"

#include <cassert>

namespace zuva::instance {
namespace {

void append_u32_le(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
    }
}

std::uint32_t read_u32_le(std::string_view bytes) noexcept {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The char goes through unsigned char first so that a byte like 0xFF adds 255, not a
        // sign-extended value. The bytes 01 02 00 00 read as 0x0201, which is 513.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return value;
}

}  // namespace

std::string encode_frame(std::uint32_t tag, std::string_view text) {
    assert(text.size() <= UINT32_MAX);
    std::string frame;
    frame.reserve(kHeaderBytes + text.size());
    append_u32_le(frame, tag);
    append_u32_le(frame, static_cast<std::uint32_t>(text.size()));
    frame.append(text);
    return frame;
}

FrameHeader decode_frame_header(std::string_view bytes) noexcept {
    assert(bytes.size() >= kHeaderBytes);
    return FrameHeader{read_u32_le(bytes.substr(0, 4)), read_u32_le(bytes.substr(4, 4))};
}

}  // namespace zuva::instance
