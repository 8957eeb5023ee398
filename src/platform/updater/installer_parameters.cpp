/*
 * Builds the parameter texts that start an installer. Each program argument is quoted so that the
 * Windows C run time split rules give it back whole.
 */
#include "platform/updater/installer_parameters.hpp"

#include "platform/text/utf8.hpp"

namespace zuva::updater {

std::string quote_windows_argument(std::string_view argument) {
    // An empty argument must be enclosed, since nothing else would mark it in the text.
    const bool enclose = argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
    std::string out;
    out.reserve(argument.size() + 2);
    if (enclose)
        out += '"';
    std::size_t backslashes = 0;
    // Backslashes are copied as they come and only counted. For a\"b the one backslash before the
    // quote gets two more, giving a, three backslashes, a quote and b, which splits back to a\"b.
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
        } else if (c == '"') {
            // The backslashes before the quote are doubled and one more escapes the quote itself.
            out.append(backslashes + 1, '\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        out += c;
    }
    if (enclose) {
        // Backslashes at the end would otherwise escape the closing quote.
        out.append(backslashes, '\\');
        out += '"';
    }
    return out;
}

std::string nsis_parameters(InstallMode mode, const std::vector<std::string>& program_args) {
    std::string out;
    switch (mode) {
        case InstallMode::Passive:
            // BasicUi adds no prefix, so its text begins with /UPDATE.
            out = "/P /R ";
            break;
        case InstallMode::Quiet:
            out = "/S /R ";
            break;
        case InstallMode::BasicUi:
            break;
    }
    out += "/UPDATE /ARGS";
    for (const std::string& arg : program_args) {
        out += ' ';
        out += quote_windows_argument(arg);
    }
    return out;
}

std::string msi_parameters(InstallMode mode, std::string_view package_path,
                           const std::vector<std::string>& program_args) {
    std::string joined;
    for (std::size_t i = 0; i < program_args.size(); ++i) {
        if (i != 0)
            joined += ' ';
        joined += quote_windows_argument(program_args[i]);
    }
    std::string property_value;
    // Each quote is doubled so that the joined text can sit inside the quoted LAUNCHAPPARGS value.
    // The single argument a b is joined as "a b" and ends as LAUNCHAPPARGS="""a b""".
    for (char c : joined) {
        if (c == '"')
            property_value += '"';
        property_value += c;
    }

    std::string out = "/i " + quote_windows_argument(package_path) + ' ';
    switch (mode) {
        case InstallMode::Passive:
            out += "/passive";
            break;
        case InstallMode::Quiet:
            out += "/quiet";
            break;
        case InstallMode::BasicUi:
            out += "/qb+";
            break;
    }
    out += " /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"" + property_value + '"';
    return out;
}

std::string msiexec_path(std::optional<std::string_view> systemroot) {
    // With no system root, or one that is not valid UTF-8, the bare program name is returned.
    // C:\Windows gives C:\Windows\System32\msiexec.exe.
    if (!systemroot || !text::is_valid_utf8(*systemroot))
        return "msiexec.exe";
    return std::string(*systemroot) + "\\System32\\msiexec.exe";
}

}  // namespace zuva::updater
