/*
 * Tests the GTK backend's XDG autostart entry. autostart_folder resolves the folder from an
 * absolute XDG_CONFIG_HOME or else from $HOME/.config. enable_autostart writes NAME.desktop there,
 * autostart_enabled reads it back as on or off, and disable_autostart deletes it. exec_argument
 * and entry_text_is_enabled are also tested on their own as pure string functions. Most tests run
 * under a fixture that gives each test a fresh temporary config folder, points XDG_CONFIG_HOME at
 * it and restores the variable afterwards. The planted cases check that files or links left at or
 * beside the entry are never read without bound and never written through.
 */
#include "platform/backend/gtk/xdg_autostart.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zuva::xdg {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, with no newline conversion, so text can be compared exactly.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A temporary XDG_CONFIG_HOME of the test's own, with the variable set while the test runs.
class XdgAutostartTest : public ::testing::Test {
  protected:
    // mkdtemp fills in the XXXXXX of templ in place, which is why its buffer is passed. The old
    // value is saved before it is overwritten, so that TearDown can put it back.
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "zuva-autostart-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        config_ = templ;
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            saved_ = old;
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    // Restores or unsets the variable so later tests see the environment as it was. remove_all
    // also deletes anything a test planted, including the outside file.
    void TearDown() override {
        if (saved_)
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(config_);
    }
    // SetUp does not create this folder, so each test either makes it itself or leaves it for
    // enable_autostart to create.
    fs::path folder() const { return config_ / "autostart"; }
    fs::path entry() const { return folder() / "ZUVA.desktop"; }

    // The private temporary config folder. saved_ stays empty when XDG_CONFIG_HOME was unset
    // before the test.
    fs::path config_;
    std::optional<std::string> saved_;
};

TEST_F(XdgAutostartTest, FolderFollowsXdgConfigHomeOrFallsBackToHome) {
    auto found = autostart_folder();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, folder());
    // Unset, empty or relative: $HOME/.config.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        if (value == nullptr)
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", value, 1);
        const char* home = std::getenv("HOME");
        ASSERT_NE(home, nullptr);
        auto fallback = autostart_folder();
        ASSERT_TRUE(fallback);
        EXPECT_EQ(*fallback, fs::path(home) / ".config" / "autostart") << (value ? value : "(unset)");
    }
}

// At first the folder does not exist at all, yet the query must succeed and report off.
TEST_F(XdgAutostartTest, EnableWritesAnEntryThatStartsTheProgramAndReadsAsOn) {
    auto before = autostart_enabled(folder(), "ZUVA");
    ASSERT_TRUE(before);
    EXPECT_FALSE(*before);  // no entry: off, not an error

    ASSERT_TRUE(enable_autostart(folder(), "ZUVA", "/opt/zuva/zuva-desktop"));
    EXPECT_EQ(read_file(entry()),
              "[Desktop Entry]\nType=Application\nVersion=1.0\nName=ZUVA\nExec=/opt/zuva/zuva-desktop\n");
    // After a successful write, no file named like the entry plus ".partial" may be left behind.
    EXPECT_FALSE(fs::exists(entry().string() + ".partial"));
    auto after = autostart_enabled(folder(), "ZUVA");
    ASSERT_TRUE(after);
    EXPECT_TRUE(*after);

    // Enabling again rewrites the same entry.
    ASSERT_TRUE(enable_autostart(folder(), "ZUVA", "/opt/zuva/zuva-desktop"));
    EXPECT_TRUE(autostart_enabled(folder(), "ZUVA").value_or(false));
}

TEST_F(XdgAutostartTest, DisableDeletesTheEntryAndAMissingEntryIsAnError) {
    ASSERT_TRUE(enable_autostart(folder(), "ZUVA", "/usr/bin/zuva-desktop"));
    ASSERT_TRUE(disable_autostart(folder(), "ZUVA"));
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(autostart_enabled(folder(), "ZUVA").value_or(true));
    // Disabling twice is not idempotent: the second call fails, and its message must name the
    // missing entry.
    auto again = disable_autostart(folder(), "ZUVA");
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().message.find("no start-on-boot entry"), std::string::npos);
}

