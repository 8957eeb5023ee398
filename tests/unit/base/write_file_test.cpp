/*
 * Tests write_atomically, its options (file mode and a before_rename hook) and write_all. The
 * parameterized plants check that the target ends up as a regular file holding the new bytes:
 * whatever was at the name (a file, a symlink, a dangling symlink, a FIFO) is replaced, not
 * followed. A file in another folder keeps its bytes, and no extra name is left beside the target.
 * Other tests cover the requested mode, failure leaving the old state, a kill just before the
 * rename, and write_all through short, interrupted and failing writes.
 */
#include "platform/base/write_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/read_regular_file.hpp"
#include "platform/base/unique_fd.hpp"
#include "unit/base/support.hpp"

namespace zuva::base {
namespace {

using namespace std::string_literals;
using testing::bytes_of;
using testing::names_in;
using testing::put_bytes;
using testing::TempFolder;

// lstat, not stat, so a symlink at the path counts as not being a regular file.
bool is_regular_not_link(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Something planted at or beside the file before it is written; the write must replace the file
// itself and touch nothing the plant points at.
struct PlantCase {
    const char* name;
    std::function<void(const TempFolder&, const std::filesystem::path& target,
                       const std::filesystem::path& outside)>
        plant;
};

const PlantCase kPlants[] = {
    {"nothing there", [](auto&, auto&, auto&) {}},
    {"an older, longer file", [](auto&, auto& target, auto&) { put_bytes(target, "0000000000"); }},
    {"symlink to a file outside",
     [](auto&, auto& target, auto& outside) { ASSERT_EQ(::symlink(outside.c_str(), target.c_str()), 0); }},
    {"dangling symlink to a name outside",
     [](auto&, auto& target, auto& outside) {
         const auto absent = outside.parent_path() / "absent";
         ASSERT_EQ(::symlink(absent.c_str(), target.c_str()), 0);
     }},
    {"symlinks at the old fixed side names",
     [](auto&, auto& target, auto& outside) {
         // These links stay in place; the write must neither follow them nor remove them, and
         // names_before includes them.
         for (const char* suffix : {".partial", ".tmp", ".new", "~"})
             ASSERT_EQ(::symlink(outside.c_str(), (target.string() + suffix).c_str()), 0);
     }},
    {"FIFO at the file", [](auto&, auto& target, auto&) { ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0); }},
};

class WriteAtomically : public ::testing::TestWithParam<PlantCase> {};

TEST_P(WriteAtomically, ReplacesTheFileItselfAndLeavesTheOutsideAlone) {
    TempFolder folder;
    TempFolder elsewhere;
    const auto target = folder / "start-minimized";
    const auto outside = elsewhere / "precious";
    // The s suffix keeps the embedded NUL, which a plain C string literal would cut off at.
    const std::string precious = "outside bytes\n\x00\xff"s;
    put_bytes(outside, precious);
    GetParam().plant(folder, target, outside);
    // Taken after planting, so planted links count as expected names.
    const auto names_before = names_in(folder.path());

    ASSERT_TRUE(write_atomically(target, "1").ok());

    EXPECT_TRUE(is_regular_not_link(target));
    EXPECT_EQ(bytes_of(target), "1");
    EXPECT_EQ(bytes_of(outside), precious);
    EXPECT_EQ(names_in(elsewhere.path()), std::vector<std::string>{"precious"});
    // No new file is left beside it: the folder holds what it held, plus the file.
    auto expected = names_before;
    if (std::find(expected.begin(), expected.end(), "start-minimized") == expected.end())
        expected.push_back("start-minimized");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Plants, WriteAtomically, ::testing::ValuesIn(kPlants),
                         [](const ::testing::TestParamInfo<PlantCase>& case_info) {
                             std::string name;
                             for (const char* p = case_info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(WriteAtomicallyAlone, NewFileGetsTheModeAndTheExactBytes) {
    TempFolder folder;
    const auto target = folder / "ZUVA.desktop";
    const std::string text = "[Desktop Entry]\nExec=/opt/zuva\n";
    // Under umask 022, the requested 0640 is not reduced (0640 & ~022 = 0640), so the file must
    // carry exactly 0640.
    const mode_t old_mask = ::umask(022);
    AtomicWriteOptions options;
    options.mode = 0640;
    const Status written = write_atomically(target, text, options);
    ::umask(old_mask);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(bytes_of(target), text);
    struct stat info {};
    ASSERT_EQ(::lstat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(WriteAtomicallyAlone, FailureLeavesTheOldStateAndNoNewFile) {
    TempFolder folder;
    // A non-empty folder at the name cannot be renamed over.
    const auto target = folder / "start-minimized";
    ASSERT_TRUE(std::filesystem::create_directory(target));
    put_bytes(target / "inside", "keep");
    const Status written = write_atomically(target, "1");
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(bytes_of(target / "inside"), "keep");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"start-minimized"});

    // A write into a missing folder fails without creating the folder.
    EXPECT_FALSE(write_atomically(folder / "missing-folder" / "file", "1").ok());
    EXPECT_FALSE(std::filesystem::exists(folder / "missing-folder"));
    EXPECT_FALSE(write_atomically(folder.path() / "..", "1").ok());
}

// A process killed at the worst moment (the new file written, not yet renamed) leaves the old
// file whole; the next write succeeds.
TEST(WriteAtomicallyAlone, KillBetweenWriteAndRenameKeepsTheOldValue) {
    // Both directions are run (0 to 1 and 1 to 0), and the new value always differs from the old
    // one, so an unchanged file cannot be mistaken for a finished write.
    for (const char* old_value : {"0", "1"}) {
        TempFolder folder;
        const auto target = folder / "start-minimized";
        put_bytes(target, old_value);
        const std::string new_value = old_value[0] == '0' ? "1" : "0";
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicWriteOptions options;
            // The hook tells the parent it has reached the rename point, then waits until it is
            // killed. _exit(3) is reached only if the hook never runs, and the parent's
            // WIFSIGNALED check then fails.
            options.before_rename = [&] {
                (void)!::write(ready[1], "w", 1);
                for (;;) ::pause();
            };
            (void)write_atomically(target, new_value, options);
            ::_exit(3);
        }
        ::close(ready[1]);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the child never reached the rename";
        ::close(ready[0]);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        const ReadOutcome read = read_regular_file(target, 64);
        ASSERT_TRUE(read.ok()) << read.message;
        EXPECT_EQ(read.bytes, old_value);
        // A new write still succeeds after the killed one.
        ASSERT_TRUE(write_atomically(target, new_value).ok());
        EXPECT_EQ(bytes_of(target), new_value);
    }
}

// The handler is installed with no flags, so SA_RESTART is off and a blocked write returns EINTR.
// The data is 4 << 20 = 4194304 bytes, each set to i*7 truncated to a byte, so a lost or misplaced
// chunk shows up in the final comparison.
TEST(WriteAll, WritesEverythingThroughShortWritesAndInterruptions) {
    // A pipe takes 64 KiB at a time, and an alarm without SA_RESTART interrupts the blocked writes.
    struct sigaction quiet {};
    quiet.sa_handler = [](int) {};
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &quiet, &previous), 0);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);
    std::string bytes(4 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);

