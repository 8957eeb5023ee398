// The background update check and the update task against the stand-in over HTTPS, with key pairs
// and signatures made by the minisign tool at test time.

#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "context/hosts.hpp"
#include "lib/tray/tray_actions.hpp"
#include "lib/tray/tray_menu.hpp"
#include "lib/tray/tray_state.hpp"
#include "lib/update/pending_update.hpp"
#include "lib/update/update_check.hpp"
#include "lib/update/update_task.hpp"
#include "platform/core/builder.hpp"
#include "platform/updater/update_target.hpp"
#include "scenario/harness.hpp"
#include "support/standin.hpp"
#include "support/test_key.hpp"
#include "support/unwritable_folder.hpp"

namespace zuva::testing {
namespace {

using namespace std::chrono_literals;

using test::read_file;
using test::TestKey;

class UpdateFlow : public ::testing::Test {
  protected:
    // GoogleTest reports every test of a suite whose SetUpTestSuite failed as skipped: the reason is
    // kept instead, and each test fails with it.
    static void SetUpTestSuite() {
        try {
            standin_ = new test::Standin(test::StandinOptions{ZUVA_STANDIN_CERT_DIR, {}, {}, 0});
            key_ = new TestKey;
            other_key_ = new TestKey;
        } catch (const std::exception& error) {
            start_error_ = error.what();
        }
    }
    static void TearDownTestSuite() {
        delete standin_;
        delete key_;
        delete other_key_;
        standin_ = nullptr;
        key_ = other_key_ = nullptr;
        start_error_.clear();
    }
    void SetUp() override {
        if (!start_error_.empty())
            GTEST_FAIL() << "the suite's stand-in or keys are missing: " << start_error_;
        standin_->reset();
    }

    // The application, its updater pointed at the stand-in and at the test's key. The file that an
    // update replaces is a copy of the suite's recorder program in a folder of its own ("the old
    // program"), never the test program itself.
    std::unique_ptr<AppFixture> make_app() {
        auto app = std::make_unique<AppFixture>([](platform::EmbeddedContext& context) {
            auto& settings = context.configuration.extension_settings.updater.value();
            settings.endpoints = {standin_->url("/desktop/latest.json")};
            settings.pubkey = key_->pubkey_base64();
        });
        const auto folder = app->home.root() / "app";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "zuva-desktop", std::ios::binary) << old_program();
        std::filesystem::permissions(folder / "zuva-desktop", std::filesystem::perms(0755));
        app->backend.program_file_override = folder / "zuva-desktop";
        app->create_tray();
        return app;
    }
    static std::string old_program() { return read_file(ZUVA_RECORDER_PROGRAM); }
    // The manifest key of the build's own target ("linux-x86_64" on x86-64).
    static std::string own_key() { return updater::platform_keys(updater::kBuildTarget).front(); }
    // A release with a Windows installer beside this build's entry, as a manifest for both lists it.
    static std::string manifest(const std::string& version, const std::string& url,
                                const std::string& signature) {
        return nlohmann::json{
            {"version", version},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms",
             {{"windows-x86_64", {{"url", standin_->url("/downloads/zuva.exe")}, {"signature", signature}}},
              {own_key(), {{"url", url}, {"signature", signature}}}}}}
            .dump();
    }
    // The old program is in place, byte for byte, and nothing else is beside it.
    static void expect_old_program(AppFixture& f) {
        const auto folder = f.home.root() / "app";
        EXPECT_EQ(read_file(folder / "zuva-desktop"), old_program());
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"zuva-desktop"});
    }
    static std::string menu_of(AppFixture& f) {
        return headless::describe_menu(f.backend.tray("zuva-tray")->spec.menu);
    }

    static test::Standin* standin_;
    static TestKey* key_;
    static TestKey* other_key_;
    static std::string start_error_;
};
std::string UpdateFlow::start_error_;
test::Standin* UpdateFlow::standin_ = nullptr;
TestKey* UpdateFlow::key_ = nullptr;
TestKey* UpdateFlow::other_key_ = nullptr;

