/*
 * Tests NewFileBeside, a temporary file made in the target's own folder under a hidden, randomized
 * name. The owner writes, optionally syncs and closes it, then either replaces the target with it
 * or exchanges the two. Whatever file the object still holds when it is destroyed is removed, so
 * an unplaced new file, or the old target kept after an exchange, leaves no trace. A second
 * replace_target after the held file has gone fails.
 */
#include "platform/base/new_file_beside.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/base/mapped_file.hpp"
#include "unit/base/support.hpp"

namespace zuva::base {
namespace {

using testing::bytes_of;
using testing::names_in;
using testing::put_bytes;
using testing::TempFolder;

// For target "program" the name is built as ".program.new-" + random part + ".part", with mode
// 0600.
NewFileBeside make_beside(const std::filesystem::path& target) {
    auto made = NewFileBeside::create(target, "." + target.filename().string() + ".new-", ".part", 0600);
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
    return std::move(made).value();
}

TEST(NewFileBeside, IsHiddenBesideTheTargetAndGoesUnlessPutInPlace) {
    TempFolder folder;
    const auto target = folder / "program";
    put_bytes(target, "old");
    {
        NewFileBeside file = make_beside(target);
        const std::string name = file.path().filename().string();
        EXPECT_EQ(file.path().parent_path(), folder.path());
        EXPECT_TRUE(name.starts_with(".program.new-") && name.ends_with(".part")) << name;
        // The random part between prefix and suffix is exactly 16 characters long.
        EXPECT_EQ(name.size(), std::string(".program.new-.part").size() + 16);
        ASSERT_TRUE(file.write("half").ok());
        // Open for reading too: what was written can be mapped back.
        auto mapped = MappedFile::map(file.fd());
        ASSERT_TRUE(mapped.ok()) << mapped.error().message;
        EXPECT_EQ(mapped->bytes(), "half");
    }
    // Leaving the scope without replacing removes the new file, and the target keeps its old
    // bytes.
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"program"});
    EXPECT_EQ(bytes_of(target), "old");
}

TEST(NewFileBeside, ReplacesTheTargetOrExchangesAndPutsTheOldOneBack) {
    TempFolder folder;
    const auto target = folder / "program";
    put_bytes(target, "old");

    NewFileBeside replacing = make_beside(target);
    ASSERT_TRUE(replacing.write("new").ok());
    ASSERT_TRUE(replacing.sync().ok());
    ASSERT_TRUE(replacing.close().ok());
    // Once the file has been renamed over the target, the object holds no file, so a second
    // replace_target has nothing to move and fails.
    ASSERT_TRUE(replacing.replace_target().ok());
    EXPECT_FALSE(replacing.holds_file());
    EXPECT_FALSE(replacing.replace_target().ok()) << "nothing is left to put in place";
    EXPECT_TRUE(replacing.sync_folder().ok());
    EXPECT_EQ(bytes_of(target), "new");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"program"});

    NewFileBeside exchanging = make_beside(target);
    ASSERT_TRUE(exchanging.write("newer").ok());
    ASSERT_TRUE(exchanging.close().ok());
    // The outer result reports an error; the inner bool is false when the file system cannot swap
    // two names, which this test treats as a failure.
    auto exchanged = exchanging.exchange_with_target();
    ASSERT_TRUE(exchanged.ok()) << exchanged.error().message;
    if (!*exchanged)
        GTEST_FAIL() << "the test folder's file system cannot exchange two files";
    EXPECT_EQ(bytes_of(target), "newer");
    EXPECT_TRUE(exchanging.holds_file());
    // After the swap, the object's own path holds the old target, so replace_target below puts
    // "new" back over "newer".
    EXPECT_EQ(bytes_of(exchanging.path()), "new") << "the old target waits under the new name";
    // Put back: the old file takes its place again, and the new name is free.
    ASSERT_TRUE(exchanging.replace_target().ok());
    EXPECT_EQ(bytes_of(target), "new");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"program"});
}

// After an exchange, the object holds the old target under the temporary name, and its destructor
// removes it, leaving only the new target.
TEST(NewFileBeside, TheOldTargetKeptByAnExchangeGoesWithTheOwner) {
    TempFolder folder;
    const auto target = folder / "program";
    put_bytes(target, "old");
    {
        NewFileBeside file = make_beside(target);
        ASSERT_TRUE(file.write("new").ok());
        ASSERT_TRUE(file.close().ok());
        auto exchanged = file.exchange_with_target();
        ASSERT_TRUE(exchanged.ok() && *exchanged);
    }
    EXPECT_EQ(bytes_of(target), "new");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"program"});
}

TEST(NewFileBeside, RefusesWhatNamesNoFileAndAMissingFolder) {
    TempFolder folder;
    // A path ending in ".." names no file, and a missing parent folder is not created; in both
    // cases nothing appears in the folder.
    EXPECT_FALSE(NewFileBeside::create(folder.path() / "..", ".x", "", 0600).ok());
    EXPECT_FALSE(NewFileBeside::create(folder / "missing" / "file", ".x", "", 0600).ok());
    EXPECT_TRUE(names_in(folder.path()).empty());
}

}  // namespace
}  // namespace zuva::base
