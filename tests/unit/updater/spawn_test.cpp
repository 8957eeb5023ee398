// The POSIX shell execution: argv from the Windows rules, posix_spawn, no shell.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/updater/spawn_installer.hpp"
#include "test_support.hpp"

namespace zuva::updater {
namespace {

using updater::testing::read_file;
using updater::testing::TempFolder;
using updater::testing::write_file;

// Waits (bounded) for a file that the started program writes last.
bool wait_for(const std::filesystem::path& path) {
    // Polls at most 500 times, 20 ms apart, so a script that never writes its output fails the
    // test after about 10 seconds instead of hanging it.
    for (int i = 0; i < 500; ++i) {
        if (std::filesystem::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(SpawnInstaller, GivesTheProgramTheSplitArgumentsWithoutAShell) {
    TempFolder tmp;
    const auto script = tmp.path() / "installer";
    const auto out = tmp.path() / "args";
    // The loop prints each argument on its own line inside brackets, so the empty argument and
    // embedded spaces stay visible. Output goes to a .part file that is renamed at the end, so
    // wait_for sees the file only once it is complete.
    write_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + out.string() +
                           ".part'\nmv '" + out.string() + ".part' '" + out.string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    const Status started =
        spawn_installer(script.string(), R"x(/P /R /UPDATE /ARGS "two words" "$(touch pwned)" ;ls "" a\"b)x");
    ASSERT_TRUE(started.ok()) << started.error().message;
    ASSERT_TRUE(wait_for(out));
    EXPECT_EQ(read_file(out),
              "[/P]\n[/R]\n[/UPDATE]\n[/ARGS]\n[two words]\n[$(touch pwned)]\n[;ls]\n[]\n[a\"b]\n");
    // A "pwned" file, in the temp folder or the working directory, could appear only if the
    // command substitution had run in a shell.
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(SpawnInstaller, MissingProgramIsAnError) {
    TempFolder tmp;
    // A path that does not exist must make spawn_installer itself return an error.
    EXPECT_FALSE(spawn_installer((tmp.path() / "missing.exe").string(), "/P").ok());
}

}  // namespace
}  // namespace zuva::updater
