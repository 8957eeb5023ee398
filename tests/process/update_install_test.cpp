// An update that really installs: the headless program runs from a copy in a temporary folder,
// fetches a manifest that lists a Windows installer and a Linux program from the stand-in over
// HTTPS, replaces its own file with the verified program, starts it with its own arguments from
// its own working folder, and ends with 0. The new program is the suite's recorder, which writes
// down how it was started and whether it could claim the single instance.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "process/child.hpp"
#include "support/standin.hpp"
#include "support/test_key.hpp"

namespace zuva::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(ZUVA_BINARY_DIR) + "/src/headless_main/zuva-desktop-headless";

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class UpdateInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zuva-update-process-XXXXXX";
        root_ = ::mkdtemp(pattern);
        for (const char* folder : {"app", "work", "runtime", "config", "data"})
            std::filesystem::create_directories(root_ / folder);
        std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::filesystem::copy_file(kProgram, program());
        std::filesystem::permissions(program(), std::filesystem::perms(0755));
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::map<std::string, std::string> env(const std::string& pubkey) const;
    std::filesystem::path root_;
    std::filesystem::path program_ = std::filesystem::path();
    const std::filesystem::path& program() {
        if (program_.empty())
            program_ = root_ / "app" / "zuva-desktop";
        return program_;
    }
};

std::map<std::string, std::string> UpdateInstall::env(const std::string& pubkey) const {
    return {{"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
            {"XDG_CONFIG_HOME", (root_ / "config").string()},
            {"XDG_DATA_HOME", (root_ / "data").string()},
            {"ZUVA_HEADLESS_UPDATER_PUBKEY", pubkey}};
}

TEST_F(UpdateInstall, TheProgramReplacesItselfAndTheNewOneStartsWithItsArguments) {
    test::Standin standin(test::StandinOptions{ZUVA_STANDIN_CERT_DIR, {}, {}, ZUVA_STANDIN_PORT});
    test::TestKey key;
    const std::string update = test::read_file(ZUVA_RECORDER_PROGRAM) + "\nZUVA 0.3.0\n";
    standin.put_file("/downloads/zuva.exe", "MZ the Windows installer");
    standin.put_file("/downloads/zuva-desktop", update);
    const std::string signature = key.sign(update);
    standin.set_manifest(nlohmann::json{
        {"version", "0.3.0"},
        {"platforms",
         {{"windows-x86_64-nsis",
           {{"url", standin.url("/downloads/zuva.exe", "korvane.localhost")}, {"signature", signature}}},
          {"linux-x86_64",
           {{"url", standin.url("/downloads/zuva-desktop", "korvane.localhost")}, {"signature", signature}}},
          {"linux-aarch64",
           {{"url", standin.url("/downloads/zuva-desktop", "korvane.localhost")},
            {"signature",
             signature}}}}}}.dump());

    const std::vector<std::string> arguments = {program().string(), "--minimized", "x\" /qn INSTALLDIR=/evil",
                                                "two words"};
    const auto record = root_ / "record.json";
    Child child(arguments,
                {{"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
                 {"XDG_CONFIG_HOME", (root_ / "config").string()},
                 {"XDG_DATA_HOME", (root_ / "data").string()},
                 {"ZUVA_HEADLESS_UPDATER_PUBKEY", key.pubkey_base64()},
                 // The old program's exit clean-up is slow: the new one must find the claim free
                 // all the same, since it was handed over before the start.
                 {"ZUVA_HEADLESS_SLOW_TRAY_REMOVAL_MS", "700"},
                 {"ZUVA_RECORDER_OUT", record.string()},
                 {"ZUVA_RECORDER_CLAIM", "app.korvane.desktop"}},
                (root_ / "work").string());
    ASSERT_TRUE(child.wait_line("notify ")) << "the program did not start";
    child.send("menu update");
    EXPECT_EQ(child.wait_exit(20s), 0);

    // The program file is the download, byte for byte, executable, with nothing left beside it.
    EXPECT_EQ(test::read_file(program()), update);
    EXPECT_EQ(::access(program().c_str(), X_OK), 0);
    EXPECT_EQ(names_in(root_ / "app"), std::vector<std::string>{"zuva-desktop"});
    EXPECT_TRUE(child.wait_line("start-program file=" + program().string()));

    // The new program ran with the old arguments, from the same working folder, and took the
    // single instance that the old one had handed over.
    for (int i = 0; i < 100 && !std::filesystem::exists(record); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::exists(record)) << "the new program did not run";
    const auto ran = nlohmann::json::parse(test::read_file(record));
    EXPECT_EQ(ran.at("argv").get<std::vector<std::string>>(), arguments);
    EXPECT_EQ(ran.at("cwd").get<std::string>(), (root_ / "work").string());
    EXPECT_EQ(ran.at("claim").get<std::string>(), "primary");
}

// A new program that passes every check but cannot be started (its program headers are cut off):
// the old process puts its program file back, takes the single instance back and shows the
// failure; a later launch is handed to it as before.
TEST_F(UpdateInstall, AProgramThatCannotStartLeavesTheOldOneRunningAndInstalled) {
    test::Standin standin(test::StandinOptions{ZUVA_STANDIN_CERT_DIR, {}, {}, ZUVA_STANDIN_PORT});
    test::TestKey key;
    const std::string old_bytes = test::read_file(program());
    const std::string update = test::read_file(ZUVA_RECORDER_PROGRAM).substr(0, 64) + std::string(16, '\xEE');
    standin.put_file("/downloads/zuva-desktop", update);
    const std::string signature = key.sign(update);
    nlohmann::json platforms;
    for (const char* name : {"linux-x86_64", "linux-aarch64"})
        platforms[name] = {{"url", standin.url("/downloads/zuva-desktop", "korvane.localhost")},
                           {"signature", signature}};
    standin.set_manifest(nlohmann::json{{"version", "0.3.0"}, {"platforms", platforms}}.dump());

    Child child({program().string(), "--minimized"}, env(key.pubkey_base64()), (root_ / "work").string());
    ASSERT_TRUE(child.wait_line("notify "));
    child.send("menu update");
    ASSERT_TRUE(child.wait_line("start-program "));
    EXPECT_TRUE(child.wait_line("notify app=app.korvane.desktop title=ZUVA \u2014 update failed"));
    EXPECT_TRUE(child.wait_line("open-external url=https://korvane.localhost:"));
    EXPECT_EQ(test::read_file(program()), old_bytes) << "the old program is back in place";
    EXPECT_EQ(names_in(root_ / "app"), std::vector<std::string>{"zuva-desktop"});

    Child second({program().string()}, env(key.pubkey_base64()), (root_ / "work").string());
    EXPECT_EQ(second.wait_exit(), 0) << "the old program holds the single instance again";
    EXPECT_TRUE(child.wait_line("window.show")) << "and the second launch reached it";
    for (const auto& line : child.lines())
        EXPECT_FALSE(line.starts_with("tray.remove-all")) << "the tray stays: " << line;
    child.send("menu quit");
    EXPECT_EQ(child.wait_exit(), 0);
}

}  // namespace
}  // namespace zuva::testing