// The background check (the fixture clears PENDING_UPDATE_VERSION before and after each test).
TEST_F(UpdateFlow, CheckRecordsANewVersionOnceAndKeepsIt) {
    auto f = make_app();
    standin_->set_manifest(manifest("vv0.3.0", "https://example.invalid/x.exe", "c2ln"));
    update_check_loop(*f->app, {0s, 2});  // the first cycle runs at once; the same release twice
    f->on_main([] {});
    EXPECT_EQ(pending_update_version(), "0.3.0");
    EXPECT_EQ(lines_with(f->effects(), "tray.menu").size(), 1u);  // refreshed once
    EXPECT_NE(menu_of(*f).find("plain:update:Update available (v0.3.0) \u2014 click to install:on"),
              std::string::npos);
    // A later failure or an answer of no update leaves the recorded version.
    standin_->clear_manifest();
    update_check_loop(*f->app, {0s, 1});
    standin_->set_manifest("not json");
    update_check_loop(*f->app, {0s, 1});
    EXPECT_EQ(pending_update_version(), "0.3.0");
    // A different version replaces it and refreshes again.
    standin_->set_manifest(manifest("0.3.0-beta.1", "https://example.invalid/x.exe", "c2ln"));
    update_check_loop(*f->app, {0s, 1});
    f->on_main([] {});
    EXPECT_EQ(pending_update_version(), "0.3.0-beta.1");
    EXPECT_EQ(lines_with(f->effects(), "tray.menu").size(), 2u);
}

TEST_F(UpdateFlow, NoUpdateRecordsNothing) {
    auto f = make_app();
    // The recorded version lives for the whole process: another test may have set it before.
    const auto recorded = pending_update_version();
    for (const char* version : {"", "0.2.1", "0.2.0", "v0.1.9"}) {
        if (*version == 0)
            standin_->clear_manifest();  // 204
        else
            standin_->set_manifest(manifest(version, "https://example.invalid/x.exe", "c2ln"));
        update_check_loop(*f->app, {0s, 1});
    }
    f->on_main([] {});
    EXPECT_EQ(pending_update_version(), recorded);
    EXPECT_TRUE(lines_with(f->effects(), "tray.menu").empty());
}

TEST_F(UpdateFlow, TaskWithoutAnUpdateSaysItCouldNotFetch) {
    auto f = make_app();
    f->backend.choose_menu_entry("update");
    f->backend.choose_menu_entry("update");  // two choices, two tasks
    ASSERT_TRUE(f->backend.wait_for(
        [](const std::vector<std::string>& lines) { return lines_with(lines, "notify ").size() == 2; }));
    for (const auto& note : f->backend.notifications()) {
        EXPECT_EQ(note.title, "ZUVA");
        EXPECT_EQ(note.body, "Couldn't fetch the update. Please try again later.");
    }
}

