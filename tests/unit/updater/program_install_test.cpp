// A Linux update against the stand-in over HTTPS: the new program is streamed into a file beside
// the old one, verified, checked and renamed over it, then started. Signatures by the minisign tool.
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "platform/updater/updater.hpp"
#include "support/standin.hpp"
#include "support/unwritable_folder.hpp"
#include "test_support.hpp"

namespace zuva::updater {
namespace {

using namespace std::string_literals;
using updater::testing::elf_head;
using updater::testing::list_folder;
using updater::testing::MinisignKey;
using updater::testing::read_file;
using updater::testing::RecordingHost;
using updater::testing::TempFolder;
using updater::testing::write_file;

// An argument holding a quote and installer-style switches, one with a blank and an empty one:
// each must reach the started program as exactly one argv entry.
const std::vector<std::string> kArguments = {"--minimized", "x\" /qn INSTALLDIR=/evil", "two words", ""};

// Keys and the HTTPS server are made once for the suite; each test gets its own folder holding the
// old program.
class ProgramInstall : public ::testing::Test {
  protected:
    // test::Standin serves files over HTTPS, and config() points the updater at its CA file.
    static void SetUpTestSuite() {
        keys_ = std::make_unique<TempFolder>();
        key_ = std::make_unique<MinisignKey>(keys_->path() / "key");
        other_key_ = std::make_unique<MinisignKey>(keys_->path() / "other");
        standin_ = std::make_unique<test::Standin>();
    }
    // Resets in the reverse order of creation.
    static void TearDownTestSuite() {
        standin_.reset();
        other_key_.reset();
        key_.reset();
        keys_.reset();
    }
    void SetUp() override {
        // SetUp is also called again inside the loops below, so each pass first resets the server
        // and rewrites the old program.
        standin_->reset();
        // The old program: the suite's recorder program, in a folder of its own with mode 0751.
        write_file(program_, old_bytes_);
        // The mode 0751 is checked later to show that the new file takes over the old program's
        // mode.
        ASSERT_EQ(::chmod(program_.c_str(), 0751), 0);
    }

    // The release offered is 0.3.0, above the current 0.2.1; the target is the build's own
    // architecture, so the served recorder program, built for this machine, matches it and the
    // other-machine ELF does not.
    UpdaterConfig config() const {
        UpdaterConfig c;
        c.pubkey = key_->public_key_base64();
        c.current_version = semver::parse_version("0.2.1").value();
        c.app_name = "ZUVA";
        c.ca_file = standin_->ca_file();
        c.target = {TargetSystem::Linux, kBuildTarget.architecture};
        c.program_file = program_;
        c.argv0 = "zuva-desktop";
        c.program_args = kArguments;
        return c;
    }
    static std::string put(const std::string& path, const std::string& bytes) {
        standin_->put_file(path, bytes);
        // The returned URL, on host korvane.localhost, is what the release carries.
        return standin_->url(path, "korvane.localhost");
    }
    static UpdateInfo release(const std::string& url, const std::string& signature) {
        // Version 0.3.0 with the given URL and signature; the two remaining fields stay empty.
        return UpdateInfo{"0.3.0", url, signature, std::nullopt, std::nullopt};
    }
    // The old program is in place as it was, and nothing else is beside it.
    void expect_old_program_untouched() const {
        EXPECT_EQ(read_file(program_), old_bytes_);
        // Only zuva-desktop may be listed, so no partial or temporary file may remain.
        EXPECT_EQ(list_folder(folder_.path()), std::vector<std::string>{"zuva-desktop"});
    }

    static inline std::unique_ptr<TempFolder> keys_;
    static inline std::unique_ptr<MinisignKey> key_;
    static inline std::unique_ptr<MinisignKey> other_key_;
    static inline std::unique_ptr<test::Standin> standin_;

