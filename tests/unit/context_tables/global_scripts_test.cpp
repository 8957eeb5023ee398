/*
 * Checks the six scripts global_scripts returns. Each must be non-empty, end with a line feed and
 * contain no carriage return. The first names "__ZUVA__", the next four name one member each in a
 * fixed order, and the sixth names "Notification". The scripts are then written to temporary files
 * and run in order by page_harness.js under node. The test fails with the harness output when node
 * exits abnormally or non-zero.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>

#include "context/tables/global_scripts.hpp"

namespace zuva::context {
namespace {

TEST(GlobalScripts, SixTextsEachEndedByALineFeed) {
    const std::span<const std::string_view> scripts = global_scripts();
    ASSERT_EQ(scripts.size(), 6u);
    for (std::string_view script : scripts) {
        ASSERT_FALSE(script.empty());
        EXPECT_EQ(script.back(), '\n');
        EXPECT_EQ(script.find('\r'), std::string_view::npos);
    }
    EXPECT_NE(scripts[0].find("\"__ZUVA__\""), std::string_view::npos);
    const char* members[] = {"\"autostart\"", "\"deepLink\"", "\"notification\"", "\"updater\""};
    // scripts[1] to scripts[4] pair with members[0] to members[3], so the order of the scripts is
    // checked too.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NE(scripts[i + 1].find(members[i]), std::string_view::npos) << members[i];
    }
    EXPECT_NE(scripts[5].find("\"Notification\""), std::string_view::npos);
}

bool have_node() {
    // system returns 0 only when node starts and exits with status 0. The output is thrown away.
    return std::system("node --version > /dev/null 2>&1") == 0;
}

// Runs the scripts as a page would, in node's vm with a bare window object; the harness prints what
// failed and exits non-zero.
TEST(GlobalScripts, BehaveInAPage) {
    // A missing peer is a failure, never a skip: scripts/setup installs it.
    if (!have_node())
        GTEST_FAIL() << "node is not installed (scripts/setup installs the nodejs package)";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zuva-scripts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string command =
        "node " + std::string(ZUVA_SOURCE_DIR) + "/tests/unit/context_tables/page_harness.js";
    const std::span<const std::string_view> scripts = global_scripts();
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        // The files are named 1.js to 6.js and added to the command in the order global_scripts
        // gives, so the harness loads them in that order.
        const std::filesystem::path file = dir / (std::to_string(i + 1) + ".js");
        std::ofstream(file, std::ios::binary) << scripts[i];
        command += " " + file.string();
    }
    // Sends stderr into the pipe too, so the harness's failure messages reach the assertion text.
    command += " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = ::pclose(pipe);
    std::filesystem::remove_all(dir);
    // Passes only on a normal exit with status 0. A run ended by a signal fails.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

}  // namespace
}  // namespace zuva::context
