// The program on a desktop of its own: Xvfb, openbox, a session bus with a recording notification
// server and tray watcher, and the stand-in service on the build's port.

#include <gtest/gtest.h>

#include <regex>

#include "e2e/window/desktop_session.hpp"
#include "e2e/window/standin_fixed.hpp"

namespace zuva::e2e {
namespace {

const std::string kWebOrigin = std::string("https://") + ZUVA_E2E_WEB_HOST + ":" + ZUVA_E2E_PORT;
const std::string kStatusOrigin = std::string("https://") + ZUVA_E2E_STATUS_HOST + ":" + ZUVA_E2E_PORT;
const std::string kSteamOrigin = std::string("https://") + ZUVA_E2E_STEAM_HOST + ":" + ZUVA_E2E_PORT;
const std::regex kUserAgent(
    R"(Mozilla/5\.0 \(X11; Linux x86_64\) AppleWebKit/605\.1\.15 \(KHTML, like Gecko\) ZUVADesktop/0\.2 zuvadeep/1 zuvatok/([0-9a-f]{16}) Safari/605\.1\.15)");
// The stand-in page's background, #110c21.
constexpr const char* kPageBackground = "srgb(17,12,33)";

// A page of the web application that runs `script` once loaded; report(text) records a text in the
// stand-in's log (as the query of a request for /e2e/report).
std::string test_page(const std::string& script) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>ZUVA test page</title></head>"
           "<body style=\"background:#110c21\"><h1>test page</h1><script>\n" +
           read_file(fs::path(ZUVA_SOURCE_DIR) / "tools" / "standin" / "page_bridge.js") +
           "\nfunction report(text) { return fetch('/e2e/report?' + new URLSearchParams({ text })); }\n"
           "window.addEventListener('load', () => {\n" +
           script + "\n});\n</script></body></html>";
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        session_ = std::make_unique<DesktopSession>(name);
        standin_ = std::make_unique<FixedPortStandin>(*session_);
    }
    void TearDown() override {
        program_ = Child();
        standin_.reset();
        session_.reset();
    }

    void start() { program_ = start_program(*session_); }

    // The one visible main window, waited for.
    std::string main_window() {
        std::vector<std::string> windows;
        wait_until([&] { return (windows = session_->visible_windows(program_.pid(), "ZUVA")).size() == 1; });
        return windows.size() == 1 ? windows.front() : std::string();
    }

    // Texts that pages reported, oldest first.
    std::vector<std::string> reports() {
        std::vector<std::string> texts;
        for (auto& request : standin_->requests_for("/e2e/report")) {
            const std::string query = request.at("query");
            CharDecoder decode;
            texts.push_back(decode(query.substr(query.find('=') + 1)));
        }
        return texts;
    }

    // application/x-www-form-urlencoded value decoding, for the reports.
    struct CharDecoder {
        std::string operator()(const std::string& text) const {
            std::string out;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '+') {
                    out += ' ';
                } else if (text[i] == '%' && i + 2 < text.size()) {
                    out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    out += text[i];
                }
            }
            return out;
        }
    };

    std::unique_ptr<DesktopSession> session_;
    std::unique_ptr<FixedPortStandin> standin_;
    Child program_;
};

TEST_F(ProgramTest, WindowMapsAtItsSizeAndShowsTheStandinPage) {
    start();
    const std::string window = main_window();
    ASSERT_FALSE(window.empty()) << read_file(session_->folder() / "logs" / "program.log");
    const Geometry geometry = session_->geometry(window);
    EXPECT_EQ(geometry.width, 1200);
    EXPECT_EQ(geometry.height, 820);

    ASSERT_TRUE(wait_until([&] { return !standin_->requests_for("/").empty(); }));
    // The page draws its dark background over the whole view once it has loaded.
    fs::path shot;
    const bool painted = wait_until([&] {
        shot = session_->screenshot("window-shows-page");
        return session_->pixel(shot, geometry.x + 900, geometry.y + 700) == kPageBackground;
    });
    EXPECT_TRUE(painted) << "see " << shot;
}