    // Members are built in declaration order: folder_ must come before program_, which uses its
    // path, and old_bytes_ before new_bytes_.
    TempFolder folder_;
    const std::filesystem::path program_ = folder_.path() / "zuva-desktop";
    // The recorder program's bytes, read at construction, are a real executable for this machine.
    const std::string old_bytes_ = read_file(ZUVA_RECORDER_PROGRAM);
    // The new program: the same machine code with a trailer, so that it runs and differs.
    const std::string new_bytes_ = old_bytes_ + "\nZUVA 0.3.0\n";
};

TEST_F(ProgramInstall, ReplacesTheProgramAndStartsItWithTheOldArguments) {
    for (const auto mode : {MinisignKey::Mode::Prehashed, MinisignKey::Mode::Legacy}) {
        SCOPED_TRACE(mode == MinisignKey::Mode::Legacy ? "legacy" : "prehashed");
        // SetUp already ran for the first pass; calling it again gives the second pass the old
        // program back.
        SetUp();
        const std::string url = put("/downloads/zuva-desktop", new_bytes_);
        // received adds up the byte counts passed to the progress callback, and finished counts
        // calls of the second callback.
        std::uint64_t received = 0;
        int finished = 0;
        RecordingHost host;
        const Status installed = Updater(config()).download_and_install(
            release(url, key_->sign(new_bytes_, mode)),
            [&](std::size_t n, std::optional<std::uint64_t>) { received += n; }, [&] { ++finished; }, host);
        ASSERT_TRUE(installed.ok()) << installed.error().message;
        // The host is asked to release the instance before the start and to run the exit steps
        // after it, in that order.
        EXPECT_EQ(host.calls, (std::vector<std::string>{"release_instance", "start_program", "before_exit"}));
        EXPECT_EQ(host.file, program_.string());
        std::vector<std::string> argv = {"zuva-desktop"};
        argv.insert(argv.end(), kArguments.begin(), kArguments.end());
        EXPECT_EQ(host.argv, argv) << "every argument stays one argument";
        EXPECT_EQ(read_file(program_), new_bytes_);
        struct stat info {};
        ASSERT_EQ(::stat(program_.c_str(), &info), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits.
        EXPECT_EQ(info.st_mode & 07777, 0751u) << "the old program's mode";
        // The temporary file beside the program has been renamed over it, so only the program
        // remains.
        EXPECT_EQ(list_folder(folder_.path()), std::vector<std::string>{"zuva-desktop"});
        // The progress counts add up to the full download, and the finish callback runs once.
        EXPECT_EQ(received, new_bytes_.size());
        EXPECT_EQ(finished, 1);
        // The last request asked for a raw byte stream.
        EXPECT_EQ(standin_->requests().back().headers.at("accept"), "application/octet-stream");
    }
}

TEST_F(ProgramInstall, RefusalsLeaveTheOldProgramAsItWas) {
    // Whichever of x86_64 and aarch64 the build is not, so this ELF is well formed but for another
    // machine.
    const std::uint16_t other_machine = kBuildTarget.architecture == "x86_64" ? EM_AARCH64 : EM_X86_64;
    // A 64-bit little-endian ELF header followed by 4096 filler bytes.
    const std::string other_elf =
        elf_head(ELFCLASS64, ELFDATA2LSB, ET_DYN, other_machine) + std::string(4096, 'x');
    const std::string elf32 = elf_head(ELFCLASS32, ELFDATA2LSB, ET_EXEC, EM_X86_64) + std::string(4096, 'x');
    // Empty signed_bytes means the served bytes are what gets signed; cap defaults to
    // kMaxDownloadBytes, which the message check below uses to tell the cap cases apart.
    struct Case {
        const char* label;
        std::string served;  // empty: the download answers 404
        std::string signed_bytes;
        bool other_key = false;
        bool unwritable = false;
        std::uint64_t cap = kMaxDownloadBytes;
        bool chunked = false;
    };
    // The first five cases serve something other than the new program but are correctly signed by
    // key_, so they must be refused on the file's kind, not on the signature.
    const Case cases[] = {
        {"a Windows installer", "MZ\x90\x00 setup"s + std::string(4096, 'w'), ""},
        {"a compound file", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 package"s, ""},
        {"a script", "#!/bin/sh\ntouch /tmp/zuva-pwned\n", ""},
        {"an ELF file of another machine", other_elf, ""},
        {"a 32-bit ELF file", elf32, ""},
        {"a signature over other bytes", new_bytes_, new_bytes_ + "!"},
        {"a signature by another key", new_bytes_, "", true},
        {"a folder that is not writable", new_bytes_, "", false, true},
        {"a missing download", "", new_bytes_},
        {"a download over the cap", new_bytes_, "", false, false, 4096},
        {"a download over the cap without a length", new_bytes_, "", false, false, 4096, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        // This path is never put, so the download answers 404 unless a case below sets another
        // URL.
        std::string url = standin_->url("/downloads/missing", "korvane.localhost");
        if (c.chunked) {
            test::StandinRoute route;
            route.body = c.served;
            route.chunked = true;
            // Chunks of 1024 bytes and no length up front, so the 4096-byte cap can only be
            // noticed while the body streams.
            route.chunk_size = 1024;
            standin_->set_route("/downloads/chunked", route);
            url = standin_->url("/downloads/chunked", "korvane.localhost");
        } else if (!c.served.empty()) {
            url = put("/downloads/zuva-desktop", c.served);
        }
        // The missing-download case still signs new_bytes_, so its failure comes from the 404
        // alone.
        const std::string& to_sign = c.signed_bytes.empty() ? c.served : c.signed_bytes;
        const std::string signature =
            (c.other_key ? *other_key_ : *key_).sign(to_sign, MinisignKey::Mode::Prehashed);
        UpdaterConfig settings = config();
        settings.max_download_bytes = c.cap;
        RecordingHost host;
        Status installed;
        {
            // The inner block ends the folder's locked state before the checks below read and list
            // the folder.
            std::optional<test::UnwritableFolder> locked;
            if (c.unwritable)
                locked.emplace(folder_.path());
            // No progress or finish callbacks are passed here.
            installed =
                Updater(settings).download_and_install(release(url, signature), nullptr, nullptr, host);
        }
        EXPECT_FALSE(installed.ok());
        // A refusal must come before the host is asked to do anything.
        EXPECT_TRUE(host.calls.empty()) << "nothing is started and nothing is cleaned up";
        expect_old_program_untouched();
        // The cap cases must fail on the size itself, with the message naming the 4096-byte limit.
        if (c.cap != kMaxDownloadBytes && !installed.ok()) {
            EXPECT_NE(installed.error().message.find("larger than 4096 bytes"), std::string::npos)
                << installed.error().message;
        }
    }
}

TEST_F(ProgramInstall, AFailedStartPutsTheOldProgramBackAndTakesTheInstanceBack) {
    RecordingHost host;
    // The host's start_program reports this text as its failure.
    host.start_failure = "Exec format error";
    const Status installed =
        Updater(config()).download_and_install(release(put("/downloads/zuva-desktop", new_bytes_),
                                                       key_->sign(new_bytes_, MinisignKey::Mode::Prehashed)),
                                               nullptr, nullptr, host);
    ASSERT_FALSE(installed.ok());
    // The host's message comes back unchanged.
    EXPECT_EQ(installed.error().message, "Exec format error");
    // After the failed start the instance is reclaimed instead of the exit steps running.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"release_instance", "start_program", "reclaim_instance"}))
        << "no exit clean-up: the program lives on";
    expect_old_program_untouched();  // put back: what is installed is what runs
}

// The process is killed when the new file is whole but not yet renamed: the old program is still
// the one in place, and it runs.
TEST_F(ProgramInstall, ACrashBeforeTheRenameLeavesTheOldProgramRunnable) {
    const std::string url = put("/downloads/zuva-desktop", new_bytes_);
    const std::string signature = key_->sign(new_bytes_, MinisignKey::Mode::Prehashed);
    const UpdaterConfig settings = config();
    // fork confines the SIGKILL to the child; the parent then inspects the folder the child left
    // behind.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecordingHost host;
        // The hook runs once the new file is written in full and before the rename, so the kill
        // lands in that window.
        host.on_written = [](const std::filesystem::path&) { ::raise(SIGKILL); };
        (void)Updater(settings).download_and_install(release(url, signature), nullptr, nullptr, host);
        ::_exit(3);  // not reached when the hook was called
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit with code 3 would mean the hook never fired, and then the checks below would
    // prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the hook was not reached: " << status;

    EXPECT_EQ(read_file(program_), old_bytes_);
    const auto names = list_folder(folder_.path());
    // Two entries: the old program and the temporary file the kill left.
    ASSERT_EQ(names.size(), 2u) << "the program and the new file the crash left";
    EXPECT_TRUE(names[0].starts_with(".zuva-desktop.update-")) << names[0];
    const auto record = folder_.path() / "record.json";
    // Runs the old program through the shell with ZUVA_RECORDER_OUT set; the single quotes keep
    // each path one word even if it holds blanks.
    const std::string command = "ZUVA_RECORDER_OUT='" + record.string() + "' '" + program_.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the old program runs";
    // The record file shows that the recorder ran.
    EXPECT_TRUE(std::filesystem::exists(record));
}

TEST_F(ProgramInstall, TheDownloadIntoMemoryIsCappedToo) {
    UpdaterConfig settings = config();
    // 1001 bytes against a 1000-byte cap must fail.
    settings.max_download_bytes = 1000;
    const std::string url = put("/downloads/big", std::string(1001, 'b'));
    const auto downloaded = Updater(settings).download(url, nullptr, nullptr);
    ASSERT_FALSE(downloaded.ok());
    EXPECT_NE(downloaded.error().message.find("larger than 1000 bytes"), std::string::npos);
    // A body exactly at the cap passes, so the limit is inclusive.
    settings.max_download_bytes = 1001;
    EXPECT_TRUE(Updater(settings).download(url, nullptr, nullptr).ok());
}

}  // namespace
}  // namespace zuva::updater
