// Installer kinds from the first bytes, ZIP unpacking and the files the installers are written to.
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/updater/installer.hpp"
#include "platform/updater/installer_kind.hpp"
#include "platform/updater/zip_archive.hpp"
#include "support/case_names.hpp"
#include "test_support.hpp"

namespace zuva::updater {
namespace {

using namespace std::string_literals;
using updater::testing::list_folder;
using updater::testing::make_zip;
using updater::testing::read_file;
using updater::testing::ScopedTmpdir;
using updater::testing::TempFolder;

// The leading bytes payload_kind takes for an MSI package; the case cut to seven of them shows
// that all eight are needed.
const std::string kCompound = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s;

// kind holds the expected result; nullopt means payload_kind must refuse the bytes.
struct KindCase {
    const char* label;
    std::string bytes;
    std::optional<PayloadKind> kind;  // nothing: refused
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.label;
}

class PayloadKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(PayloadKinds, AreToldByTheFirstBytes) {
    const auto kind = payload_kind(GetParam().bytes);
    if (GetParam().kind) {
        ASSERT_TRUE(kind.ok()) << kind.error().message;
        EXPECT_EQ(*kind, *GetParam().kind);
    } else {
        EXPECT_FALSE(kind.ok());
    }
}

// The s suffix on literals such as "MZ\x90\x00\x03"s keeps the bytes after an embedded NUL, which
// a plain literal would drop. "MZ" alone suffices, but lowercase "mz" does not. "PK" counts only
// before the listed markers, and "PK00" must be followed by a whole local-header marker.
INSTANTIATE_TEST_SUITE_P(
    Table, PayloadKinds,
    ::testing::Values(KindCase{"empty", "", std::nullopt}, KindCase{"one_byte", "M", std::nullopt},
                      KindCase{"one_P", "P", std::nullopt}, KindCase{"mz", "MZ", PayloadKind::NsisInstaller},
                      KindCase{"mz_program", "MZ\x90\x00\x03"s, PayloadKind::NsisInstaller},
                      KindCase{"mz_lower", "mz", std::nullopt},
                      KindCase{"compound", kCompound + "rest", PayloadKind::MsiPackage},
                      KindCase{"compound_cut", kCompound.substr(0, 7), std::nullopt},
                      KindCase{"zip_local", "PK\x03\x04..."s, PayloadKind::ZipArchive},
                      KindCase{"zip_end", "PK\x05\x06..."s, PayloadKind::ZipArchive},
                      KindCase{"zip_spanned", "PK\x07\x08..."s, PayloadKind::ZipArchive},
                      KindCase{"zip_spanning_marker", "PK00PK\x03\x04..."s, PayloadKind::ZipArchive},
                      KindCase{"pk_other", "PK\x01\x02"s, std::nullopt},
                      KindCase{"pk_only", "PK", std::nullopt},
                      KindCase{"spanning_cut", "PK00PK\x03"s, std::nullopt},
                      KindCase{"text", "#!/bin/sh\n", std::nullopt},
                      KindCase{"elf",
                               "\x7f"
                               "ELF",
                               std::nullopt}),
    [](const ::testing::TestParamInfo<KindCase>& p) { return p.param.label; });

// tmp_ is declared before tmpdir_, so the folder exists before TMPDIR is pointed at it and
// outlives that setting; prepare_installer makes its folders under it, as the tests check.
class Installers : public ::testing::Test {
  protected:
    TempFolder tmp_;
    ScopedTmpdir tmpdir_{tmp_.path()};
};

// The file is named "<name>-<version>-installer.exe" inside a folder starting with "zuva-update-"
// directly under the temporary folder. The folder must be exactly 0700, and the file must have no
// group or other bits.
TEST_F(Installers, ProgramIsWrittenUnderItsNameInAPrivateFolder) {
    const std::string bytes = "MZ fake program";
    const auto installer = prepare_installer(bytes, "ZUVA", "0.3.0");
    ASSERT_TRUE(installer.ok()) << installer.error().message;
    EXPECT_EQ(installer->kind, InstallerFileKind::Nsis);
    EXPECT_EQ(installer->path.filename(), "ZUVA-0.3.0-installer.exe");
    EXPECT_EQ(installer->path.parent_path(), installer->folder);
    EXPECT_EQ(installer->folder.parent_path(), tmp_.path());
    EXPECT_TRUE(installer->folder.filename().string().starts_with("zuva-update-"));
    EXPECT_EQ(read_file(installer->path), bytes);

    struct stat folder_info {
    }, file_info{};
    ASSERT_EQ(::stat(installer->folder.c_str(), &folder_info), 0);
    ASSERT_EQ(::stat(installer->path.c_str(), &file_info), 0);
    EXPECT_EQ(folder_info.st_mode & 0777, 0700u);
    EXPECT_EQ(file_info.st_mode & 077, 0u) << "nobody else may read or change the installer";
}

TEST_F(Installers, CompoundFileBecomesAPackage) {
    const auto installer = prepare_installer(kCompound + "package", "ZUVA", "1.0.0-rc.1");
    ASSERT_TRUE(installer.ok()) << installer.error().message;
    EXPECT_EQ(installer->kind, InstallerFileKind::Msi);
    EXPECT_EQ(installer->path.filename(), "ZUVA-1.0.0-rc.1-installer.msi");
}

// Two calls with the same name and version get separate folders, so the second write does not
// overwrite the first.
TEST_F(Installers, EachCallGetsItsOwnFolder) {
    const auto a = prepare_installer("MZ a", "ZUVA", "0.3.0");
    const auto b = prepare_installer("MZ b", "ZUVA", "0.3.0");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a->folder, b->folder);
    EXPECT_EQ(read_file(a->path), "MZ a");
}

// Setup.EXE comes before setup.exe in the archive yet is not chosen, so the expected path makes
// the extension match case-sensitive. sub/inner.exe is not chosen because it lies below the top
// level, but it is still unpacked.
TEST_F(Installers, ZipInstallerIsTheFirstExeOrMsiAtTheTopLevel) {
    const std::string zip = make_zip({{"readme.txt", "read me"},
                                      {"sub/", ""},
                                      {"sub/inner.exe", "MZ inner"},
                                      {"Setup.EXE", "MZ upper"},
                                      {"setup.exe", "MZ setup"}});
    const auto installer = prepare_installer(zip, "ZUVA", "0.3.0");
    ASSERT_TRUE(installer.ok()) << installer.error().message;
    EXPECT_EQ(installer->kind, InstallerFileKind::Nsis);
    EXPECT_EQ(installer->path, installer->folder / "setup.exe");
    EXPECT_EQ(read_file(installer->path), "MZ setup");
    EXPECT_EQ(read_file(installer->folder / "sub" / "inner.exe"), "MZ inner");
}

// Taken from an archive, the installer keeps its entry name rather than the "-installer" name, and
// its kind follows its own first bytes.
TEST_F(Installers, ZipPackageIsStartedAsAPackage) {
    const auto installer = prepare_installer(make_zip({{"zuva.msi", kCompound}}), "ZUVA", "0.3.0");
    ASSERT_TRUE(installer.ok()) << installer.error().message;
    EXPECT_EQ(installer->kind, InstallerFileKind::Msi);
    EXPECT_EQ(installer->path.filename(), "zuva.msi");
}

// An archive whose two entries carry the same name, which the ZIP tools refuse to write: made with
// two names of one length, then the second renamed in its local header and in the central directory
// (no checksum covers a name).
std::string zip_with_repeated_name() {
    // The two names have the same length, 9 bytes, so swapping one for the other changes no offset
    // or length field in the archive. The loop replaces every copy, both in the local header and
    // in the central directory.
    std::string zip = make_zip({{"setup.exe", "MZ first"}, {"setvp.exe", "MZ second"}});
    for (auto at = zip.find("setvp.exe"); at != std::string::npos; at = zip.find("setvp.exe", at))
        zip.replace(at, 9, "setup.exe");
    return zip;
}

// Every refusal must leave the temporary folder empty, the private folder included. "./a.exe"
// names the same file as "a.exe", and the empty archive is "PK\x05\x06" plus 18 zero bytes, 22 in
// all.
TEST_F(Installers, RefusedDownloadsLeaveNothingBehind) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"only a text file", make_zip({{"readme.txt", "hello"}})},
        {"installer only in a sub-folder", make_zip({{"sub/setup.exe", "MZ"}})},
        {"a folder named like an installer", make_zip({{"setup.exe/", ""}, {"setup.exe/x", "y"}})},
        {"empty archive", "PK\x05\x06"s + std::string(18, '\0')},
        {"broken archive", "PK\x03\x04 this is no archive"s},
        {"same name twice", make_zip({{"a.exe", "1"}, {"./a.exe", "2"}})},
        {"one name repeated", zip_with_repeated_name()},
        {"unknown kind", "#!/bin/sh\necho"},
        {"too short", "M"},
    };
    for (const auto& [label, bytes] : cases) {
        const auto installer = prepare_installer(bytes, "ZUVA", "0.3.0");
        EXPECT_FALSE(installer.ok()) << label;
        EXPECT_TRUE(list_folder(tmp_.path()).empty()) << label;
    }
}