TEST_F(ProgramTest, UserAgentAndStatusPollCarryOneToken) {
    start();
    ASSERT_TRUE(wait_until([&] { return !standin_->requests_for("/").empty(); }));
    const std::string agent = standin_->requests_for("/").front().at("user_agent");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(agent, match, kUserAgent)) << agent;
    EXPECT_EQ(agent.size(), 140u);
    const std::string token = match[1];
    ASSERT_TRUE(wait_until([&] { return !standin_->requests_for("/api/desktop/tray").empty(); }));
    for (auto& poll : standin_->requests_for("/api/desktop/tray"))
        EXPECT_EQ(poll.at("query"), "token=" + token);
}

TEST_F(ProgramTest, StartNotificationArrivesWithItsTextsAndNoSound) {
    start();
    ASSERT_TRUE(wait_until([&] { return !session_->notifications().empty(); }));
    const auto notification = session_->notifications().front();
    EXPECT_EQ(notification.at("app_name"), "app.korvane.desktop");
    EXPECT_EQ(notification.at("summary"), "ZUVA is live \U0001F3AE");
    EXPECT_EQ(notification.at("body"),
              "Tray app running \u2014 you'll get pinged (with sound) when a match kicks off.");
    EXPECT_EQ(notification.at("hints").value("suppress-sound", false), true);
    EXPECT_EQ(notification.at("hint_types").value("suppress-sound", ""), "Boolean");
    EXPECT_EQ(notification.at("app_icon"), "");
    EXPECT_TRUE(notification.at("actions").empty());
    for (const char* hint : {"image-data", "image-path", "icon_data", "sound-file", "sound-name"})
        EXPECT_FALSE(notification.at("hints").contains(hint)) << hint;
}

TEST_F(ProgramTest, CloseHidesTheWindowAndASecondLaunchBringsThePageBack) {
    start();
    const std::string window = main_window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(wait_until([&] { return standin_->requests_for("/").size() == 1; }));

    session_->close_window(window);
    ASSERT_TRUE(wait_until([&] { return session_->visible_windows(program_.pid(), "ZUVA").empty(); }));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(program_.running());

    Child second = start_program(*session_, "second-launch");
    EXPECT_EQ(second.wait_exit(20s), 0) << read_file(session_->folder() / "logs" / "second-launch.log");
    const std::string shown = main_window();
    ASSERT_FALSE(shown.empty());
    // The same window with the same page: nothing was loaded anew.
    EXPECT_EQ(shown, window);
    EXPECT_EQ(standin_->requests_for("/").size(), 1u);
    session_->screenshot("window-back-after-second-launch");
}

// A second launch hands off before it touches the display, so it works where there is none.
TEST_F(ProgramTest, SecondLaunchWithoutADisplayStillHandsOff) {
    start();
    const std::string window = main_window();
    ASSERT_FALSE(window.empty());
    session_->close_window(window);
    ASSERT_TRUE(wait_until([&] { return session_->visible_windows(program_.pid(), "ZUVA").empty(); }));

    std::vector<std::string> env;
    for (const std::string& entry : session_->env())
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.push_back(entry);
    const fs::path log = session_->folder() / "logs" / "second-launch.log";
    Child second({ZUVA_E2E_PROGRAM}, env, log);
    EXPECT_EQ(second.wait_exit(20s), 0) << read_file(log);
    EXPECT_EQ(main_window(), window) << "the running instance shows its window again";
    EXPECT_TRUE(program_.running());
}

// The program's file is the whole program: a copy alone in an empty folder shows its window and
// page, a second launch of that copy hands off to it, and nothing else appears in the folder.
TEST_F(ProgramTest, TheProgramFileAloneInAnEmptyFolderRunsAndHandsOff) {
    const fs::path folder = session_->folder() / "alone";
    fs::create_directories(folder);
    const fs::path copy = folder / "zuva-desktop";
    fs::copy_file(ZUVA_E2E_PROGRAM, copy);
    fs::permissions(copy, fs::perms::owner_all);
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    };
    const std::vector<std::string> alone{"zuva-desktop"};

    const fs::path log = session_->folder() / "logs" / "program.log";
    program_ = Child({copy.string()}, session_->env(), log);
    const std::string window = main_window();
    ASSERT_FALSE(window.empty()) << read_file(log);
    ASSERT_TRUE(wait_until([&] { return !standin_->requests_for("/").empty(); }));
    session_->close_window(window);
    ASSERT_TRUE(wait_until([&] { return session_->visible_windows(program_.pid(), "ZUVA").empty(); }));

    const fs::path second_log = session_->folder() / "logs" / "second-launch.log";
    Child second({copy.string()}, session_->env(), second_log);
    EXPECT_EQ(second.wait_exit(20s), 0) << read_file(second_log);
    EXPECT_EQ(main_window(), window) << "the running copy shows its window again";
    EXPECT_TRUE(program_.running());
    EXPECT_EQ(entries(), alone);
}

