// The updater against the stand-in service over HTTPS: the check, the download and the installer start.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/updater/updater.hpp"
#include "support/scoped_env.hpp"
#include "support/standin.hpp"
#include "test_support.hpp"

namespace zuva::updater {
namespace {

using namespace std::string_literals;
using updater::testing::list_folder;
using updater::testing::MinisignKey;
using updater::testing::read_file;
using updater::testing::ScopedTmpdir;
using updater::testing::TempFolder;

using updater::testing::RecordingHost;

// One stand-in for the suite, reset before each test; HTTPS with its own test authority.
class UpdaterHttp : public ::testing::Test {
  protected:
    // The keys are made once per suite because each one runs the minisign tool. other_key_
    // produces valid signatures from a key the config never names.
    static void SetUpTestSuite() {
        keys_ = std::make_unique<TempFolder>();
        key_ = std::make_unique<MinisignKey>(keys_->path() / "key");
        other_key_ = std::make_unique<MinisignKey>(keys_->path() / "other");
        standin_ = std::make_unique<test::Standin>();
    }
    // Objects are released in reverse order of creation. keys_ goes last because both key folders
    // live inside it and its destructor deletes them.
    static void TearDownTestSuite() {
        standin_.reset();
        other_key_.reset();
        key_.reset();
        keys_.reset();
    }
    // Each test starts from a reset standin_, so routes or manifests set by an earlier test cannot
    // affect it.
    void SetUp() override { standin_->reset(); }

    static std::string manifest_url() { return standin_->url("/desktop/latest.json", "korvane.localhost"); }
    static std::string download_url(const std::string& path) {
        return standin_->url(path, "korvane.localhost");
    }

    // Answers GET `path` with `status` and no body.
    static void answer_status(const std::string& path, int status) {
        test::StandinRoute route;
        route.status = status;
        standin_->set_route(path, route);
    }

    // key_ is always the configured key. Version 0.2.1 is below the manifests' 0.3.0, so a check
    // finds an update. ca_file makes the updater accept the test authority's certificates.
    UpdaterConfig config(std::vector<std::string> endpoints) const {
        UpdaterConfig c;
        c.endpoints = std::move(endpoints);
        c.pubkey = key_->public_key_base64();
        c.current_version = semver::parse_version("0.2.1").value();
        c.app_name = "ZUVA";
        c.ca_file = standin_->ca_file();
        // These tests are the Windows build's: installers, started through the shell.
        c.target = {TargetSystem::Windows, "x86_64"};
        return c;
    }

    // Serves `bytes` at `path`; gives the download URL.
    static std::string put(const std::string& path, const std::string& bytes) {
        standin_->put_file(path, bytes);
        return download_url(path);
    }

    // back() requires at least one recorded request.
    static test::StandinRequest last_request() { return standin_->requests().back(); }