// Every refusal shows the failure notifications and opens the maker's site; the old program stays
// as it was, nothing is left beside it, and the program lives on with its tray.
TEST_F(UpdateFlow, TaskFailsOverToTheDownloadPage) {
    auto f = make_app();
    const std::string program = old_program() + "\nZUVA 0.3.0\n";
    const std::uint16_t other_machine =
        updater::kBuildTarget.architecture == "x86_64" ? EM_AARCH64 : EM_X86_64;
    Elf64_Ehdr header{};
    std::memcpy(&header, program.data(), sizeof header);
    header.e_machine = other_machine;
    const std::string other_elf =
        std::string(reinterpret_cast<const char*>(&header), sizeof header) + program.substr(sizeof header);
    struct Case {
        const char* name;
        std::string served;  // empty: 404
        std::string signed_bytes;
        bool other_key = false;
        bool unwritable = false;
    };
    const Case cases[] = {
        {"a Windows installer under this build's key", "MZ this is an installer", "MZ this is an installer"},
        {"a script", "#!/bin/sh\ntouch /tmp/zuva-pwned\n", "#!/bin/sh\ntouch /tmp/zuva-pwned\n"},
        {"an ELF file of another machine", other_elf, other_elf},
        {"a folder that is not writable", program, program, false, true},
        {"a signature that does not match", program, program + "!"},
        {"a signature by another key", program, program, true},
        {"a missing download", "", program},
        {"plain text", "plain text", "plain text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string url = standin_->url("/downloads/missing");
        if (!c.served.empty()) {
            standin_->put_file("/downloads/zuva-desktop", c.served);
            url = standin_->url("/downloads/zuva-desktop");
        }
        standin_->set_manifest(
            manifest("0.3.0", url, (c.other_key ? other_key_ : key_)->sign(c.signed_bytes)));
        const auto notes_before = f->backend.notifications().size();
        const auto opened_before = f->backend.opened_urls().size();
        {
            std::optional<test::UnwritableFolder> locked;
            if (c.unwritable)
                locked.emplace(f->home.root() / "app");
            run_update(*f->app);
        }
        auto notes = f->backend.notifications();
        ASSERT_EQ(notes.size(), notes_before + 2);
        EXPECT_EQ(notes[notes_before].title, "ZUVA \u2014 updating");
        EXPECT_EQ(notes[notes_before].body, "Downloading v0.3.0\u2026");
        EXPECT_EQ(notes[notes_before + 1].title, "ZUVA \u2014 update failed");
        EXPECT_EQ(notes[notes_before + 1].body, "Couldn't install the update. Opening the download page.");
        auto opened = f->backend.opened_urls();
        ASSERT_EQ(opened.size(), opened_before + 1);
        EXPECT_EQ(opened.back(), std::string(context::kMakerOrigin) + "/");
        expect_old_program(*f);
    }
    EXPECT_TRUE(f->backend.shell_executions().empty());
    EXPECT_FALSE(has_line(f->effects(), "start-program"));
    EXPECT_FALSE(has_line(f->effects(), "tray.remove-all"));
    EXPECT_FALSE(f->backend.tray("zuva-tray")->removed);
}

// The manifest lists a Windows installer and this build's program: the program is installed in
// place of the old one, started with the old arguments, and the old process ends with 0.
TEST_F(UpdateFlow, AVerifiedProgramReplacesTheOldOneAndStarts) {
    auto f = make_app();
    const std::vector<std::string> arguments = {"zuva-desktop", "--minimized", "x\" /qn INSTALLDIR=/evil",
                                                "two words"};
    f->backend.arguments = arguments;
    const auto record = f->home.root() / "record.json";
    ::setenv("ZUVA_RECORDER_OUT", record.c_str(), 1);
    const std::string program = old_program() + "\nZUVA 0.3.0\n";
    standin_->put_file("/downloads/zuva.exe", "MZ the Windows installer");
    standin_->put_file("/downloads/zuva-desktop", program);
    standin_->set_manifest(manifest("0.3.0", standin_->url("/downloads/zuva-desktop"), key_->sign(program)));
    f->backend.choose_menu_entry("update");
    const bool ended = f->backend.wait_for(
        [](const std::vector<std::string>& lines) { return has_line(lines, "exit code="); }, 20s);
    ::unsetenv("ZUVA_RECORDER_OUT");
    ASSERT_TRUE(ended) << "the process did not end; effects:\n" << ::testing::PrintToString(f->effects());
    EXPECT_EQ(f->loop_exit_code(), 0);

    const auto installed = f->home.root() / "app" / "zuva-desktop";
    EXPECT_EQ(read_file(installed), program);
    EXPECT_EQ(::access(installed.c_str(), X_OK), 0);
    EXPECT_EQ(standin_->requests().back().path, "/downloads/zuva-desktop")
        << "the Windows installer is not fetched";
    const auto effects = f->effects();
    const auto start = std::find_if(effects.begin(), effects.end(), [](const std::string& line) {
        return line.starts_with("start-program");
    });
    ASSERT_NE(start, effects.end());
    EXPECT_EQ(*start, "start-program file=" + installed.string() +
                          " argv=zuva-desktop|--minimized|x\" /qn INSTALLDIR=/evil|two words");
    EXPECT_NE(std::find(start, effects.end(), "tray.remove-all"), effects.end())
        << "the exit clean-up runs after the start";
    EXPECT_TRUE(f->backend.shell_executions().empty());

    // The new program really ran, with the arguments as they were and the same working folder.
    ASSERT_TRUE(f->backend.wait_for(
        [&](const std::vector<std::string>&) { return std::filesystem::exists(record); }));
    const auto ran = nlohmann::json::parse(read_file(record));
    EXPECT_EQ(ran.at("argv").get<std::vector<std::string>>(), arguments);
    EXPECT_EQ(ran.at("cwd").get<std::string>(), std::filesystem::current_path().string());
}

// A program file that passes every check but cannot be started (its program headers are cut off):
// the failure path runs from the old process, which keeps its tray, and the old program is back.
TEST_F(UpdateFlow, AProgramThatCannotStartTakesTheFailurePath) {
    auto f = make_app();
    const std::string program = old_program().substr(0, sizeof(Elf64_Ehdr)) + std::string(16, '\xEE');
    standin_->put_file("/downloads/zuva-desktop", program);
    standin_->set_manifest(manifest("0.3.0", standin_->url("/downloads/zuva-desktop"), key_->sign(program)));
    run_update(*f->app);
    const auto notes = f->backend.notifications();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].title, "ZUVA \u2014 update failed");
    EXPECT_EQ(f->backend.opened_urls(), std::vector<std::string>{std::string(context::kMakerOrigin) + "/"});
    EXPECT_TRUE(has_line(f->effects(), "start-program"));
    EXPECT_FALSE(f->backend.exit_code());
    EXPECT_FALSE(f->backend.tray("zuva-tray")->removed);
    EXPECT_FALSE(has_line(f->effects(), "tray.remove-all"));
    expect_old_program(*f);
}

