/*
 * Checks the hand-off text format in both directions and how the working folder is read. Encoding
 * joins the folder and each argument with a bar and ends with one NUL. Decoding stops at the first
 * NUL, replaces malformed UTF-8 and splits at every bar, with the first piece as the folder. Bars
 * are not escaped, so only bar-free values round-trip. The limited encoder drops the arguments
 * first and then the folder. Working-folder cases run in forked children because chdir changes the
 * whole process.
 */
#include "platform/instance/hand_off_text.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "unit/instance/support.hpp"

namespace zuva::instance {
namespace {

using namespace std::string_literals;

// One encoding case: the inputs and the exact bytes expected. The expected text is built with the
// s literal so that its embedded NUL is kept.
struct EncodeCase {
    const char* name;
    std::string working_folder;
    std::vector<std::string> arguments;
    std::string text;
};

TEST(HandOffText, EncodesFolderBarArgumentsAndOneNul) {
    // With no arguments the bar still follows the folder. A folder that is not UTF-8 is sent
    // empty, while argument bytes are passed on unchanged even when they are malformed.
    const std::vector<EncodeCase> cases = {
        {"link",
         "/home/ana",
         {"/usr/bin/zuva", "zuva://auth/callback?token=a"},
         "/home/ana|/usr/bin/zuva|zuva://auth/callback?token=a\0"s},
        {"program path only", "/", {"zuva"}, "/|zuva\0"s},
        {"no arguments at all", "/w", {}, "/w|\0"s},
        {"empty folder", "", {"/p", "x"}, "|/p|x\0"s},
        {"folder not UTF-8 goes empty", "/tmp/\xff", {"/p"}, "|/p\0"s},
        {"bar in an argument is not escaped", "/w", {"/p", "a|b"}, "/w|/p|a|b\0"s},
        {"argument bytes go as they are", "/w", {"/p", "\xc3("}, "/w|/p|\xc3(\0"s},
        {"empty arguments", "/w", {"/p", "", ""}, "/w|/p||\0"s},
        {"non-ASCII folder", "/home/\xc3\xa9t\xc3\xa9", {"/p"}, "/home/\xc3\xa9t\xc3\xa9|/p\0"s},
    };
    for (const EncodeCase& c : cases) {
        // The case name goes into the failure message so that a failing row can be told apart
        // inside the shared loop.
        EXPECT_EQ(encode_hand_off_text(c.working_folder, c.arguments), c.text) << c.name;
    }
}

// One decoding case: the raw bytes as received, and the folder and argument list expected from
// them.
struct DecodeCase {
    const char* name;
    std::string received;
    HandOff expected;
};

TEST(HandOffText, DecodesToFirstNulWithReplacementAndSplitsAtEveryBar) {
    // The UTF-8 form of the replacement character, used to build the expected outputs.
    const std::string fffd = "\xef\xbf\xbd";
    // A truncated sequence gives one replacement. Surrogates, overlong forms and code points past
    // the Unicode range give one replacement per byte. Text with no NUL is decoded whole. Empty
    // input gives an empty folder and no arguments, whereas a lone bar gives one empty argument.
    const std::vector<DecodeCase> cases = {
        {"link",
         "/home/ana|/usr/bin/zuva|zuva://auth/linked?ok\0"s,
         {"/home/ana", {"/usr/bin/zuva", "zuva://auth/linked?ok"}}},
        {"bar inside an argument splits it",
         "/w|/p|zuva://auth/callback?token=a|b\0"s,
         {"/w", {"/p", "zuva://auth/callback?token=a", "b"}}},
        {"cut at the first NUL", "/w|/p|a\0|b\0"s, {"/w", {"/p", "a"}}},
        {"no NUL: all of it", "/w|/p|a"s, {"/w", {"/p", "a"}}},
        {"stray byte replaced",
         "/w|/p|a\xff"
         "b\0"s,
         {"/w", {"/p", "a" + fffd + "b"}}},
        {"truncated sequence: one replacement", "/w|/p|\xe2\x82\0"s, {"/w", {"/p", fffd}}},
        {"truncated before a bar", "/w|\xe2\x82|x\0"s, {"/w", {fffd, "x"}}},
        {"surrogate: one per byte", "/w|\xed\xa0\x80\0"s, {"/w", {fffd + fffd + fffd}}},
        {"overlong: one per byte", "/w|\xc0\xaf\0"s, {"/w", {fffd + fffd}}},
        {"past U+10FFFF", "/w|\xf4\x90\x80\x80\0"s, {"/w", {fffd + fffd + fffd + fffd}}},
        {"folder replaced too", "/t\xfe|/p\0"s, {"/t" + fffd, {"/p"}}},
        {"valid non-ASCII kept", "/w|\xf0\x9f\x8e\xae\0"s, {"/w", {"\xf0\x9f\x8e\xae"}}},
        {"empty text", "\0"s, {"", {}}},
        {"nothing at all", ""s, {"", {}}},
        {"bar only", "|\0"s, {"", {""}}},
        {"empty pieces kept", "/w||x|\0"s, {"/w", {"", "x", ""}}},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(decode_hand_off_text(c.received), c.expected) << c.name;
    }
}

TEST(HandOffText, RoundTripsFoldersAndArgumentsWithoutBars) {
    // None of these values contains a bar, since a bar inside an argument would come back as two
    // arguments.
    const HandOff sent{"/home/ana/Games", {"/opt/zuva/zuva", "--x", "zuva://auth/callback?token=%2B"}};
    EXPECT_EQ(decode_hand_off_text(encode_hand_off_text(sent.working_folder, sent.arguments)), sent);
}

TEST(HandOffText, OverTheLimitLeavesOutTheArgumentsThenTheFolder) {
    const std::vector<std::string> args = {"/p", "zuva://auth/linked?ok"};
    struct Case {
        std::size_t limit;
        std::string expected;
    };
    // The limit counts the trailing NUL. The full text is 27 bytes, so a limit of 28 fits it
    // whole. A limit of 27 drops the arguments but keeps "/w|" and the NUL. A limit of 3 cannot
    // hold that 4-byte form, so the folder goes too and only the bar and NUL are left.
    const Case cases[] = {
        {std::string("/w|/p|zuva://auth/linked?ok").size() + 1,
         std::string("/w|/p|zuva://auth/linked?ok\0", 28)},
        {std::string("/w|/p|zuva://auth/linked?ok").size(), std::string("/w|\0", 4)},
        {3, std::string("|\0", 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode_hand_off_text_within(c.limit, "/w", args), c.expected) << c.limit;
}

// The working folder is the process's own, so each case runs in a child of its own.
TEST(WorkingFolder, IsReadWhenReachable) {
    instance::testing::TempFolder folder;
    const std::string expected = folder.path();
    // EXPECT_EXIT forks, so the chdir happens only in the child and the test process keeps its own
    // working folder; the child reports the result through its exit code.
    EXPECT_EXIT(
        {
            const bool moved = ::chdir(expected.c_str()) == 0;
            std::_Exit(moved && read_working_folder() == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WorkingFolder, RemovedFolderReadsEmpty) {
    instance::testing::TempFolder folder;
    const std::string gone = folder.path() + "/gone";
    // The folder is removed after entering it, so the working folder no longer exists, and reading
    // it must give an empty string instead of failing.
    EXPECT_EXIT(
        {
            const bool moved =
                ::mkdir(gone.c_str(), 0700) == 0 && ::chdir(gone.c_str()) == 0 && ::rmdir(gone.c_str()) == 0;
            std::_Exit(moved && read_working_folder().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WorkingFolder, FolderNameNotUtf8IsSentEmpty) {
    instance::testing::TempFolder folder;
    // The name ends in a byte that is not valid UTF-8. Reading still returns the name as is, but
    // encoding sends it empty, which leaves just the bar, the program path and the NUL.
    const std::string odd = folder.path() + "/caf\xe9";
    EXPECT_EXIT(
        {
            const bool moved = ::mkdir(odd.c_str(), 0700) == 0 && ::chdir(odd.c_str()) == 0;
            const std::string text = encode_hand_off_text(read_working_folder(), {"/p"});
            std::_Exit(moved && read_working_folder() == odd && text == "|/p\0"s ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zuva::instance