    static inline std::unique_ptr<TempFolder> keys_;
    static inline std::unique_ptr<MinisignKey> key_;
    static inline std::unique_ptr<MinisignKey> other_key_;
    static inline std::unique_ptr<test::Standin> standin_;
    // tmp_ is declared before tmpdir_, so it is built first and destroyed last. TMPDIR points into
    // it for the whole test, which lets list_folder(tmp_.path()) show what the updater left
    // behind.
    TempFolder tmp_;
    ScopedTmpdir tmpdir_{tmp_.path()};
};

// The only platform key is windows-x86_64, which matches the target set in config; the leading "v"
// in the version is expected to be dropped.
constexpr const char* kNewer =
    R"({"version": "v0.3.0", "platforms": {"windows-x86_64": {"url": "https://dl.example/z.exe", "signature": "c2ln"}}})";

TEST_F(UpdaterHttp, CheckAsksForJsonAndNamesItself) {
    standin_->set_manifest(kNewer);
    const auto found = Updater(config({manifest_url()})).check();
    ASSERT_TRUE(found.ok()) << found.error().message;
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->version, "0.3.0");
    EXPECT_EQ((*found)->download_url, "https://dl.example/z.exe");
    const test::StandinRequest request = last_request();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/desktop/latest.json");
    EXPECT_EQ(request.headers.at("accept"), "application/json");
    // The user agent carries the configured current version, not the version on offer.
    EXPECT_EQ(request.user_agent, "zuva-updater/0.2.1");
    EXPECT_EQ(updater_user_agent(), "zuva-updater/0.2.1");
}

struct StatusCase {
    const char* label;
    int status;
    const char* body;
    enum { Fails, NoUpdate, Found } outcome;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.label;
}

class CheckStatus : public UpdaterHttp, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(CheckStatus, DecidesTheOutcome) {
    const StatusCase& c = GetParam();
    // For 204 the manifest is cleared, so the body column is not used.
    if (c.status == 204) {
        standin_->clear_manifest();
    } else {
        standin_->set_manifest(c.body, c.status);
    }
    const auto found = Updater(config({manifest_url()})).check();
    if (c.outcome == StatusCase::Fails) {
        EXPECT_FALSE(found.ok());
        return;
    }
    ASSERT_TRUE(found.ok()) << found.error().message;
    // Inside an ok result, has_value tells "update found" apart from "no update".
    EXPECT_EQ(found->has_value(), c.outcome == StatusCase::Found);
}

// 203 counts as success like 200, while 304, 404 and 500 fail. same_version parses but offers
// nothing, and no_url fails even though it is valid JSON.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckStatus,
    ::testing::Values(StatusCase{"no_content", 204, "", StatusCase::NoUpdate},
                      StatusCase{"ok", 200, kNewer, StatusCase::Found},
                      StatusCase{"other_2xx", 203, kNewer, StatusCase::Found},
                      StatusCase{"same_version", 200,
                                 R"({"version": "0.2.1", "url": "https://x/y", "signature": "s"})",
                                 StatusCase::NoUpdate},
                      StatusCase{"not_found", 404, kNewer, StatusCase::Fails},
                      StatusCase{"server_error", 500, kNewer, StatusCase::Fails},
                      StatusCase{"not_modified", 304, kNewer, StatusCase::Fails},
                      StatusCase{"not_json", 200, "<html>", StatusCase::Fails},
                      StatusCase{"no_url", 200, R"({"version": "0.3.0"})", StatusCase::Fails}),
    [](const ::testing::TestParamInfo<StatusCase>& p) { return p.param.label; });

TEST_F(UpdaterHttp, CheckFailsWithoutAServerAndTriesEndpointsInTurn) {
    const std::string unreachable = "https://127.0.0.1:1/desktop/latest.json";
    const std::string expired = standin_->expired_url("/desktop/latest.json", "korvane.localhost");
    standin_->set_manifest(kNewer);
    EXPECT_FALSE(Updater(config({unreachable})).check().ok());
    EXPECT_FALSE(Updater(config({expired})).check().ok()) << "certificates are checked";
    EXPECT_FALSE(Updater(config({})).check().ok());
    answer_status("/broken.json", 500);
    const auto found = Updater(config({unreachable, download_url("/broken.json"), manifest_url()})).check();
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_TRUE(found->has_value());
}

// Builds the offer directly without calling check; the two optional fields stay empty.
UpdateInfo release(const std::string& url, const std::string& signature) {
    return UpdateInfo{"0.3.0", url, signature, std::nullopt, std::nullopt};
}