class ClimbingEntries : public ::testing::TestWithParam<std::string> {};

// The good setup.exe comes first, so the refusal must come from the climbing entry rather than
// from a missing installer; the entry name must also fail is_contained_entry_name on its own.
TEST_P(ClimbingEntries, RefuseTheArchiveAndWriteNothingOutside) {
    TempFolder tmp;
    ScopedTmpdir tmpdir(tmp.path());
    const std::string zip = make_zip({{"setup.exe", "MZ good"}, {GetParam(), "MZ evil"}});
    const auto installer = prepare_installer(zip, "ZUVA", "0.3.0");
    EXPECT_FALSE(installer.ok());
    // Neither the private folder nor anything that climbed out of it is left in TMPDIR.
    EXPECT_TRUE(list_folder(tmp.path()).empty());
    EXPECT_FALSE(is_contained_entry_name(GetParam()));
}

// Both kinds of separator and mixes of them count, as do absolute paths and names with a drive
// letter, with or without a separator after the colon.
INSTANTIATE_TEST_SUITE_P(Table, ClimbingEntries,
                         ::testing::Values("../evil.exe", "a/../../evil.exe", "a/b/../../../evil.exe", "..",
                                           "/tmp/evil.exe", "/evil.exe", "C:evil.exe", "C:/evil.exe",
                                           "c:\\evil.exe", "..\\evil.exe", "a\\..\\..\\evil.exe",
                                           "a/..\\..\\evil.exe"),
                         ::zuva::test::PrintedCaseName{});

// The second argument to make_zip names the entry stored as a symbolic link, here pointing at a
// system file; extract_zip must refuse the archive and write nothing.
TEST(ZipEntries, SymbolicLinksAreRefused) {
    TempFolder tmp;
    const std::string zip = make_zip({{"setup.exe", "/etc/passwd"}}, {"setup.exe"});
    EXPECT_FALSE(extract_zip(zip, tmp.path()).ok());
    EXPECT_TRUE(list_folder(tmp.path()).empty());
}

// Dots only matter as a whole ".." component, so "..a" and "a..b/c" pass. A colon after two
// letters passes where a single drive letter and colon is refused; "a//b", "./" and a trailing
// slash also pass. The empty name is refused.
TEST(ZipEntries, ContainedNamesAreAccepted) {
    for (const char* name :
         {"setup.exe", "a/b/c.txt", "./setup.exe", "a//b", "..a", "a..b/c", "ab:c", "dir/"}) {
        EXPECT_TRUE(is_contained_entry_name(name)) << name;
    }
    EXPECT_FALSE(is_contained_entry_name(""));
}

}  // namespace
}  // namespace zuva::updater