TEST(XdgExecArgument, QuotesAndEscapesByTheDesktopEntryRules) {
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/usr/bin/zuva-desktop", "/usr/bin/zuva-desktop"},
        {"/opt/My Apps/zuva", "\"/opt/My Apps/zuva\""},
        {"/opt/a$b/zuva", "\"/opt/a\\\\$b/zuva\""},  // \$ inside quotes, then \ escaped as \\ .
        {"/opt/a\"b/zuva", "\"/opt/a\\\\\"b/zuva\""},
        {"/opt/a`b/zuva", "\"/opt/a\\\\`b/zuva\""},
        {"/opt/a\\b/zuva", "\"/opt/a\\\\\\\\b/zuva\""},  // \\ inside quotes, each \ escaped again
        {"/opt/it's/zuva", "\"/opt/it's/zuva\""},
        {"/opt/50%/zuva", "/opt/50%%/zuva"},  // % starts a field code unless doubled
        {"/opt/a;b&c|d/zuva", "\"/opt/a;b&c|d/zuva\""},
        {"/opt/tab\there", "\"/opt/tab\\there\""},  // a tab is quoted and written as \t
        {"/opt/new\nline", "\"/opt/new\\nline\""},
        {"/opt/zuva=x/é", "/opt/zuva=x/é"},  // '=' and non-ASCII need nothing
    };
    for (const Case& c : cases) EXPECT_EQ(exec_argument(c.path), c.exec) << c.path;
}

// Only a non-empty Exec inside the [Desktop Entry] group turns the entry on. Hidden=true or
// X-GNOME-Autostart-enabled=false switches it off. CRLF line ends and spaces around "=" are
// accepted. Comments, keys of other groups and bytes that are not valid text leave it off.
TEST(XdgEntryText, OnOnlyWithAnExecKeyAndNotSwitchedOff) {
    struct Case {
        const char* text;
        bool on;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=/bin/zuva\n", true},
        {"[Desktop Entry]\r\nExec = /bin/zuva\r\n", true},
        {"[Desktop Entry]\nType=Application\n", false},  // no Exec
        {"[Desktop Entry]\nExec=\n", false},             // empty Exec
        {"[Desktop Entry]\nExec=/bin/zuva\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=/bin/zuva\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=/bin/zuva\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=/bin/zuva\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Other]\nExec=/bin/zuva\n", false},  // Exec outside the group
        {"[Desktop Entry]\nExec=/bin/zuva\n[Desktop Action x]\nHidden=true\n", true},  // another group's key
        {"# Exec=/bin/zuva\n[Desktop Entry]\n#Exec=/bin/zuva\n", false},               // comments
        {"", false},
        {"\xff\xfe garbage without lines", false},
    };
    for (const Case& c : cases) EXPECT_EQ(entry_text_is_enabled(c.text), c.on) << c.text;
}

TEST_F(XdgAutostartTest, AHandEditedEntryThatIsSwitchedOffReadsAsOff) {
    fs::create_directories(folder());
    // A hand-edited entry that is switched off reads as off, not as an error.
    std::ofstream(entry()) << "[Desktop Entry]\nExec=/bin/zuva\nX-GNOME-Autostart-enabled=false\n";
    auto state = autostart_enabled(folder(), "ZUVA");
    ASSERT_TRUE(state);
    EXPECT_FALSE(*state);
}

// A relative program path, a path that is not UTF-8, and the names "", ".", ".." and "a/b" are all
// refused. The check afterwards allows the folder to exist only if it is empty.
TEST_F(XdgAutostartTest, BadInputGivesAnErrorAndNoFile) {
    EXPECT_FALSE(enable_autostart(folder(), "ZUVA", "relative/zuva"));
    EXPECT_FALSE(enable_autostart(folder(), "ZUVA", "/opt/\xff/zuva"));  // not UTF-8
    for (const char* name : {"", ".", "..", "a/b"})
        EXPECT_FALSE(enable_autostart(folder(), name, "/bin/zuva")) << name;
    EXPECT_FALSE(fs::exists(folder()) && !fs::is_empty(folder()));

    // An entry that is a folder cannot be read: an error, not "off".
    fs::create_directories(entry());
    EXPECT_FALSE(autostart_enabled(folder(), "ZUVA"));
}

