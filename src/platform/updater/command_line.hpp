#pragma once
// Splitting a Windows command line back into its arguments.

#include <string>
#include <string_view>
#include <vector>

namespace zuva::updater {

// Splits a parameter text by the rules that the Windows C run time applies to the arguments after
// the program name:
// - blanks and tabs outside double quotes separate arguments; nothing else does;
// - 2n backslashes followed by a double quote give n backslashes, and the quote opens or closes a
//   quoted part; 2n+1 backslashes followed by a double quote give n backslashes and a literal quote;
// - backslashes not followed by a double quote are literal;
// - inside a quoted part, two double quotes in a row give one literal quote and the part goes on;
// - a quoted part may be empty, so "" alone is an empty argument.
// An unclosed quote runs to the end of the text.
[[nodiscard]] std::vector<std::string> split_windows_command_line(std::string_view text);

}  // namespace zuva::updater