TEST_F(UpdateFlow, TwoStalledDownloadsLeaveAPageCallAnswered) {
    auto f = make_app();
    f->open_main_window(false);
    // The download sends a little and then nothing, staying inside the stall guard's window.
    test::StandinRoute stalled;
    stalled.body = std::string(4096, 'x');
    stalled.stall_after = 16;
    stalled.stall_seconds = 600;
    standin_->set_route("/downloads/slow.exe", stalled);
    standin_->set_manifest(manifest("0.3.0", standin_->url("/downloads/slow.exe"), key_->sign("x")));
    f->backend.choose_menu_entry("update");
    f->backend.choose_menu_entry("update");
    auto downloading = [](const std::vector<std::string>& lines) {
        return lines_with(lines, "notify app=app.korvane.desktop title=ZUVA \u2014 updating").size() == 2;
    };
    ASSERT_TRUE(f->backend.wait_for(downloading, 20s));
    // Both tasks are inside their downloads: a page's call on the run time still answers.
    auto answer = f->backend.page_call("main", true, "", "plugin:event|emit", R"({"event":"x"})");
    EXPECT_TRUE(answer.ok()) << answer.error().message;
    // The stalls end at the reset; both tasks then fail over as usual (notice, download page)
    // before the fixture goes.
    standin_->reset();
    ASSERT_TRUE(f->backend.wait_for(
        [](const std::vector<std::string>& lines) {
            return lines_with(lines, "notify app=app.korvane.desktop title=ZUVA \u2014 update failed")
                           .size() == 2 &&
                   lines_with(lines, "open-external url=").size() == 2;
        },
        60s));
}

}  // namespace
}  // namespace zuva::testing