TEST_F(UpdaterHttp, InstallsAVerifiedProgramAndStartsItWithItsParameters) {
    // The leading "MZ" is what lets the file count as a program, as the one_byte and unknown_kind
    // failures show; 300000 bytes make the download arrive in several progress calls.
    const std::string program = "MZ" + std::string(300'000, 'x');
    standin_->put_file("/downloads/setup.exe", program);
    const std::string url = download_url("/downloads/setup.exe");
    UpdaterConfig c = config({});
    c.program_args = {"--minimized", "two words"};
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;
    int finished = 0;
    RecordingHost host;
    const Status installed = Updater(c).download_and_install(
        release(url, key_->sign(program, MinisignKey::Mode::Prehashed)),
        [&](std::size_t n, std::optional<std::uint64_t> t) {
            received += n;
            total = t;
        },
        [&] { ++finished; }, host);
    ASSERT_TRUE(installed.ok()) << installed.error().message;
    EXPECT_EQ(received, program.size());
    EXPECT_EQ(total, std::optional<std::uint64_t>(program.size()));
    EXPECT_EQ(finished, 1);
    // The instance is released before the shell starts the installer, and before_exit runs only
    // once that start has succeeded.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"release_instance", "shell_execute", "before_exit"}));
    EXPECT_EQ(std::filesystem::path(host.file).filename(), "ZUVA-0.3.0-installer.exe");
    EXPECT_EQ(read_file(host.file), program);
    // The parameters are the fixed prefix followed by program_args; "two words" is quoted because
    // it contains a space.
    EXPECT_EQ(host.parameters, R"(/P /R /UPDATE /ARGS --minimized "two words")");
    const test::StandinRequest request = last_request();
    EXPECT_EQ(request.target, "/downloads/setup.exe");
    EXPECT_EQ(request.headers.at("accept"), "application/octet-stream");
    EXPECT_EQ(request.user_agent, "zuva-updater/0.2.1");
}

// An installer that the shell cannot start is a failure: the program lives on (no exit clean-up),
// takes its claim back, and nothing is left in the temporary folder.
TEST_F(UpdaterHttp, AnInstallerThatCannotStartFails) {
    const std::string program = "MZ" + std::string(1000, 'x');
    RecordingHost host;
    // Makes shell_execute fail with this text, which download_and_install is expected to pass
    // through unchanged.
    host.start_failure = "The system cannot find the file specified.";
    const Status installed =
        Updater(config({}))
            .download_and_install(release(put("/downloads/setup.exe", program),
                                          key_->sign(program, MinisignKey::Mode::Prehashed)),
                                  nullptr, nullptr, host);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().message, "The system cannot find the file specified.");
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"release_instance", "shell_execute", "reclaim_instance"}));
    EXPECT_TRUE(list_folder(tmp_.path()).empty());
}

TEST_F(UpdaterHttp, PackagesAreStartedThroughTheInstallerService) {
    const std::string package = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 package"s;
    UpdaterConfig c = config({});
    RecordingHost host;
    // With SYSTEMROOT unset, the expected file is the bare name msiexec.exe.
    const zuva::test::ScopedEnv no_system_root("SYSTEMROOT", std::nullopt);
    const Status installed = Updater(c).download_and_install(
        release(put("/downloads/zuva.msi", package), key_->sign(package, MinisignKey::Mode::Legacy)), nullptr,
        nullptr, host);
    ASSERT_TRUE(installed.ok()) << installed.error().message;
    EXPECT_EQ(host.file, "msiexec.exe");
    const auto installed_files = list_folder(tmp_.path());
    ASSERT_EQ(installed_files.size(), 1u);
    // The package is expected in a single subfolder of TMPDIR, under the name
    // ZUVA-<version>-installer.msi, and msiexec is given that path.
    const std::string path = (tmp_.path() / installed_files[0] / "ZUVA-0.3.0-installer.msi").string();
    EXPECT_EQ(host.parameters,
              "/i \"" + path + "\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
}

TEST_F(UpdaterHttp, ZipDownloadStartsTheInstallerInside) {
    const std::string zip =
        updater::testing::make_zip({{"notes.txt", "n"}, {"ZUVA_0.3.0_x64-setup.exe", "MZ"}});
    RecordingHost host;
    const Status installed = Updater(config({}))
                                 .download_and_install(release(put("/downloads/zuva.zip", zip),
                                                               key_->sign(zip, MinisignKey::Mode::Prehashed)),
                                                       nullptr, nullptr, host);
    ASSERT_TRUE(installed.ok()) << installed.error().message;
    EXPECT_EQ(std::filesystem::path(host.file).filename(), "ZUVA_0.3.0_x64-setup.exe");
    EXPECT_EQ(host.parameters, "/P /R /UPDATE /ARGS");
}

struct FailureCase {
    const char* label;
    int status;
    std::string body;
    enum { SameKey, OtherKey, Garbage } signature;
    const char* message;  // exact, when given
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.label;
}

class DownloadFailure : public UpdaterHttp, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailure, StartsNothingAndLeavesNothing) {
    const FailureCase& c = GetParam();
    std::string url = download_url("/downloads/file");
    // A nonzero status serves that status with no body; status 0 serves the body as the download.
    if (c.status != 0) {
        answer_status("/downloads/file", c.status);
    } else {
        put("/downloads/file", c.body);
    }
    // Garbage is a fixed Base64 string that minisign did not produce; OtherKey is a real signature
    // from the wrong key.
    std::string signature = c.signature == FailureCase::Garbage ? "bm90IGEgc2lnbmF0dXJl"
                            : c.signature == FailureCase::OtherKey
                                ? other_key_->sign(c.body, MinisignKey::Mode::Prehashed)
                                : key_->sign(c.body, MinisignKey::Mode::Prehashed);
    RecordingHost host;
    int chunks = 0;
    const Status installed =
        Updater(config({}))
            .download_and_install(
                release(url, signature), [&](std::size_t, std::optional<std::uint64_t>) { ++chunks; },
                nullptr, host);
    ASSERT_FALSE(installed.ok());
    // An empty message means that only the failure itself is checked.
    if (*c.message != '\0') {
        EXPECT_EQ(installed.error().message, c.message);
    }
    // Not even release_instance may run when the download or its checks fail.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(list_folder(tmp_.path()).empty());
    // For HTTP error answers, the progress callback must never fire.
    if (c.status >= 300) {
        EXPECT_EQ(chunks, 0) << "an error page is not read as the download";
    }
}

