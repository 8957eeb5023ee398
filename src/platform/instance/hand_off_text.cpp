/*
 * Packs a launch's working folder and arguments into one NUL-terminated text for the running
 * instance, and splits such text back into a HandOff. Fields are joined by '|' with the folder
 * first; encode_hand_off_text_within drops the arguments, then the folder, until the text fits a
 * size limit. read_working_folder supplies the folder, giving an empty string whenever no absolute
 * path is available.
 */
#include "platform/instance/hand_off_text.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/text/utf8.hpp"

namespace zuva::instance {
namespace {

constexpr char kSeparator = '|';

}  // namespace

std::string encode_hand_off_text(std::string_view working_folder, const std::vector<std::string>& arguments) {
    std::string text;
    // A folder that is not valid UTF-8 is left out, leaving only the separator.
    if (text::is_valid_utf8(working_folder)) {
        text.append(working_folder);
    }
    text.push_back(kSeparator);
    // Example: folder "/home/a" and arguments ["app", "x"] give "/home/a|app|x" followed by a NUL.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i != 0) {
            text.push_back(kSeparator);
        }
        text.append(arguments[i]);
    }
    text.push_back('\0');
    return text;
}

std::string encode_hand_off_text_within(std::size_t limit, std::string_view working_folder,
                                        const std::vector<std::string>& arguments) {
    std::string text = encode_hand_off_text(working_folder, arguments);
    if (text.size() <= limit)
        return text;
    text = encode_hand_off_text(working_folder, {});
    if (text.size() <= limit)
        return text;
    // The last resort is the bare separator and NUL, two bytes.
    return encode_hand_off_text({}, {});
}

HandOff decode_hand_off_text(std::string_view received) {
    const std::size_t end = received.find('\0');
    const std::string text = text::to_valid_utf8(received.substr(0, end));

    // U+FFFD is written as bytes >= 0x80, so splitting the decoded text at the byte "|" is exact.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find(kSeparator, start);
        if (bar == std::string::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, bar - start));
        start = bar + 1;
    }

    HandOff hand_off;
    // The loop always pushes at least one piece, so front() exists even for empty input.
    hand_off.working_folder = std::move(pieces.front());
    hand_off.arguments.assign(std::make_move_iterator(pieces.begin() + 1),
                              std::make_move_iterator(pieces.end()));
    return hand_off;
}

std::string read_working_folder() {
    std::string buffer(PATH_MAX, '\0');
    // Folders deeper than PATH_MAX exist; grow the buffer until getcwd fits or fails otherwise.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (std::size_t{1} << 20)) {
            return {};
        }
        // Doubles from PATH_MAX until the buffer passes 1 MiB; any other getcwd error also gives
        // an empty string.
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    // Linux reports an unreachable folder (outside the process's root) with a "(unreachable)" prefix.
    if (buffer.empty() || buffer.front() != '/') {
        return {};
    }
    return buffer;
}

}  // namespace zuva::instance
