// The headless program as a process: exit codes, standard error, and two instances.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "process/child.hpp"

namespace zuva::testing {
namespace {

// Path to the built headless program in the build tree; every test here launches this binary as a
// separate process.
const std::string kProgram = std::string(ZUVA_BINARY_DIR) + "/src/headless_main/zuva-desktop-headless";

// Each test gets its own temporary root, and the XDG variables point into it, so whatever the
// program keeps in its runtime, config and data folders never reaches another test.
class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/zuva-process-XXXXXX";
        root_ = ::mkdtemp(pattern);
        std::filesystem::create_directories(root_ / "runtime");
        // Owner-only access (0700) on the runtime folder, the mode an XDG runtime directory is
        // expected to have.
        std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        // Config and data are not created here; only their paths are passed, so the program
        // creates them if it needs them.
        env_ = {{"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
                {"XDG_CONFIG_HOME", (root_ / "config").string()},
                {"XDG_DATA_HOME", (root_ / "data").string()}};
    }
    void TearDown() override {
        // The error_code overload is used so that a failed clean-up cannot throw out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // Returns the base environment with extra layered on top; a key in extra replaces the base
    // value, e.g. env({{"XDG_DATA_HOME", "/x"}}) keeps the other two variables and swaps that one.
    std::map<std::string, std::string> env(std::map<std::string, std::string> extra = {}) const {
        auto all = env_;
        for (auto& [k, v] : extra) all[k] = v;
        return all;
    }
    std::filesystem::path root_;
    std::map<std::string, std::string> env_;
};

// Keeps the matching lines in their original order; returns an empty vector when none match.
std::vector<std::string> starting_with(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        if (line.starts_with(prefix))
            out.push_back(line);
    return out;
}

TEST_F(Program, StartsSetsUpTheExtensionsInOrderAndQuitsWithZero) {
    Child child({kProgram}, env());
    // The first line starting with "notify " marks the end of startup; sending the quit earlier
    // could race setup.
    ASSERT_TRUE(child.wait_line("notify "));
    child.send("menu quit");
    EXPECT_EQ(child.wait_exit(), 0);
    auto setups = starting_with(child.lines(), "extension.setup");
    // Comparing whole vectors checks both which extensions were set up and their order; an extra,
    // missing or reordered setup fails.
    EXPECT_EQ(setups,
              (std::vector<std::string>{"extension.setup name=single-instance",
                                        "extension.setup name=deep-link", "extension.setup name=notification",
                                        "extension.setup name=autostart", "extension.setup name=updater"}));
    EXPECT_EQ(starting_with(child.lines(), "loop ready").size(), 1u);
    EXPECT_EQ(starting_with(child.lines(), "window.create").size(), 1u);
    EXPECT_EQ(child.stderr_text(), "");
}

// Each case sets one variable that makes a different stage fail; every failure must exit with 101
// and print a single line on standard error.
TEST_F(Program, FailuresEndWith101AndOneLineOnStandardError) {
    struct Case {
        const char* variable;
        const char* value;
        const char* stderr_prefix;
        // Whether a window exists by the time of the failure; only the tray failure comes after
        // the window.
        bool window;
    };
    const Case cases[] = {
        {"ZUVA_HEADLESS_VERSION_TEXT", "not-a-version", "the generated context failed during its creation\n",
         false},
        {"ZUVA_HEADLESS_FAIL_EXTENSION", "notification",
         "error while running ZUVA desktop: notification: ", false},
        {"ZUVA_HEADLESS_FAIL_WINDOW", "no engine",
         "Failed to setup app: error encountered during setup hook: no engine\n", false},
        {"ZUVA_HEADLESS_FAIL_TRAY", "no tray",
         "Failed to setup app: error encountered during setup hook: no tray\n", true},
    };
    for (const auto& c : cases) {
        // Names the variable in any failure message, since all cases share one loop.
        SCOPED_TRACE(c.variable);
        Child child({kProgram}, env({{c.variable, c.value}}));
        EXPECT_EQ(child.wait_exit(), 101);
        std::string err = child.stderr_text();
        EXPECT_TRUE(err.starts_with(c.stderr_prefix)) << err;
        // Exactly one newline in the whole of standard error, so nothing besides the one message
        // was printed.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(!starting_with(child.lines(), "window.create").empty(), c.window);
        EXPECT_TRUE(starting_with(child.lines(), "tray.create").empty());
    }
}

// While a first instance runs, a second launch hands its arguments over and exits 0 without
// creating a window, a tray or the deep-link extension.
TEST_F(Program, ASecondLaunchHandsOverAndEndsWithZero) {
    Child first({kProgram}, env());
    ASSERT_TRUE(first.wait_line("notify "));
    const std::string folder = (root_).string();
    // The link is placed between other arguments, so the first instance must pick it out of the
    // forwarded list and cannot rely on a fixed position.
    Child second({kProgram, "--x", "zuva://auth/callback?token=abc", "tail"}, env(), folder);
    EXPECT_EQ(second.wait_exit(), 0);
    EXPECT_TRUE(starting_with(second.lines(), "window.create").empty());
    EXPECT_TRUE(starting_with(second.lines(), "tray.create").empty());
    EXPECT_TRUE(starting_with(second.lines(), "extension.setup name=deep-link").empty());
    auto script = first.wait_line("window.script");
    ASSERT_TRUE(script);
    // A callback link carrying token=abc must lead the first instance to /auth/steam with the same
    // token.
    EXPECT_NE(script->find("/auth/steam?token=abc')"), std::string::npos) << *script;
    first.send("menu quit");
    EXPECT_EQ(first.wait_exit(), 0);
}

TEST_F(Program, AKilledInstanceDoesNotBlockTheNextStart) {
    {
        // The inner scope destroys this Child before the next one starts.
        Child first({kProgram}, env());
        ASSERT_TRUE(first.wait_line("notify "));
        first.kill_hard();
    }
    Child next({kProgram}, env());
    // If something the killed instance left behind in the runtime folder blocked the start, the
    // next instance would never reach its first notify line.
    ASSERT_TRUE(next.wait_line("notify ")) << "a stale lock or socket blocked the start";
    next.send("menu quit");
    EXPECT_EQ(next.wait_exit(), 0);
}

// Nothing runs before this first launch to receive the link, so the link must be kept until a page
// asks for it.
TEST_F(Program, AFirstLaunchKeepsALoneLinkForPages) {
    Child child({kProgram, "zuva://auth/linked?ok"}, env());
    ASSERT_TRUE(child.wait_line("notify "));
    // The link reached no listener: nothing navigated.
    EXPECT_TRUE(starting_with(child.lines(), "window.script").empty());
    // Asks for the kept link through the deep-link plugin's get_current command, as a local page
    // of window main.
    child.send("call main local plugin:deep-link|get_current {}");
    auto reply = child.wait_line("reply ");
    ASSERT_TRUE(reply);
    // The reply holds a JSON array with the one link from the command line.
    EXPECT_EQ(*reply, "reply ok [\"zuva://auth/linked?ok\"]");
    child.send("menu quit");
    EXPECT_EQ(child.wait_exit(), 0);
}

}  // namespace
}  // namespace zuva::testing