TEST_F(ProgramTest, SignInStartPagesGoToTheDefaultBrowserAndNotIntoTheView) {
    const std::string sign_in = kStatusOrigin + "/api/auth/steam?from=e2e";
    const std::string openid = kSteamOrigin + "/openid/login?mode=e2e";
    standin_->set_page("/", test_page("const a = document.createElement('a'); a.href = '" + sign_in +
                                      "'; document.body.append(a); a.click();\n"
                                      "setTimeout(() => { location.href = '" +
                                      openid +
                                      "'; }, 300);\n"
                                      "setTimeout(() => report('still here'), 900);"));
    start();
    ASSERT_TRUE(wait_until([&] { return session_->opened_urls().size() == 2; }))
        << read_file(session_->folder() / "logs" / "program.log");
    EXPECT_EQ(session_->opened_urls(), (std::vector<std::string>{sign_in, openid}));
    ASSERT_TRUE(wait_until([&] { return !reports().empty(); }));
    EXPECT_EQ(reports().front(), "still here");
    EXPECT_TRUE(standin_->requests_for("/api/auth/steam").empty());
    EXPECT_EQ(standin_->requests_for("/").size(), 1u);
}

// `text` as a JavaScript string literal that may stand inside a script element.
std::string js(const std::string& text) {
    std::string literal = nlohmann::json(text).dump();
    for (std::size_t at = 0; (at = literal.find("</", at)) != std::string::npos; at += 3)
        literal.replace(at, 2, "<\\/");
    return literal;
}

// A frame's page that tells its parent `name` once it runs.
std::string frame_page(const std::string& name) {
    return "<!doctype html><script>parent.postMessage(" + js(name) + ", '*')</script>";
}

// The page's frames load inside it as a browser loads them: a blank frame that the page fills, a
// data:, a blob: and a srcdoc frame, and https frames of this and of another host. None of them goes
// to the system, and the window stays on the page.
TEST_F(ProgramTest, FramesLoadInsideThePageAndNothingReachesTheSystem) {
    standin_->set_page("/e2e/own-frame", frame_page("own host"));
    standin_->set_page("/e2e/other-frame", frame_page("other host"));
    standin_->set_page(
        "/",
        test_page(
            "const seen = [];\n"
            "window.addEventListener('message', (e) => { seen.push(e.data); });\n"
            "const add = (attributes) => { const f = document.createElement('iframe');\n"
            "  Object.assign(f, attributes); document.body.append(f); };\n"
            "let filled = false;\n"
            "add({ src: 'about:blank', onload: (e) => { if (filled) return; filled = true;\n"
            "  const body = e.target.contentDocument.body; body.textContent = 'filled';\n"
            "  seen.push('blank ' + body.textContent + ' ' + e.target.contentWindow.location.href); } });\n"
            "add({ src: 'data:text/html,' + encodeURIComponent(" +
            js(frame_page("data")) +
            ") });\n"
            "add({ src: URL.createObjectURL(new Blob([" +
            js(frame_page("blob")) +
            "], { type: 'text/html' })) });\n"
            "add({ srcdoc: " +
            js(frame_page("srcdoc")) +
            " });\n"
            "add({ src: '/e2e/own-frame' });\n"
            "add({ src: " +
            js(kStatusOrigin + "/e2e/other-frame") +
            " });\n"
            "const started = Date.now();\n"
            "const wait = () => { if (seen.length >= 6 || Date.now() - started > 8000)\n"
            "  report(seen.sort().join(', ') + ' | ' + location.href); else setTimeout(wait, 100); };\n"
            "wait();"));
    start();
    ASSERT_TRUE(wait_until([&] { return !reports().empty(); }, 20s))
        << read_file(session_->folder() / "logs" / "program.log");
    EXPECT_EQ(reports().front(),
              "blank filled about:blank, blob, data, other host, own host, srcdoc | " + kWebOrigin + "/");
    EXPECT_EQ(standin_->requests_for("/e2e/other-frame").size(), 1u);
    std::this_thread::sleep_for(500ms);  // a hand-over would have been recorded by now
    EXPECT_TRUE(session_->opened_urls().empty());
    EXPECT_EQ(standin_->requests_for("/").size(), 1u);
    EXPECT_FALSE(main_window().empty());
}

