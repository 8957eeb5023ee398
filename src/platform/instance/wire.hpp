#pragma once
// The framing on the instance socket.
//
// A second launch connects and writes one message:
//   tag     4 bytes, unsigned, little-endian: kHandOffTag for a hand-off
//   length  4 bytes, unsigned, little-endian: the number of text bytes that follow
//   text    `length` bytes: the hand-off text (hand_off_text.hpp), its final NUL included
// The running instance answers with the one byte kAcknowledgement once its handler has returned,
// then closes the connection. A message it does not take (another tag, a length over
// kMaxTextBytes, a peer of another user, a peer too slow to send) is closed without an answer.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zuva::instance {

inline constexpr std::uint32_t kHandOffTag = 1542;
inline constexpr std::size_t kHeaderBytes = 8;
// Far above any real command line; a bound so that a peer cannot make the receiver hold much memory.
inline constexpr std::uint32_t kMaxTextBytes = 1u << 20;
inline constexpr unsigned char kAcknowledgement = 0x06;

// How long the receiver waits for a whole message after accepting a peer.
inline constexpr std::chrono::milliseconds kMessageDeadline{3000};
// How long a second launch waits to connect and to write its message.
inline constexpr std::chrono::milliseconds kSendWait{5000};
// How long a second launch waits for the answer: the running instance's main thread may be busy.
inline constexpr std::chrono::milliseconds kAcknowledgementWait{30000};

struct FrameHeader {
    std::uint32_t tag = 0;
    std::uint32_t length = 0;
};

// Header and text of one message. The caller keeps the text within 32 bits of length.
[[nodiscard]] std::string encode_frame(std::uint32_t tag, std::string_view text);

// Reads a header from its kHeaderBytes bytes.
[[nodiscard]] FrameHeader decode_frame_header(std::string_view bytes) noexcept;

}  // namespace zuva::instance
