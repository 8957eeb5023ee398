/*
 * Table-driven tests for read_regular_file with a 4096-byte bound. Each case plants one thing at
 * the target in a fresh folder, reads it on another thread with a deadline, then checks the
 * failure kind, the bytes, ok(), whether there is a message, and that any file outside is
 * unchanged. A symlink at the target is refused even when it leads to a regular file. FIFOs, with
 * or without a writer, must neither block nor be read. The bound holds for the bytes actually
 * delivered, not only for the reported size.
 */
#include "platform/base/read_regular_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "platform/base/unique_fd.hpp"
#include "unit/base/support.hpp"

namespace zuva::base {
namespace {

using namespace std::chrono_literals;
using testing::bytes_of;
using testing::put_bytes;
using testing::TempFolder;

// "exactly the bound" (4096 bytes) reads; "one past the bound" (4097) is TooLarge.
constexpr std::size_t kBound = 4096;

// Each case plants something at `target` (and maybe a file outside it) in a fresh folder.
struct ReadCase {
    const char* name;
    // Runs in the case's own fresh folder before the read.
    std::function<void(const TempFolder&)> plant;
    ReadFailure failure;
    std::string bytes;  // when it reads
};

std::filesystem::path target_in(const TempFolder& folder) {
    return folder / "start-minimized";
}
std::filesystem::path outside_in(const TempFolder& folder) {
    return folder / "outside";
}

const ReadCase kCases[] = {
    {"one byte", [](const TempFolder& f) { put_bytes(target_in(f), "1"); }, ReadFailure::None, "1"},
    {"empty", [](const TempFolder& f) { put_bytes(target_in(f), ""); }, ReadFailure::None, ""},
    {"exactly the bound", [](const TempFolder& f) { put_bytes(target_in(f), std::string(kBound, 'x')); },
     ReadFailure::None, std::string(kBound, 'x')},
    {"one past the bound", [](const TempFolder& f) { put_bytes(target_in(f), std::string(kBound + 1, 'x')); },
     ReadFailure::TooLarge, ""},
    {"3 GiB sparse file",
     [](const TempFolder& f) {
         // ftruncate to 3 << 30 = 3221225472 bytes gives a file of that reported size with no data
         // written; the read must still report TooLarge.
         UniqueFd fd(::open(target_in(f).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
         ASSERT_TRUE(fd);
         ASSERT_EQ(::ftruncate(fd.get(), off_t{3} << 30), 0);
     },
     ReadFailure::TooLarge, ""},
    {"FIFO without a writer", [](const TempFolder& f) { ASSERT_EQ(::mkfifo(target_in(f).c_str(), 0644), 0); },
     ReadFailure::NotAFile, ""},
    {"symlink to a file outside",
     [](const TempFolder& f) {
         put_bytes(outside_in(f), "1");
         // The link resolves to a regular file, yet the expected result is NotAFile: the target
         // must be a regular file itself, not a link.
         ASSERT_EQ(::symlink(outside_in(f).c_str(), target_in(f).c_str()), 0);
     },
     ReadFailure::NotAFile, ""},
    {"symlink to a FIFO",
     [](const TempFolder& f) {
         ASSERT_EQ(::mkfifo(outside_in(f).c_str(), 0644), 0);
         ASSERT_EQ(::symlink(outside_in(f).c_str(), target_in(f).c_str()), 0);
     },
     ReadFailure::NotAFile, ""},
    {"symlink to a character device",
     [](const TempFolder& f) { ASSERT_EQ(::symlink("/dev/zero", target_in(f).c_str()), 0); },
     ReadFailure::NotAFile, ""},
    {"folder", [](const TempFolder& f) { ASSERT_TRUE(std::filesystem::create_directory(target_in(f))); },
     ReadFailure::NotAFile, ""},
    {"missing", [](const TempFolder&) {}, ReadFailure::Missing, ""},
};

class ReadRegularFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRegularFile, Table) {
    const ReadCase& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    c.plant(folder);
    // symlink_status is used so that only the planted "outside" entry is looked at, without
    // following links; only a regular file there has its bytes recorded for the comparison after
    // the read.
    const bool had_outside = std::filesystem::exists(std::filesystem::symlink_status(outside_in(folder)));
    const bool outside_is_file =
        std::filesystem::is_regular_file(std::filesystem::symlink_status(outside_in(folder)));
    const std::string outside_before = outside_is_file ? bytes_of(outside_in(folder)) : "";

    // A blocking open of a FIFO would wait for a writer for ever; give it a deadline and, should it
    // hang, open the other end so that the test can end.
    auto read = std::async(std::launch::async, [&] { return read_regular_file(target_in(folder), kBound); });
    if (read.wait_for(10s) != std::future_status::ready) {
        // A reader blocked in open lets this non-blocking writer open succeed, which releases it.
        // Without that, the future's destructor would wait for the thread for ever after FAIL
        // returns.
        UniqueFd writer(::open(target_in(folder).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        FAIL() << "the read blocked";
    }
    const ReadOutcome outcome = read.get();
    EXPECT_EQ(outcome.failure, c.failure) << outcome.message;
    EXPECT_EQ(outcome.bytes, c.bytes);
    // ok() and an empty message must hold for exactly the cases that expect None, and for no
    // others.
    EXPECT_EQ(outcome.ok(), c.failure == ReadFailure::None);
    EXPECT_EQ(outcome.message.empty(), c.failure == ReadFailure::None) << outcome.message;
    if (had_outside && outside_is_file) {
        EXPECT_EQ(bytes_of(outside_in(folder)), outside_before);
    }
}

// Test names may only contain letters, digits and underscores, so every other character becomes
// '_'; "3 GiB sparse file" becomes "3_GiB_sparse_file".
INSTANTIATE_TEST_SUITE_P(Cases, ReadRegularFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReadCase>& case_info) {
                             std::string name;
                             for (const char* p = case_info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(ReadRegularFileAlone, FifoHeldOpenByAWriterIsNotReadEither) {
    TempFolder folder;
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The reader end is opened first, because a non-blocking write-only open of a FIFO fails when
    // no reader has it open.
    UniqueFd reader_end(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader_end && writer);
    auto read = std::async(std::launch::async, [&] { return read_regular_file(fifo, kBound); });
    ASSERT_EQ(read.wait_for(10s), std::future_status::ready) << "a silent writer held up the read";
    EXPECT_EQ(read.get().failure, ReadFailure::NotAFile);
}

// A path that runs through a regular file as if it were a folder reports Missing, not NotAFile.
TEST(ReadRegularFileAlone, FolderOnTheWayThatIsAFileReadsAsMissing) {
    TempFolder folder;
    put_bytes(folder / "plain", "x");
    EXPECT_EQ(read_regular_file(folder / "plain" / "start-minimized", kBound).failure, ReadFailure::Missing);
}

TEST(ReadRegularFileAlone, FileOfTheProcSortThatReportsNoSizeIsStillBounded) {
    // /proc files say they are empty and then deliver bytes: the bound holds while reading.
    const ReadOutcome small = read_regular_file("/proc/self/status", 1 << 20);
    ASSERT_TRUE(small.ok()) << small.message;
    EXPECT_NE(small.bytes.find("Name:"), std::string::npos);
    // The status text is longer than 16 bytes, so the same file exceeds the small bound.
    EXPECT_EQ(read_regular_file("/proc/self/status", 16).failure, ReadFailure::TooLarge);
}

}  // namespace
}  // namespace zuva::base
