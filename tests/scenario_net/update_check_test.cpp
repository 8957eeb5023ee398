// The background update check's loop against the stand-in over HTTPS: its timing, and what it
// records across cycles. The loop's own wait is replaced by a recorder, so nothing here sleeps.

#include "lib/update/update_check.hpp"
#include "lib/update/pending_update.hpp"
#include "platform/core/builder.hpp"
#include "scenario/harness.hpp"
#include "support/process_values.hpp"
#include "support/standin.hpp"

namespace zuva::testing {
namespace {

using namespace std::chrono_literals;

class UpdateCheckLoop : public ::testing::Test {
  protected:
    // GoogleTest reports every test of a suite whose SetUpTestSuite failed as skipped: the reason is
    // kept instead, and each test fails with it.
    static void SetUpTestSuite() {
        try {
            standin_ = new test::Standin(test::StandinOptions{ZUVA_STANDIN_CERT_DIR, {}, {}, 0});
        } catch (const std::exception& error) {
            start_error_ = error.what();
        }
    }
    static void TearDownTestSuite() {
        delete standin_;
        standin_ = nullptr;
        start_error_.clear();
    }
    void SetUp() override {
        if (!standin_)
            GTEST_FAIL() << "the stand-in did not start: " << start_error_;
        standin_->reset();
        // The shipped key stays: a check verifies nothing, only the download is verified.
        f = std::make_unique<AppFixture>([](platform::EmbeddedContext& context) {
            context.configuration.extension_settings.updater.value().endpoints = {
                standin_->url("/desktop/latest.json")};
        });
        f->create_tray();
    }

    // A manifest without "platforms": its top-level download serves every platform.
    static std::string manifest(const std::string& version) {
        return nlohmann::json{
            {"version", version}, {"url", "https://example.invalid/zuva"}, {"signature", "c2ln"}}
            .dump();
    }
    static std::size_t manifest_requests() {
        std::size_t count = 0;
        for (const auto& request : standin_->requests()) count += request.path == "/desktop/latest.json";
        return count;
    }
    std::size_t refreshes() const {
        f->on_main([] {});  // let the posted closures run
        return lines_with(f->effects(), "tray.menu").size();
    }
    std::string menu() const { return headless::describe_menu(f->backend.tray("zuva-tray")->spec.menu); }

    static test::Standin* standin_;
    static std::string start_error_;
    std::unique_ptr<AppFixture> f;
};
test::Standin* UpdateCheckLoop::standin_ = nullptr;
std::string UpdateCheckLoop::start_error_;

TEST_F(UpdateCheckLoop, FirstCheckAtOnceThenEverySixHours) {
    std::vector<std::pair<std::chrono::seconds, std::size_t>> waits;  // interval, checks made so far
    UpdateCheckOptions options;  // the program's own settings, bounded to two cycles
    options.cycles = 2;
    options.sleep = [&](std::chrono::seconds interval) { waits.emplace_back(interval, manifest_requests()); };
    update_check_loop(*f->app, options);
    using Wait = std::pair<std::chrono::seconds, std::size_t>;
    EXPECT_EQ(waits, (std::vector<Wait>{{21600s, 1}, {21600s, 2}}));
}

TEST_F(UpdateCheckLoop, ANewerReleaseThenNoContentKeepsTheRecordedVersion) {
    standin_->set_manifest(manifest("0.3.0"));
    UpdateCheckOptions options{0s, 3};
    options.sleep = [](std::chrono::seconds) { standin_->clear_manifest(); };  // 204 from now on
    update_check_loop(*f->app, options);
    EXPECT_EQ(manifest_requests(), 3u);
    EXPECT_EQ(pending_update_version(), "0.3.0");
    EXPECT_EQ(refreshes(), 1u);
    EXPECT_NE(menu().find("plain:update:Update available (v0.3.0)"), std::string::npos);
}

TEST_F(UpdateCheckLoop, APoisonedPendingVersionCountsAsNotRecorded) {
    PENDING_UPDATE_VERSION.lock().value() = "0.2.9";
    test::poison(PENDING_UPDATE_VERSION);
    standin_->set_manifest(manifest("0.3.0"));
    update_check_loop(*f->app, {0s, 2});
    // Each cycle finds no trusted record, drops its store and still posts the refresh.
    EXPECT_EQ(refreshes(), 2u);
    EXPECT_EQ(platform::GuardedValueTestReset::raw_value(PENDING_UPDATE_VERSION), "0.2.9");
    EXPECT_FALSE(pending_update_version());
    EXPECT_EQ(menu().find("plain:update:"), std::string::npos);  // the menu reads it as none
}

}  // namespace
}  // namespace zuva::testing
