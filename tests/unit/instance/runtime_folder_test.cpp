/*
 * Checks where the instance's lock and socket files are placed. The identifier must be a single
 * file name component. The runtime folder is passed over when it is unset, relative, missing, not
 * a real directory, writable by group or others, owned by another user, or too long for the socket
 * path. In each of those cases a folder named after the identifier and effective uid is used under
 * the base folder, with mode 0700. An existing fallback that is not private, is a symlink or file,
 * belongs to another user, or is too long makes the call fail; it is not repaired.
 */
#include "platform/instance/runtime_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "unit/instance/support.hpp"

namespace zuva::instance {
namespace {

using instance::testing::TempFolder;

// Uses lstat, so it reports the bits of the path itself and not of a symlink's target. It returns
// 0 when the path cannot be read, which never matches the expected 0700.
mode_t mode_of(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(InstanceIdentifier, MustBeOneFileNameComponent) {
    EXPECT_TRUE(check_identifier("app.korvane.desktop").ok());
    // The embedded-NUL case needs the length-3 constructor, since a plain literal would stop at
    // the NUL and test only "a".
    for (const std::string& bad : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                                   std::string("/abs"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(check_identifier(bad).ok()) << ::testing::PrintToString(bad);
    }
}

class RuntimeFolderTest : public ::testing::Test {
  protected:
    // The expected file names append -sim for the lock and -sic for the socket to this identifier.
    const std::string id_ = "app.korvane.desktop";
    TempFolder runtime_;
    TempFolder base_;
    // The expected fallback path: the base folder, then the identifier, a dash and the effective
    // uid.
    std::string fallback() const { return base_.path() + "/" + id_ + "-" + std::to_string(::geteuid()); }
};

TEST_F(RuntimeFolderTest, UsableRuntimeDirHoldsBothNames) {
    auto files = locate_instance_files(id_, runtime_.path().c_str(), base_.path(), ::geteuid());
    ASSERT_TRUE(files.ok()) << files.error().message;
    EXPECT_EQ(files->folder, runtime_.path());
    EXPECT_EQ(files->lock_path, runtime_.path() + "/app.korvane.desktop-sim");
    EXPECT_EQ(files->socket_path, runtime_.path() + "/app.korvane.desktop-sic");
}

TEST_F(RuntimeFolderTest, UnusableRuntimeDirFallsBackToAPrivateFolder) {
    const std::string file = runtime_.path() + "/plain-file";
    std::ofstream(file) << "x";
    // A 100-byte name makes the socket path too long for sockaddr_un's fixed path field, so this
    // folder must be passed over even though it is private.
    const std::string too_long = runtime_.path() + "/" + std::string(100, 'd');
    ASSERT_EQ(::mkdir(too_long.c_str(), 0700), 0);

    struct Case {
        const char* name;
        const char* runtime_dir;
    };
    // Folders that another user could write: they could take the lock and the socket first.
    auto folder_with_mode = [&](const char* name, mode_t mode) {
        const std::string path = runtime_.path() + "/" + name;
        // Created at 0700 and then given its mode with chmod, since mkdir applies the umask.
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    };
    const std::string sticky_shared = folder_with_mode("sticky-1777", 01777);
    const std::string shared = folder_with_mode("open-0777", 0777);
    const std::string group_writable = folder_with_mode("group-0770", 0770);
    const std::string other_writable = folder_with_mode("other-0703", 0703);
    const std::string private_target = folder_with_mode("private", 0700);
    const std::string link = runtime_.path() + "/link-to-private";
    // The link points at a private folder yet is still refused: the path itself must be the
    // directory.
    ASSERT_EQ(::symlink(private_target.c_str(), link.c_str()), 0);

    const std::string relative = "relative/dir";
    const std::string missing = runtime_.path() + "/missing";
    const Case cases[] = {
        {"unset", nullptr},
        {"empty", ""},
        {"relative", relative.c_str()},
        {"missing", missing.c_str()},
        {"a file", file.c_str()},
        {"socket path would not fit", too_long.c_str()},
        {"mode 1777", sticky_shared.c_str()},
        {"mode 0777", shared.c_str()},
        {"group may write", group_writable.c_str()},
        {"others may write", other_writable.c_str()},
        {"a symlink to a private folder", link.c_str()},
    };
    for (const Case& c : cases) {
        auto files = locate_instance_files(id_, c.runtime_dir, base_.path(), ::geteuid());
        ASSERT_TRUE(files.ok()) << c.name << ": " << files.error().message;
        EXPECT_EQ(files->folder, fallback()) << c.name;
        EXPECT_EQ(files->socket_path, fallback() + "/app.korvane.desktop-sic") << c.name;
        // Every case shares one fallback, so from the second case on it already exists and must be
        // accepted as the same private folder.
        EXPECT_EQ(mode_of(fallback()), 0700u) << c.name;
    }
}

TEST_F(RuntimeFolderTest, RuntimeDirWithoutWriteBitsForOthersIsUsed) {
    // With 0755 others may read and enter the folder but not write to it, so it is still used.
    ASSERT_EQ(::chmod(runtime_.path().c_str(), 0755), 0);
    auto files = locate_instance_files(id_, runtime_.path().c_str(), base_.path(), ::geteuid());
    ASSERT_TRUE(files.ok()) << files.error().message;
    EXPECT_EQ(files->folder, runtime_.path());
}

TEST_F(RuntimeFolderTest, RuntimeDirOfAnotherUserIsNotUsed) {
    ASSERT_EQ(::geteuid(), 0u) << "this test runs as root, to give the folder to the user nobody";
    const std::string theirs = runtime_.path() + "/theirs";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    // Only the owner changes here and the mode stays 0700, so ownership alone decides that the
    // folder is not used.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    auto files = locate_instance_files(id_, theirs.c_str(), base_.path(), ::geteuid());
    ASSERT_TRUE(files.ok()) << files.error().message;
    EXPECT_EQ(files->folder, fallback());
    EXPECT_EQ(mode_of(theirs), 0700u) << "left as found";
}

TEST_F(RuntimeFolderTest, FallbackIsMadePrivateWhateverTheUmask) {
    // With umask 0277, a mkdir at 0700 would give 0400, so finding 0700 shows the mode is set
    // whatever the umask. The old umask is restored at once so later tests are not affected.
    const mode_t old = ::umask(0277);
    auto files = locate_instance_files(id_, nullptr, base_.path(), ::geteuid());
    ::umask(old);
    ASSERT_TRUE(files.ok()) << files.error().message;
    EXPECT_EQ(mode_of(fallback()), 0700u);
}

TEST_F(RuntimeFolderTest, FallbackThatIsNotPrivateIsRefused) {
    // Extra read and search bits for others are enough to refuse an existing fallback, and the
    // check afterwards shows it is not tightened.
    ASSERT_EQ(::mkdir(fallback().c_str(), 0700), 0);
    ASSERT_EQ(::chmod(fallback().c_str(), 0755), 0);
    EXPECT_FALSE(locate_instance_files(id_, nullptr, base_.path(), ::geteuid()).ok());
    EXPECT_EQ(mode_of(fallback()), 0755u) << "left as found";
}

TEST_F(RuntimeFolderTest, FallbackThatIsASymlinkIsRefused) {
    const std::string target = base_.path() + "/elsewhere";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    // The fallback name is a symlink to a private folder, and it is refused even though its target
    // would pass.
    ASSERT_EQ(::symlink(target.c_str(), fallback().c_str()), 0);
    EXPECT_FALSE(locate_instance_files(id_, nullptr, base_.path(), ::geteuid()).ok());
}

TEST_F(RuntimeFolderTest, FallbackThatIsAFileIsRefused) {
    std::ofstream(fallback()) << "x";
    EXPECT_FALSE(locate_instance_files(id_, nullptr, base_.path(), ::geteuid()).ok());
}

TEST_F(RuntimeFolderTest, FallbackOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder away";
    ASSERT_EQ(::mkdir(fallback().c_str(), 0700), 0);
    ASSERT_EQ(::chown(fallback().c_str(), 65534, 65534), 0);
    EXPECT_FALSE(locate_instance_files(id_, nullptr, base_.path(), ::geteuid()).ok());
}

TEST_F(RuntimeFolderTest, NoFolderFitsWhenEvenTheFallbackIsTooLong) {
    // A 100-byte folder name pushes even the fallback's socket path past the limit, so no location
    // fits and the call fails.
    const std::string deep = base_.path() + "/" + std::string(100, 'b');
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    EXPECT_FALSE(locate_instance_files(id_, nullptr, deep, ::geteuid()).ok());
}

TEST_F(RuntimeFolderTest, BadIdentifierIsAnError) {
    // A slash in the identifier is rejected even though the runtime folder given here is usable.
    EXPECT_FALSE(locate_instance_files("../x", runtime_.path().c_str(), base_.path(), ::geteuid()).ok());
}

}  // namespace
}  // namespace zuva::instance
