// libFuzzer target for the single-instance hand-off: any received bytes decode to a working folder
// and arguments, which encode and decode again to the same; the frame header reads any 8 bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/instance/hand_off_text.hpp"
#include "platform/instance/wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    if (received.size() >= zuva::instance::kHeaderBytes)
        (void)zuva::instance::decode_frame_header(received.substr(0, zuva::instance::kHeaderBytes));
    const auto hand_off = zuva::instance::decode_hand_off_text(received);
    // A sender always names at least the program; with no argument the text cannot tell "none"
    // from one empty argument.
    if (hand_off.arguments.empty())
        return 0;
    const auto again = zuva::instance::decode_hand_off_text(
        zuva::instance::encode_hand_off_text(hand_off.working_folder, hand_off.arguments));
    if (!(again == hand_off)) {
        std::fprintf(stderr, "the hand-off changed on a round trip: folder \"%s\"\n",
                     hand_off.working_folder.c_str());
        std::abort();
    }
    return 0;
}
