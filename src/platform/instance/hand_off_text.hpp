#pragma once
// The text that a second launch hands to the running instance:
//   working folder, "|", the arguments joined with "|" (the program path first), one NUL byte.
// Both ends may be different versions of this program, so the text is the contract, not a struct.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zuva::instance {

// What the running instance learns from one second launch.
struct HandOff {
    std::string working_folder;          // empty when the launch could not tell it
    std::vector<std::string> arguments;  // in order, the program path first

    friend bool operator==(const HandOff&, const HandOff&) = default;
};

// The text with its final NUL. A working folder that is not valid UTF-8 is sent as the empty text.
// Arguments go as they are: a "|" inside one is not escaped (the receiver splits there) and bytes
// that are not UTF-8 are left for the receiver to replace.
[[nodiscard]] std::string encode_hand_off_text(std::string_view working_folder,
                                               const std::vector<std::string>& arguments);

// The text of encode_hand_off_text when it fits in `limit` bytes. Otherwise the arguments are left
// out (no link is acted on, yet the running instance is still told and shows its window), and the
// working folder as well when even that is too long.
[[nodiscard]] std::string encode_hand_off_text_within(std::size_t limit, std::string_view working_folder,
                                                      const std::vector<std::string>& arguments);

// Reads the received bytes up to the first NUL (or all of them when there is none), decodes them as
// UTF-8 with each invalid sequence replaced by U+FFFD, and splits at every "|": the first piece is
// the working folder, the rest are the arguments in order.
[[nodiscard]] HandOff decode_hand_off_text(std::string_view received);

// This process's working folder, or the empty text when it cannot be read.
[[nodiscard]] std::string read_working_folder();

}  // namespace zuva::instance