    std::string received;
    std::thread reader([&] {
        char chunk[8192];
        // The reader also retries on EINTR, since the alarm can land on this thread. It pauses
        // every 32 reads (32 × 8192 = 256 KiB), which keeps the pipe full and the writer blocked.
        for (int reads = 1;; ++reads) {
            const ssize_t got = ::read(read_end.get(), chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            received.append(chunk, static_cast<std::size_t>(got));
            if (reads % 32 == 0)  // slow enough that the writer blocks on a full pipe
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const itimerval every_ms{{0, 1000}, {0, 1000}};
    ASSERT_EQ(::setitimer(ITIMER_REAL, &every_ms, nullptr), 0);
    const Status written = write_all(write_end.get(), bytes);
    // The timer is stopped before the write end closes. Closing the write end gives the reader
    // end-of-file so that join returns.
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    write_end.reset();
    reader.join();
    ::sigaction(SIGALRM, &previous, nullptr);

    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_TRUE(received == bytes) << "received " << received.size() << " of " << bytes.size() << " bytes";
}

TEST(WriteAll, ClosedReaderIsAnError) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    UniqueFd write_end(ends[1]);
    // With SIGPIPE ignored, writing to a pipe whose read end is closed returns an EPIPE error
    // instead of ending the process. The previous action is restored afterwards.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    const Status written = write_all(write_end.get(), "x");
    ::sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_FALSE(written.ok());
}

}  // namespace
}  // namespace zuva::base