TEST_F(XdgAutostartTest, AFolderThatCannotBeMadeIsAnError) {
    // A file where the autostart folder should be.
    std::ofstream(folder()) << "not a folder";
    auto status = enable_autostart(folder(), "ZUVA", "/bin/zuva");
    ASSERT_FALSE(status);
    EXPECT_TRUE(fs::is_regular_file(folder()));
}

// Planted at or beside the entry by someone else: the query answers at once without reading it,
// and switching on replaces the entry itself, never the file a link points at.
struct PlantCase {
    const char* name;
    // Gets the entry path and the path of a file outside the autostart folder, which a link may
    // point at.
    void (*plant)(const fs::path& entry, const fs::path& outside);
    bool query_fails;  // else it reads as off
};

// Reading a fifo would block waiting for a writer, so the query must fail instead of opening it
// for reading.
void plant_fifo(const fs::path& entry, const fs::path&) {
    ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0);
}
void plant_sparse(const fs::path& entry, const fs::path&) {
    std::ofstream(entry) << "[Desktop Entry]\nExec=/bin/zuva\n";
    // Extending the file pads it with zeros. The query must refuse a file this large rather than
    // read all of it.
    fs::resize_file(entry, std::uintmax_t{3} << 30);  // 3 GiB, almost all of it a hole
}
void plant_link(const fs::path& entry, const fs::path& outside) {
    fs::create_symlink(outside, entry);
}
// The link sits at the entry name plus ".partial", so no entry exists and the query reads off.
// Enabling must still not write through this link.
void plant_partial_link(const fs::path& entry, const fs::path& outside) {
    fs::create_symlink(outside, entry.string() + ".partial");
}

const PlantCase kPlants[] = {
    {"fifo_at_the_entry", plant_fifo, true},
    {"sparse_3_gib_entry", plant_sparse, true},
    {"symlink_at_the_entry", plant_link, true},
    {"symlink_at_the_old_partial_name", plant_partial_link, false},
};

class XdgAutostartPlanted : public XdgAutostartTest, public ::testing::WithParamInterface<PlantCase> {};

// The outside file lives in the config folder, not the autostart folder. symlink_status checks the
// entry itself, so a link left at the entry would fail the check even if the file it points at
// were regular.
TEST_P(XdgAutostartPlanted, QueryDoesNotHangAndEnableReplacesOnlyTheEntry) {
    const PlantCase& c = GetParam();
    const fs::path outside = config_ / "outside.desktop";
    const std::string precious = "[Desktop Entry]\nExec=/usr/bin/other-program --flag\n";
    std::ofstream(outside, std::ios::binary) << precious;
    fs::create_directories(folder());
    c.plant(entry(), outside);

    auto before = autostart_enabled(folder(), "ZUVA");
    if (c.query_fails)
        EXPECT_FALSE(before.ok());
    else
        EXPECT_FALSE(before.value_or(true));

    ASSERT_TRUE(enable_autostart(folder(), "ZUVA", "/opt/zuva/zuva-desktop"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry())));
    EXPECT_EQ(read_file(entry()), autostart_entry_text("ZUVA", "/opt/zuva/zuva-desktop"));
    EXPECT_TRUE(autostart_enabled(folder(), "ZUVA").value_or(false));
    ASSERT_TRUE(disable_autostart(folder(), "ZUVA"));
    EXPECT_FALSE(autostart_enabled(folder(), "ZUVA").value_or(true));
    EXPECT_EQ(read_file(outside), precious) << "the file outside is unchanged";
}

// The test name comes straight from each PlantCase name, so those names must stay valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Plants, XdgAutostartPlanted, ::testing::ValuesIn(kPlants),
                         [](const ::testing::TestParamInfo<PlantCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

}  // namespace
}  // namespace zuva::xdg
