// The background update check and the update task against the stand-in over HTTPS, with key pairs
// and signatures made by the minisign tool at test time.

#include <cstdlib>
#include <fstream>

#include "context/hosts.hpp"
#include "lib/tray/tray_actions.hpp"
#include "lib/tray/tray_menu.hpp"
#include "lib/tray/tray_state.hpp"
#include "lib/update/update_check.hpp"
#include "lib/update/update_task.hpp"
#include "scenario/harness.hpp"
#include "support/standin.hpp"

namespace zuva::testing {
namespace {

using namespace std::chrono_literals;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        auto n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                 (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
        for (int s : {18, 12, 6, 0}) out.push_back(kAlphabet[(n >> s) & 63]);
    }
    if (i < bytes.size()) {
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// A minisign key pair of the test's own, in a private folder.
class TestKey {
  public:
    TestKey() {
        char pattern[] = "/tmp/zuva-key-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        run("minisign -G -W -p " + (folder_ / "key.pub").string() + " -s " + (folder_ / "key.sec").string());
    }
    ~TestKey() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string pubkey_base64() const { return base64(read_file(folder_ / "key.pub")); }
    // Base64 of the signature file of `bytes`, as a manifest carries it.
    std::string sign(const std::string& bytes) const {
        const auto file = folder_ / "payload";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        run("minisign -S -s " + (folder_ / "key.sec").string() + " -m " + file.string() +
            " -t 'zuva test' 2>/dev/null");
        return base64(read_file(file.string() + ".minisig"));
    }

  private:
    static void run(const std::string& command) {
        if (std::system((command + " >/dev/null").c_str()) != 0)
            throw std::runtime_error("failed: " + command);
    }
    std::filesystem::path folder_;
};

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

    // The application, its updater pointed at the stand-in and at the test's key.
    std::unique_ptr<AppFixture> make_app() {
        auto app = std::make_unique<AppFixture>([](platform::EmbeddedContext& context) {
            auto& settings = context.configuration.extension_settings.at("updater");
            settings["endpoints"] = nlohmann::json::array({standin_->url("/desktop/latest.json")});
            settings["pubkey"] = key_->pubkey_base64();
        });
        app->create_tray();
        return app;
    }
    static std::string manifest(const std::string& version, const std::string& url,
                                const std::string& signature) {
        return nlohmann::json{{"version", version},
                              {"pub_date", "2026-12-01T10:00:00Z"},
                              {"platforms", {{"windows-x86_64", {{"url", url}, {"signature", signature}}}}}}
            .dump();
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
    for (const char* version : {"", "0.2.1", "0.2.0", "v0.1.9"}) {
        if (*version == 0)
            standin_->clear_manifest();  // 204
        else
            standin_->set_manifest(manifest(version, "https://example.invalid/x.exe", "c2ln"));
        update_check_loop(*f->app, {0s, 1});
    }
    f->on_main([] {});
    EXPECT_FALSE(pending_update_version());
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

TEST_F(UpdateFlow, TaskFailsOverToTheDownloadPage) {
    auto f = make_app();
    const std::string installer = "MZ this is an installer";
    standin_->put_file("/downloads/zuva.exe", installer);
    struct Case {
        const char* name;
        std::string url;
        std::string signature;
    };
    const Case cases[] = {
        {"missing download", standin_->url("/downloads/missing.exe"), key_->sign(installer)},
        {"another key", standin_->url("/downloads/zuva.exe"), other_key_->sign(installer)},
        {"changed byte", standin_->url("/downloads/zuva.exe"), key_->sign(installer + "!")},
        {"not an installer", standin_->url("/downloads/zuva.exe"), key_->sign(installer)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "not an installer") {
            standin_->put_file("/downloads/zuva.exe", "plain text");
            standin_->set_manifest(manifest("0.3.0", c.url, key_->sign("plain text")));
        } else {
            standin_->set_manifest(manifest("0.3.0", c.url, c.signature));
        }
        const auto notes_before = f->backend.notifications().size();
        const auto opened_before = f->backend.opened_urls().size();
        run_update(*f->app);
        auto notes = f->backend.notifications();
        ASSERT_EQ(notes.size(), notes_before + 2);
        EXPECT_EQ(notes[notes_before].title, "ZUVA \u2014 updating");
        EXPECT_EQ(notes[notes_before].body, "Downloading v0.3.0\u2026");
        EXPECT_EQ(notes[notes_before + 1].title, "ZUVA \u2014 update failed");
        EXPECT_EQ(notes[notes_before + 1].body, "Couldn't install the update. Opening the download page.");
        auto opened = f->backend.opened_urls();
        ASSERT_EQ(opened.size(), opened_before + 1);
        EXPECT_EQ(opened.back(), std::string(context::kMakerOrigin) + "/");
        EXPECT_TRUE(f->backend.shell_executions().empty());
    }
}

TEST_F(UpdateFlow, AVerifiedInstallerIsStartedAndTheProcessEnds) {
    auto f = make_app();
    const std::string installer = "MZ the real installer";
    standin_->put_file("/downloads/zuva.exe", installer);
    standin_->set_manifest(manifest("0.3.0", standin_->url("/downloads/zuva.exe"), key_->sign(installer)));
    f->backend.choose_menu_entry("update");
    EXPECT_EQ(f->loop_exit_code(), 0);
    auto runs = f->backend.shell_executions();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].first.ends_with("/ZUVA-0.3.0-installer.exe")) << runs[0].first;
    EXPECT_EQ(runs[0].second, "/P /R /UPDATE /ARGS");
    EXPECT_EQ(read_file(runs[0].first), installer);
    EXPECT_TRUE(has_line(f->effects(), "tray.remove-all"));  // the exit clean-up ran first
}

}  // namespace
}  // namespace zuva::testing