// What the engine does not tell apart: a frame's navigation to a target that the filter refuses is
// decided like the window's own (the engine names no frame before the request is sent), so it is
// handed to the system once and never fetched by the web view; the page stays.
TEST_F(ProgramTest, AFrameOfARefusedTargetIsNeverFetchedInsideTheView) {
    const std::string framed = kSteamOrigin + "/openid/login?in=frame";
    const std::string clicked = kSteamOrigin + "/openid/login?in=link";
    standin_->set_page("/e2e/link-frame", "<!doctype html><a href=\"" + clicked + "\">sign in</a>");
    standin_->set_page(
        "/",
        test_page("const add = (src) => { const f = document.createElement('iframe'); f.src = src;\n"
                  "  document.body.append(f); return f; };\n"
                  "add(" +
                  js(framed) +
                  ");\n"
                  "const linked = add('/e2e/link-frame');\n"
                  "linked.addEventListener('load', () => {\n"
                  "  linked.contentDocument.querySelector('a').click();\n"
                  "  setTimeout(() => report('still here ' + location.href), 600); }, { once: true });"));
    start();
    ASSERT_TRUE(wait_until([&] { return session_->opened_urls().size() == 2; }))
        << read_file(session_->folder() / "logs" / "program.log");
    EXPECT_EQ(session_->opened_urls(), (std::vector<std::string>{framed, clicked}));
    ASSERT_TRUE(wait_until([&] { return !reports().empty(); }));
    EXPECT_EQ(reports().front(), "still here " + kWebOrigin + "/");
    EXPECT_TRUE(standin_->requests_for("/openid/login").empty());
}

// The rest of the window's own table: a mail link and the program's own scheme are handed to the
// system once each; a link that asks for a new window (clicked by the user) opens nothing and hands
// nothing over; a page of the web application loads in the view.
TEST_F(ProgramTest, MailOwnSchemeAndNewWindowsAreKeptOutOfTheView) {
    const std::string mail = "mailto:help@zuva.example?subject=e2e";
    const std::string own = "zuva://auth/callback?token=e2e";
    const std::string popup = kSteamOrigin + "/openid/login?in=popup";
    standin_->set_page("/games", test_page("report('games ' + location.href);"));
    standin_->set_page(
        "/", test_page("const click = (href) => { const a = document.createElement('a'); a.href = href;\n"
                       "  document.body.append(a); a.click(); };\n"
                       "const cover = document.createElement('a');\n"
                       "cover.href = " +
                       js(popup) +
                       "; cover.target = '_blank';\n"
                       "cover.style.cssText = 'position:fixed;inset:0;display:block';\n"
                       "cover.addEventListener('click', () => setTimeout(() => {\n"
                       "  report('still here'); click(" +
                       js(kWebOrigin + "/games") +
                       "); }, 800));\n"
                       "document.body.append(cover);\n"
                       "click(" +
                       js(mail) +
                       ");\n"
                       "setTimeout(() => click(" +
                       js(own) +
                       "), 200);\n"
                       "setTimeout(() => report('ready'), 400);"));
    start();
    const std::string window = main_window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(wait_until([&] { return reports().size() == 1; }))
        << read_file(session_->folder() / "logs" / "program.log");
    session_->run({"xdotool", "mousemove", "--window", window, "600", "400", "click", "1"});
    ASSERT_TRUE(wait_until([&] { return reports().size() == 3; }))
        << read_file(session_->folder() / "logs" / "program.log");
    EXPECT_EQ(reports(), (std::vector<std::string>{"ready", "still here", "games " + kWebOrigin + "/games"}));
    EXPECT_EQ(session_->opened_urls(), (std::vector<std::string>{mail, own}));
    EXPECT_TRUE(standin_->requests_for("/openid/login").empty());
    EXPECT_EQ(session_->visible_windows(program_.pid(), "ZUVA").size(), 1u);
}

