// The start-minimised file: the reading rule by bytes, and the writing rule of the tray entry.

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>

#include "lib/shell/start_minimized.hpp"
#include "scenario/harness.hpp"

namespace zuva::testing {
namespace {

// The file is read in binary mode, so carriage returns and non-ASCII bytes come back unchanged.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A setting is on only when exactly "1" remains after trimming white space from both ends. That
// white space includes ASCII tab, vertical tab, form feed, CR and LF, and the multibyte UTF-8
// spaces listed here. Any other leftover makes it off: a second digit, inner text, a NUL, a
// byte-order mark or an invalid byte.
TEST(StartMinimized, ReadingRule) {
    const std::pair<std::string, bool> cases[] = {
        {"1", true},
        {"1\r\n", true},
        {" 1 ", true},
        {"1\xC2\xA0", true},
        {"\t1\x0B\x0C", true},
        {"\xE2\x80\x83"
         "1\xE3\x80\x80",
         true},  // em space, ideographic space
        {"0", false},
        {"01", false},
        {"10", false},
        {"11", false},
        {"1 1", false},
        {"true", false},
        {"", false},
        {"\xEF\xBB\xBF"
         "1",
         false},  // a byte-order mark is not white space
        {std::string("1\0", 2), false},
        {"\xFF"
         "1",
         false},
        {"1\xFF", false},
    };
    for (const auto& [bytes, on] : cases)
        EXPECT_EQ(start_minimized_text_is_on(bytes), on) << ::testing::PrintToString(bytes);
}

// A menu toggle reads the file by the reading rule and writes the opposite as a bare "1" or "0",
// with no newline. Removing the whole folder first shows that the toggle creates the missing
// folders.
TEST(StartMinimized, TheMenuEntryTurnsTheFileOver) {
    Harness h;
    h.start();
    const auto file = h.home.settings_dir() / "start-minimized";
    // No file (and no folder): becomes "1", folders created.
    std::filesystem::remove_all(h.home.settings_dir());
    h.backend.choose_menu_entry("start-min");
    EXPECT_EQ(read_bytes(file), "1");
    h.backend.choose_menu_entry("start-min");
    EXPECT_EQ(read_bytes(file), "0");
    // Each of these reads as off, so each one turns into "1" rather than being flipped character
    // by character.
    for (const char* before : {"true", "", "0", " 2 "}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
        h.backend.choose_menu_entry("start-min");
        EXPECT_EQ(read_bytes(file), "1") << before;
    }
    // " 1\n" reads as on, so the toggle writes "0".
    std::ofstream(file, std::ios::binary | std::ios::trunc) << " 1\n";
    h.backend.choose_menu_entry("start-min");
    EXPECT_EQ(read_bytes(file), "0");
    // The rebuilt menu shows the file as it now reads.
    auto menu = h.backend.tray("zuva-tray")->spec.menu;
    bool found = false;
    for (const auto& entry : menu.entries)
        if (const auto* check = std::get_if<platform::CheckEntry>(&entry);
            check && check->id == "start-min") {
            found = true;
            EXPECT_FALSE(check->checked);
        }
    EXPECT_TRUE(found);
}

// Returns nullopt when there is no tray or no start-min check entry, so a missing entry is never
// mistaken for an unchecked one.
std::optional<bool> start_min_checked(const Harness& h) {
    auto tray = h.backend.tray("zuva-tray");
    if (!tray)
        return std::nullopt;
    for (const auto& entry : tray->spec.menu.entries)
        if (const auto* check = std::get_if<platform::CheckEntry>(&entry); check && check->id == "start-min")
            return check->checked;
    return std::nullopt;
}

bool is_plain_file(const std::filesystem::path& path) {
    // symlink_status does not follow links, so a symlink at the path never counts as a plain file,
    // even when it points to one.
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path));
}

// Someone else put something at the settings file before the start. The start must not wait on it
// or read it whole, the setting reads as off, and the menu entry replaces the file itself.
TEST(StartMinimized, PlantedFilesReadAsOffAndTheEntryReplacesOnlyTheFile) {
    struct Case {
        const char* name;
        // The plant function puts something at the settings path. The outside path is a file
        // beyond the settings folder that holds "1".
        void (*plant)(const std::filesystem::path& file, const std::filesystem::path& outside);
    };
    const Case cases[] = {
        {"FIFO", [](const auto& file, const auto&) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }},
        {"3 GiB sparse file",
         [](const auto& file, const auto&) {
             std::ofstream(file, std::ios::binary) << "1";
             // 3 << 30 is 3,221,225,472 bytes. Everything past the leading "1" is zero bytes, so
             // the content would read as off even if it were read in full.
             std::filesystem::resize_file(file, std::uintmax_t{3} << 30);
         }},
        {"symlink to a file outside",
         [](const auto& file, const auto& outside) { std::filesystem::create_symlink(outside, file); }},
        {"symlink to a FIFO outside",
         [](const auto& file, const auto& outside) {
             // The FIFO sits in the outside folder, next to the precious file, and only the link
             // is planted in the settings folder.
             const auto fifo = outside.parent_path() / "fifo";
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
             std::filesystem::create_symlink(fifo, file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const auto file = h.home.settings_dir() / "start-minimized";
        const auto outside = h.home.root() / "outside" / "precious";
        std::filesystem::create_directories(h.home.settings_dir());
        std::filesystem::create_directories(outside.parent_path());
        std::ofstream(outside, std::ios::binary) << "1";  // would read as on, were the link followed
        c.plant(file, outside);

        h.start();
        auto window = h.backend.window("main");
        ASSERT_TRUE(window) << "the start did not finish";
        EXPECT_TRUE(window->visible) << "the setting did not read as off";
        EXPECT_EQ(start_min_checked(h), false);

        // From off, the first toggle writes "1". It must leave a regular file at the path in place
        // of the planted link, FIFO or huge file.
        h.backend.choose_menu_entry("start-min");
        EXPECT_TRUE(is_plain_file(file));
        EXPECT_EQ(read_bytes(file), "1");
        EXPECT_EQ(start_min_checked(h), true);
        h.backend.choose_menu_entry("start-min");
        EXPECT_EQ(read_bytes(file), "0");
        EXPECT_EQ(start_min_checked(h), false);
        // The outside file still holds "1", so the writes replaced the link instead of going
        // through it.
        EXPECT_EQ(read_bytes(outside), "1") << "the file outside changed";
        // Exactly one entry in the folder means no temporary or renamed file was left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.home.settings_dir()), {}), 1)
            << "something besides the settings file was left in its folder";
    }
}

TEST(StartMinimized, NoSettingsFolderWritesNothing) {
    // No threads of the program run here, so changing the environment is safe.
    AppFixture f;
    const auto folder = f.home.settings_dir();
    const test::ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
    const test::ScopedEnv no_home("HOME", std::nullopt);
    f.on_main([&] {
        // With both XDG_CONFIG_HOME and HOME unset there is no settings path. The toggle then
        // writes nothing, the setting reads off, and no file appears in the folder the fixture
        // would use.
        EXPECT_FALSE(start_minimized_path(*f.app));
        toggle_start_minimized(*f.app);
        EXPECT_FALSE(is_start_minimized(*f.app));
    });
    EXPECT_FALSE(std::filesystem::exists(folder / "start-minimized"));
}

}  // namespace
}  // namespace zuva::testing
