// The installers' parameter texts and the Windows command-line rules that split them again.
#include <gtest/gtest.h>

#include <ostream>

#include <random>
#include <string>
#include <vector>

#include "platform/updater/command_line.hpp"
#include "platform/updater/installer_parameters.hpp"
#include "support/case_names.hpp"

namespace zuva::updater {
namespace {

using Args = std::vector<std::string>;

// One row: the label names the test, args are the program's arguments, and parameters is the whole
// text expected in passive mode.
struct NsisCase {
    const char* label;
    Args args;
    const char* parameters;
};

// googletest calls this to print a parameter in its messages, so a failing row shows its label
// instead of its raw bytes.
void PrintTo(const NsisCase& c, std::ostream* os) {
    *os << c.label;
}

class NsisParameters : public ::testing::TestWithParam<NsisCase> {};

TEST_P(NsisParameters, FollowTheQuotingRules) {
    // Passive mode puts /P /R before /UPDATE /ARGS, and each argument follows in its quoted form.
    EXPECT_EQ(nsis_parameters(InstallMode::Passive, GetParam().args), GetParam().parameters);
}

// The name generator returns the label, so each label must be unique and made only of letters,
// digits and underscores. Worked: in a\\"b the two backslashes before the quote become four and
// the quote gets its own, giving a\\\\\"b; a trailing backslash is doubled only when the argument
// is quoted, and arguments holding '/' are quoted even without a blank.
INSTANTIATE_TEST_SUITE_P(
    Table, NsisParameters,
    ::testing::Values(
        NsisCase{"no_arguments", {}, "/P /R /UPDATE /ARGS"},
        NsisCase{"plain", {"--minimized"}, "/P /R /UPDATE /ARGS --minimized"},
        NsisCase{"blank", {"a b"}, R"(/P /R /UPDATE /ARGS "a b")"},
        NsisCase{"tab", {"a\tb"}, "/P /R /UPDATE /ARGS \"a\tb\""},
        NsisCase{"quote", {R"(a"b)"}, R"(/P /R /UPDATE /ARGS a\"b)"},
        NsisCase{"quote_and_blank", {R"(say "hi")"}, R"(/P /R /UPDATE /ARGS "say \"hi\"")"},
        NsisCase{"backslashes_before_quote", {R"(a\\"b)"}, R"(/P /R /UPDATE /ARGS a\\\\\"b)"},
        NsisCase{"trailing_backslash_quoted", {R"(C:\my dir\)"}, R"(/P /R /UPDATE /ARGS "C:\my dir\\")"},
        NsisCase{"trailing_backslashes_quoted", {R"(C:\my dir\\)"}, R"(/P /R /UPDATE /ARGS "C:\my dir\\\\")"},
        NsisCase{"trailing_backslash_bare", {R"(C:\dir\)"}, R"(/P /R /UPDATE /ARGS C:\dir\)"},
        NsisCase{"inner_backslashes", {R"(a\b\\c)"}, R"(/P /R /UPDATE /ARGS a\b\\c)"},
        NsisCase{"slash", {"/flag"}, R"(/P /R /UPDATE /ARGS "/flag")"},
        NsisCase{
            "url", {"zuva://auth/callback?token=x"}, R"(/P /R /UPDATE /ARGS "zuva://auth/callback?token=x")"},
        NsisCase{"empty", {""}, R"(/P /R /UPDATE /ARGS "")"},
        NsisCase{"several", {"one", "", "t w o"}, R"(/P /R /UPDATE /ARGS one "" "t w o")"}),
    [](const ::testing::TestParamInfo<NsisCase>& p) { return p.param.label; });

TEST(NsisParameters, ModesGiveTheirSwitches) {
    // Quiet puts /S in place of /P, and BasicUi drops both switches, keeping only /UPDATE /ARGS.
    EXPECT_EQ(nsis_parameters(InstallMode::Quiet, {}), "/S /R /UPDATE /ARGS");
    EXPECT_EQ(nsis_parameters(InstallMode::BasicUi, {}), "/UPDATE /ARGS");
    EXPECT_EQ(nsis_parameters(InstallMode::BasicUi, {"x y"}), R"(/UPDATE /ARGS "x y")");
}

TEST(MsiParameters, NamePackageModeAndArguments) {
    const std::string package = "/tmp/zuva-update-abc123/ZUVA-0.3.0-installer.msi";
    // The package path is quoted here but not in the third call, in line with its '/' characters;
    // LAUNCHAPPARGS is present even with no arguments, as an empty quoted value.
    EXPECT_EQ(msi_parameters(InstallMode::Passive, package, {}),
              "/i \"" + package + "\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
    EXPECT_EQ(msi_parameters(InstallMode::Quiet, package, {"--min"}),
              "/i \"" + package + "\" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"--min\"");
    // Worked: the arguments are first joined as one command line, "a b" c, then put in the quoted
    // property with each inner quote doubled, giving """a b"" c".
    EXPECT_EQ(msi_parameters(InstallMode::BasicUi, "C:\\Temp\\p.msi", {"a b", "c"}),
              R"(/i C:\Temp\p.msi /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="""a b"" c")");
    // Split again, the property holds the program's arguments as one command line.
    const Args split =
        split_windows_command_line(msi_parameters(InstallMode::Passive, package, {"a b", "c"}));
    EXPECT_EQ(split, (Args{"/i", package, "/passive", "/promptrestart", "AUTOLAUNCHAPP=True",
                           R"(LAUNCHAPPARGS="a b" c)"}));
}

TEST(MsiParameters, InstallerServiceComesFromSystemRoot) {
    // The path is built from the given system root; with no root, or one that is not valid UTF-8
    // text like the bytes ff fe, only the bare name is returned.
    EXPECT_EQ(msiexec_path("C:\\Windows"), "C:\\Windows\\System32\\msiexec.exe");
    EXPECT_EQ(msiexec_path(std::nullopt), "msiexec.exe");
    EXPECT_EQ(msiexec_path("C:\\\xff\xfe"), "msiexec.exe");  // not valid text
}

// text is a whole command line, args the arguments it must split into.
struct SplitCase {
    const char* text;
    Args args;
};

class SplitCommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, FollowsTheWindowsRules) {
    EXPECT_EQ(split_windows_command_line(GetParam().text), GetParam().args);
}

// Names come from indexed_case_name because the texts hold quotes, blanks and backslashes that
// cannot stand in a test name. Among the rows, \\" gives one backslash followed by a quoted run
// that is never closed, and a line feed is no separator.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLine,
    ::testing::Values(
        // The run time's documented examples.
        SplitCase{R"("a b c" d e)", {"a b c", "d", "e"}},
        SplitCase{R"("ab\"c" "\\" d)", {R"(ab"c)", R"(\)", "d"}},
        SplitCase{R"(a\\\b d"e f"g h)", {R"(a\\\b)", "de fg", "h"}},
        SplitCase{R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
        SplitCase{R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}}, SplitCase{R"(a"b"" c d)", {R"(ab" c d)"}},
        // Blanks, tabs, empty arguments and quotes left open.
        SplitCase{"", {}}, SplitCase{"  \t ", {}}, SplitCase{R"("")", {""}},
        SplitCase{R"(a "" b)", {"a", "", "b"}}, SplitCase{"a\t\tb ", {"a", "b"}}, SplitCase{"a\nb", {"a\nb"}},
        SplitCase{R"("open end)", {"open end"}}, SplitCase{R"(\)", {R"(\)"}}, SplitCase{R"(\\")", {R"(\)"}},
        SplitCase{R"(x"y z"w)", {"xy zw"}},
        SplitCase{R"(/P /R /UPDATE /ARGS "a b")", {"/P", "/R", "/UPDATE", "/ARGS", "a b"}}),
    [](const ::testing::TestParamInfo<SplitCase>& p) {
        return ::zuva::test::indexed_case_name(p.index, p.param.text);
    });

// Escaping each argument and splitting the text again gives back the arguments, for arguments
// made of every character that the rules treat specially.
TEST(SplitCommandLine, UndoesTheQuotingOfAnyArguments) {
    // é is two UTF-8 bytes and bytes are picked one at a time, so arguments may hold a lone c3 or
    // a9 and need not be valid UTF-8.
    const std::string alphabet = std::string("ab \t\"\\/\n'") + "\xc3\xa9";
    // A fixed seed makes every run draw the same arguments, so a failure repeats.
    std::mt19937 random(20240501);
    // Up to 5 arguments of up to 8 characters each, empty ones included.
    std::uniform_int_distribution<std::size_t> count(0, 5), length(0, 8), pick(0, alphabet.size() - 1);
    const InstallMode modes[] = {InstallMode::Passive, InstallMode::Quiet, InstallMode::BasicUi};
    // prefixes[i] is what modes[i] puts before /UPDATE /ARGS.
    const Args prefixes[] = {{"/P", "/R"}, {"/S", "/R"}, {}};
    for (int round = 0; round < 5000; ++round) {
        Args args(count(random));
        for (std::string& arg : args) {
            const std::size_t n = length(random);
            for (std::size_t i = 0; i < n; ++i) arg += alphabet[pick(random)];
        }
        // round % 3 cycles through the three modes.
        const std::size_t m = static_cast<std::size_t>(round) % 3;
        Args expected = prefixes[m];
        expected.insert(expected.end(), {"/UPDATE", "/ARGS"});
        expected.insert(expected.end(), args.begin(), args.end());
        const std::string text = nsis_parameters(modes[m], args);
        // The whole installer text must split back into the mode switches, /UPDATE, /ARGS and the
        // arguments unchanged.
        ASSERT_EQ(split_windows_command_line(text), expected) << text;
        for (const std::string& arg : args) {
            // Each argument, quoted on its own, must come back as exactly one argument.
            ASSERT_EQ(split_windows_command_line(quote_windows_argument(arg)), Args{arg}) << arg;
        }
    }
}

}  // namespace
}  // namespace zuva::updater
