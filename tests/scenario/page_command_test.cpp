// Page command calls: the permission check in front of the dispatcher, and set_tray_state.

#include "context/hosts.hpp"
#include "platform/core/events.hpp"
#include "scenario/harness.hpp"

namespace zuva::testing {
namespace {

// A remote page on the web origin, passed as the page address for calls that are not local.
const std::string kWebPage = std::string(context::kWebOrigin) + "/games";

// Cases run in order against one running program, so each tooltip_after is whatever the last call
// that changed the tray left behind.
TEST(PageCommands, SetTrayStateFromLocalAndRemotePages) {
    Harness h;
    h.start();
    struct Case {
        bool local;
        std::string args;
        // When true, args is sent as a raw bytes payload instead of JSON.
        bool raw;
        std::string answer;  // "ok <json>" or "error <text>"
        std::string tooltip_after;
    };
    const std::string gray = "ZUVA \u2014 watching for your matches";
    // Green sets the match tooltip; an unknown state such as purple, with an ignored extra key,
    // gives the gray tooltip; red sets the disputed tooltip; every later case fails and leaves the
    // tooltip red set.
    const Case cases[] = {
        {true, R"({"state":"green"})", false, "ok null", "ZUVA \u2014 match on"},
        {true, R"({"state":"purple","x":1})", false, "ok null", gray},
        {true, R"({"state":"red"})", false, "ok null", "ZUVA \u2014 result disputed"},
        {true, R"({"state":5})", false,
         "error invalid args `state` for command `set_tray_state`: invalid type: integer `5`, expected a "
         "string",
         "ZUVA \u2014 result disputed"},
        {true, R"({})", false,
         "error invalid args `state` for command `set_tray_state`: command set_tray_state missing required "
         "key state",
         "ZUVA \u2014 result disputed"},
        {true, "green", true,
         "error invalid args `state` for command `set_tray_state`: command set_tray_state expected a value "
         "for key "
         "state but the IPC call used a bytes payload",
         "ZUVA \u2014 result disputed"},
        {false, R"({"state":"green"})", false, "error Command set_tray_state not allowed by ACL",
         "ZUVA \u2014 result disputed"},
    };
    for (const auto& c : cases) {
        // A local call passes an empty page address; a remote one passes the web page.
        auto answer =
            h.backend.page_call("main", c.local, c.local ? "" : kWebPage, "set_tray_state", c.args, c.raw);
        // Folds the result into "ok <json>" or "error <message>" so it can be compared with the
        // table.
        EXPECT_EQ(answer ? "ok " + *answer : "error " + answer.error().message, c.answer) << c.args;
        // The tooltip is read from the backend's record of the tray that setup created with the id
        // zuva-tray.
        EXPECT_EQ(h.backend.tray("zuva-tray")->spec.tooltip, c.tooltip_after) << c.args;
    }
}

TEST(PageCommands, TheCheckDecidesBeforeAnyCommandRuns) {
    Harness h;
    h.start();
    const std::string web(context::kWebOrigin);
    struct Case {
        bool local;
        std::string page;
        std::string command;
        std::string args;
        std::string answer_prefix;
    };
    // From the web page, the app queries and deep-link get_current are allowed. is_visible is
    // reported as not available, while the other window, notification and unknown commands are
    // refused by the ACL. Plain http to the web host and the maker host itself are refused, but a
    // subdomain under the maker authority passes. A local call to an unknown command is reported
    // as not found, but the same call from a remote page is refused by the ACL first.
    const Case cases[] = {
        {false, kWebPage, "plugin:app|version", "{}", "ok \"0.2.1\""},
        {false, kWebPage + "?q=1#top", "plugin:app|name", "{}", "ok \"ZUVA\""},
        {false, kWebPage, "plugin:app|identifier", "{}", "ok \"app.korvane.desktop\""},
        {false, kWebPage, "plugin:window|is_visible", "{}",
         "error Command plugin:window|is_visible is not available"},
        {false, kWebPage, "plugin:window|show", "{}", "error Command plugin:window|show not allowed by ACL"},
        {false, kWebPage, "plugin:notification|notify", "{}",
         "error Command plugin:notification|notify not allowed by ACL"},
        {false, kWebPage, "plugin:deep-link|register", "{}",
         "error Command plugin:deep-link|register not allowed by ACL"},
        {false, kWebPage, "plugin:nothing|here", "{}",
         "error Command plugin:nothing|here not allowed by ACL"},
        {false, kWebPage, "plugin:deep-link|get_current", "{}", "ok null"},
        {false, "http://" + std::string(context::kWebHost) + "/", "plugin:app|version", "{}",
         "error Command plugin:app|version not allowed by ACL"},
        {false, "https://" + std::string(context::kMakerHost) + "/", "plugin:app|version", "{}",
         "error Command plugin:app|version not allowed by ACL"},
        {false, "https://a.b." + std::string(context::kMakerAuthority) + "/x", "plugin:app|version", "{}",
         "ok \"0.2.1\""},
        {true, "", "plugin:event|emit", R"({"event":"some-event","payload":1})", "ok null"},
        {true, "", "no_such_command", "{}", "error Command no_such_command not found"},
        {false, kWebPage, "no_such_command", "{}", "error Command no_such_command not allowed by ACL"},
    };
    // Only the start of the answer is compared, since some answers carry more text after it.
    for (const auto& c : cases) {
        auto answer = h.backend.page_call("main", c.local, c.page, c.command, c.args);
        std::string text = answer ? "ok " + *answer : "error " + answer.error().message;
        EXPECT_TRUE(text.starts_with(c.answer_prefix)) << c.command << " from " << c.page << ": " << text;
    }
}

// A page that emits the deep-link event itself gets the same navigation as a second launch with
// that link.
TEST(PageCommands, APageEmittedDeepLinkNavigates) {
    Harness h;
    h.start();
    auto answer =
        h.backend.page_call("main", false, kWebPage, "plugin:event|emit",
                            R"({"event":"deep-link://new-url","payload":["zuva://auth/linked?ok"]})");
    ASSERT_TRUE(answer) << answer.error().message;
    // Waits for the navigation script to appear among the effects instead of reading them once.
    EXPECT_TRUE(h.backend.wait_for([](const std::vector<std::string>& lines) {
        for (const auto& line : lines)
            if (line.starts_with("window.script") && line.find("/?steam=linked") != std::string::npos)
                return true;
        return false;
    }));
}

TEST(PageCommands, ArgumentsPastTheBoundsAreRefusedAndTheProgramLivesOn) {
    Harness h;
    h.start();
    // 100000 nested brackets, far past the 128-level limit named in the expected error.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        std::string command;
        std::string args;
        std::string error;
    };
    // The last case's string alone is 1 << 20 = 1048576 characters, so with its JSON around it the
    // arguments pass the 1048576-byte limit.
    const Case cases[] = {
        {"plugin:event|emit", R"({"event":"deep-link://new-url","payload":)" + deep + "}",
         "the call's arguments are nested deeper than 128 levels"},
        {"set_tray_state", R"({"state":"green","x":)" + deep + "}",
         "the call's arguments are nested deeper than 128 levels"},
        {"plugin:event|emit", R"({"event":"x","payload":")" + std::string(1 << 20, 'a') + "\"}",
         "the call's arguments are larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        auto answer = h.backend.page_call("main", true, "", c.command, c.args);
        ASSERT_FALSE(answer.ok()) << c.command;
        EXPECT_EQ(answer.error().message, c.error) << c.command;
    }
    // A normal call after the refusals shows that the program is still answering.
    auto version = h.backend.page_call("main", true, "", "plugin:app|version", "{}");
    ASSERT_TRUE(version.ok()) << version.error().message;
    EXPECT_EQ(*version, "\"0.2.1\"");
}

// Listeners belong to the document that registered them; loading a new document into the window
// drops them.
TEST(PageEvents, APagesListenersEndWithItsDocument) {
    AppFixture f;
    f.open_main_window(true);
    // Counts the delivery scripts for ping sent into main; each emit adds at most one.
    auto deliveries = [&] {
        std::size_t count = 0;
        for (const auto& line : f.effects())
            if (line.starts_with("window.script label=main") &&
                line.find("__deliver(\"ping\"") != std::string::npos)
                ++count;
        return count;
    };
    // Registers a listener for ping with the given id from a local page of main.
    auto listen = [&](int id) {
        auto answer = f.backend.page_call("main", true, "", "plugin:event|listen",
                                          R"({"event":"ping","id":)" + std::to_string(id) + "}");
        ASSERT_TRUE(answer.ok()) << answer.error().message;
    };
    // Emitted on the main thread, where the delivery script is run at once.
    auto emit = [&](const std::string& payload) {
        f.on_main([&] { platform::emit_event(*f.app, "ping", payload); });
    };
    listen(1);
    listen(2);
    emit("1");
    EXPECT_EQ(deliveries(), 1u);  // one script per event and window, whatever the handler count

    // The page navigates away (or reloads): its listeners go with it.
    f.backend.load_new_document("main");
    // The count stays at 1: no listener is left once the new document has loaded.
    emit("2");
    EXPECT_EQ(deliveries(), 1u) << "the first page's listener reached the new page";

    // The new page's own listener hears the event, and its unlisten ends it.
    listen(1);
    emit("3");
    EXPECT_EQ(deliveries(), 2u);
    auto answer =
        f.backend.page_call("main", true, "", "plugin:event|unlisten", R"({"event":"ping","id":1})");
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    // After the unlisten, the new page has no ping listener left, so this emit adds no script.
    emit("4");
    EXPECT_EQ(deliveries(), 2u);
}

// The engine may hand the new document's first calls over before it reports the commit: what the
// new page registered after the navigation started stays, what the old page registered goes.
TEST(PageEvents, ANewPagesEarlyListenersOutliveTheCommitThatFollows) {
    AppFixture f;
    f.open_main_window(true);
    // Counts the delivery scripts for the named event sent into main.
    auto deliveries = [&](const std::string& name) {
        std::size_t count = 0;
        for (const auto& line : f.effects())
            if (line.starts_with("window.script label=main") &&
                line.find("__deliver(\"" + name + "\"") != std::string::npos)
                ++count;
        return count;
    };
    auto listen = [&](const std::string& name, int id) {
        auto answer = f.backend.page_call("main", true, "", "plugin:event|listen",
                                          R"({"event":")" + name + R"(","id":)" + std::to_string(id) + "}");
        ASSERT_TRUE(answer.ok()) << answer.error().message;
    };
    auto emit = [&](const std::string& name) { f.on_main([&] { platform::emit_event(*f.app, name, "1"); }); };
    listen("ping", 1);  // the old page
    listen("pong", 2);
    // The navigation has begun but not committed; listeners registered from here on belong to the
    // new document.
    f.backend.start_navigation("main");
    // Reuses id 1 from the old page's ping listener; this one must still survive the commit.
    listen("ping", 1);  // the new page, whose ids start again
    // The commit drops only what was registered before the navigation started: the old ping and
    // pong listeners.
    f.backend.commit_document("main");
    emit("ping");
    emit("pong");
    EXPECT_EQ(deliveries("ping"), 1u) << "the new page's early listener was dropped with the old page";
    EXPECT_EQ(deliveries("pong"), 0u) << "the old page's listener outlived its document";
}

}  // namespace
}  // namespace zuva::testing