TEST_F(ProgramTest, PageCallOfSetTrayStateIsRefusedByTheAcl) {
    standin_->set_page("/", test_page("callDesktopCommand('set_tray_state', { state: 'green' }).then(\n"
                                      "  (answer) => report('answer: ' + JSON.stringify(answer)),\n"
                                      "  (refusal) => report('refused: ' + (refusal && refusal.message ? "
                                      "refusal.message : refusal)));"));
    start();
    ASSERT_TRUE(wait_until([&] { return !reports().empty(); }))
        << read_file(session_->folder() / "logs" / "program.log");
    EXPECT_EQ(reports().front(), "refused: Command set_tray_state not allowed by ACL");
}

// The web application's origin holds the framework's default commands: a query is answered, and an
// event that the page emits comes back to its listener through a script that the desktop runs in it.
TEST_F(ProgramTest, TheWebApplicationGetsItsGrantedCommandsAndEvents) {
    standin_->set_page(
        "/",
        test_page(
            "const zuva = window.__ZUVA__;\n"
            "zuva.core.invoke('plugin:app|version').then(\n"
            "  (v) => report('version ' + JSON.stringify(v)), (e) => report('version refused ' + e))\n"
            ".then(() => zuva.event.listen('e2e-ping', (e) => report('delivered ' + "
            "JSON.stringify(e.payload))))\n"
            ".then(() => zuva.event.emit('e2e-ping', { n: 1 }), (e) => report('listen refused ' + e));"));
    start();
    ASSERT_TRUE(wait_until([&] { return reports().size() >= 2; }))
        << read_file(session_->folder() / "logs" / "program.log");
    EXPECT_EQ(reports(), (std::vector<std::string>{"version \"0.2.1\"", "delivered {\"n\":1}"}));
}

// Cookies live in the website data folder under XDG_DATA_HOME and outlive the process.
TEST_F(ProgramTest, WebViewDataSurvivesARestart) {
    standin_->set_page("/",
                       test_page("if (document.cookie.includes('e2e=kept')) { report('cookie found'); }\n"
                                 "else { document.cookie = 'e2e=kept; max-age=3600; Secure; SameSite=Lax';\n"
                                 "       report('cookie set'); }"));
    start();
    ASSERT_TRUE(wait_until([&] { return reports().size() == 1; }));
    EXPECT_EQ(reports().back(), "cookie set");
    ASSERT_TRUE(wait_until([&] { return fs::exists(session_->items_file()); }));
    std::this_thread::sleep_for(500ms);  // the network process writes its cookie store
    session_->choose_tray_entry("Quit");
    ASSERT_EQ(program_.wait_exit(15s), 0);
    EXPECT_TRUE(fs::exists(session_->folder() / "data" / "app.korvane.desktop" / "cookies.sqlite"));

    start();
    ASSERT_TRUE(wait_until([&] { return reports().size() == 2; }));
    EXPECT_EQ(reports().back(), "cookie found");
}

TEST_F(ProgramTest, StartMinimisedMapsNoWindowButLoadsThePage) {
    write_file(session_->config_home() / "app.korvane.desktop" / "start-minimized", " 1\n");
    start();
    ASSERT_TRUE(wait_until([&] { return !standin_->requests_for("/").empty(); }));
    const std::string agent = standin_->requests_for("/").front().at("user_agent");
    EXPECT_TRUE(std::regex_match(agent, kUserAgent)) << agent;
    ASSERT_TRUE(wait_until([&] { return !session_->notifications().empty(); }));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(session_->visible_windows(program_.pid(), "ZUVA").empty());
    EXPECT_TRUE(program_.running());
}

TEST_F(ProgramTest, QuitFromTheTrayMenuEndsTheProcessWithZero) {
    start();
    ASSERT_FALSE(main_window().empty());
    ASSERT_TRUE(wait_until([&] { return fs::exists(session_->items_file()); }))
        << "no tray item registered: " << read_file(session_->folder() / "logs" / "program.log");
    session_->choose_tray_entry("Quit");
    EXPECT_EQ(program_.wait_exit(15s), 0) << read_file(session_->folder() / "logs" / "program.log");
}

}  // namespace
}  // namespace zuva::e2e
