/*
 * Rebuilds an argument list from one Windows parameter text in a single left-to-right pass.
 * `current` collects the argument being built, `in_argument` tells whether one has begun, and
 * `in_quotes` whether blanks belong to it.
 */
#include "platform/updater/command_line.hpp"

namespace zuva::updater {

std::vector<std::string> split_windows_command_line(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool in_argument = false;
    bool in_quotes = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (!in_quotes && (c == ' ' || c == '\t')) {
            if (in_argument) {
                args.push_back(std::move(current));
                // A moved-from string has an unspecified value, so it is cleared before it is
                // reused.
                current.clear();
                in_argument = false;
            }
            ++i;
            continue;
        }
        // Any non-blank starts an argument, a quote included, which is why "" alone yields one
        // empty argument.
        in_argument = true;
        if (c == '\\') {
            std::size_t end = i;
            while (end < text.size() && text[end] == '\\') ++end;
            const std::size_t count = end - i;
            // Example: three backslashes and a quote give one backslash and a literal quote. Two
            // backslashes and a quote give one backslash and leave the quote to toggle quoting.
            if (end < text.size() && text[end] == '"') {
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    ++end;
                }
                // With an even count the quote is left for the next round, where it opens or
                // closes a quoted part.
            } else {
                current.append(count, '\\');
            }
            i = end;
            continue;
        }
        if (c == '"') {
            if (in_quotes && i + 1 < text.size() && text[i + 1] == '"') {
                current += '"';
                i += 2;
            } else {
                in_quotes = !in_quotes;
                ++i;
            }
            continue;
        }
        current += c;
        ++i;
    }
    if (in_argument)
        args.push_back(std::move(current));
    return args;
}

}  // namespace zuva::updater