// text_only_zip holds no installer. climbing_zip has an entry named ../setup.exe, which must fail
// even though a plain setup.exe sits beside it.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFailure,
    ::testing::Values(FailureCase{"not_found", 404, "MZ", FailureCase::SameKey,
                                  "Download request failed with status: 404 Not Found"},
                      FailureCase{"server_error", 503, "MZ", FailureCase::SameKey,
                                  "Download request failed with status: 503 Service Unavailable"},
                      FailureCase{"unknown_status", 599, "MZ", FailureCase::SameKey,
                                  "Download request failed with status: 599 <unknown status code>"},
                      FailureCase{"other_key", 0, "MZ program", FailureCase::OtherKey, ""},
                      FailureCase{"bad_signature", 0, "MZ program", FailureCase::Garbage, ""},
                      FailureCase{"text_only_zip", 0, updater::testing::make_zip({{"readme.txt", "hello"}}),
                                  FailureCase::SameKey, ""},
                      FailureCase{"unknown_kind", 0, "ELF program", FailureCase::SameKey, ""},
                      FailureCase{"one_byte", 0, "M", FailureCase::SameKey, ""},
                      FailureCase{"climbing_zip", 0,
                                  updater::testing::make_zip({{"setup.exe", "MZ"}, {"../setup.exe", "MZ"}}),
                                  FailureCase::SameKey, ""}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return p.param.label; });

TEST_F(UpdaterHttp, DownloadWithoutALengthReportsNoTotal) {
    const std::string program = "MZ" + std::string(200'000, 'y');
    test::StandinRoute route;
    route.body = program;
    // Chunked transfer sends no Content-Length, so the total passed to the progress callback must
    // stay empty for every chunk.
    route.chunked = true;
    route.chunk_size = 4096;
    standin_->set_route("/downloads/chunked.exe", route);
    std::uint64_t received = 0;
    bool any_total = false;
    RecordingHost host;
    const Status installed = Updater(config({}))
                                 .download_and_install(
                                     release(download_url("/downloads/chunked.exe"),
                                             key_->sign(program, MinisignKey::Mode::Prehashed)),
                                     [&](std::size_t n, std::optional<std::uint64_t> t) {
                                         received += n;
                                         any_total = any_total || t.has_value();
                                     },
                                     nullptr, host);
    ASSERT_TRUE(installed.ok()) << installed.error().message;
    EXPECT_EQ(received, program.size());
    EXPECT_FALSE(any_total);
    EXPECT_EQ(read_file(host.file), program);
}

TEST_F(UpdaterHttp, UnreachableDownloadFails) {
    RecordingHost host;
    const Status installed =
        Updater(config({}))
            .download_and_install(release("https://127.0.0.1:1/x", "c2ln"), nullptr, nullptr, host);
    EXPECT_FALSE(installed.ok());
    EXPECT_TRUE(host.calls.empty());
}

}  // namespace
}  // namespace zuva::updater
