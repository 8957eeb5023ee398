#pragma once
// A private desktop for one end-to-end test: an Xvfb display with openbox, a session bus of its own
// (a dbus-daemon, as dbus-run-session makes one) on which a recording notification server and a
// StatusNotifierWatcher run, XDG folders under the build folder with an https handler that records
// what it is given, and the helpers to look at all of it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuva::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const fs::path& path, const std::string& text, fs::perms perms = fs::perms(0644)) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(path, perms);
}

// Polls `done` every 50 ms until it holds or `timeout` passes.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
}

// A child process; ended (SIGTERM, then SIGKILL) when the handle goes.
class Child {
  public:
    Child() = default;
    // `fd3` names a file that the child gets as its file descriptor 3 (for Xvfb's -displayfd).
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& output,
          const fs::path& fd3 = {}) {
        std::vector<char*> args;
        std::vector<std::string> argv_copy = argv;
        for (auto& arg : argv_copy) args.push_back(arg.data());
        args.push_back(nullptr);
        std::vector<std::string> env_copy = env;
        std::vector<char*> envp;
        for (auto& entry : env_copy) envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (!fd3.empty())
            posix_spawn_file_actions_addopen(&actions, 3, fd3.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own, so that ending it ends whatever it started too.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const int rc = ::posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}
    Child& operator=(Child&& other) noexcept {
        if (this != &other) {
            stop();
            pid_ = std::exchange(other.pid_, -1);
            status_ = other.status_;
        }
        return *this;
    }
    ~Child() { stop(); }

    pid_t pid() const { return pid_; }
    bool running() {
        poll();
        return pid_ > 0 && !status_;
    }
    // The exit code once the child has ended within `timeout`; -signal for a signal's end.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
        wait_until([this] { return !running(); }, timeout);
        if (!status_)
            return std::nullopt;
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -WTERMSIG(*status_);
    }
    void stop() noexcept {
        if (pid_ <= 0)
            return;
        poll();
        if (!status_) {
            ::kill(-pid_, SIGTERM);
            for (int i = 0; i < 40 && !status_; ++i) {
                std::this_thread::sleep_for(50ms);
                poll();
            }
            if (!status_) {
                ::kill(-pid_, SIGKILL);
                int status = 0;
                ::waitpid(pid_, &status, 0);
            }
        }
        pid_ = -1;
    }

  private:
    void poll() {
        if (pid_ <= 0 || status_)
            return;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
    }
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The XDG runtime folder of a desktop. The program puts its single-instance socket there, and a
// socket path must fit in sun_path (108 bytes): a folder deep in the build tree makes the program
// fall back to its one folder per user in /tmp, which every other run on the machine shares, and
// there another run's instance takes the launch over. So the folder is a short, private one in /tmp.
class RuntimeFolder {
  public:
    RuntimeFolder() {
        char pattern[] = "/tmp/zuva-e2e-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)  // made with mode 0700
            throw std::runtime_error(std::string("cannot make a runtime folder: ") + std::strerror(errno));
        path_ = pattern;
    }
    ~RuntimeFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

class DesktopSession {
  public:
    explicit DesktopSession(const std::string& name) : folder_(fs::path(ZUVA_BINARY_DIR) / "e2e" / name) {
        fs::remove_all(folder_);
        for (const char* sub : {"home", "config", "data", "cache", "logs"})
            fs::create_directories(folder_ / sub);
        base_env_ = {"PATH=/usr/local/bin:/usr/bin:/bin",
                     "LANG=C.UTF-8",
                     "HOME=" + (folder_ / "home").string(),
                     "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                     "XDG_DATA_HOME=" + (folder_ / "data").string(),
                     "XDG_CACHE_HOME=" + (folder_ / "cache").string(),
                     "XDG_RUNTIME_DIR=" + runtime_.path().string()};
        install_browser();

        // The display: Xvfb picks a free number and writes it to descriptor 3 once it takes clients.
        const fs::path display_file = folder_ / "logs" / "display";
        xvfb_ = Child({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                      base_env_, folder_ / "logs" / "xvfb.log", display_file);
        if (!wait_until([&] { return read_file(display_file).find('\n') != std::string::npos; }))
            throw std::runtime_error("Xvfb did not start: " + read_file(folder_ / "logs" / "xvfb.log"));
        display_ = ":" + trimmed(read_file(display_file));
        base_env_.push_back("DISPLAY=" + display_);

        // The session bus.
        const fs::path address_file = folder_ / "logs" / "bus-address";
        bus_ = Child({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, base_env_,
                     folder_ / "logs" / "dbus.log", address_file);
        if (!wait_until([&] { return read_file(address_file).find('\n') != std::string::npos; }))
            throw std::runtime_error("dbus-daemon did not start: " +
                                     read_file(folder_ / "logs" / "dbus.log"));
        base_env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + trimmed(read_file(address_file)));

        window_manager_ = Child({"openbox"}, base_env_, folder_ / "logs" / "openbox.log");
        const fs::path peers_log = folder_ / "logs" / "peers.log";
        peers_ = Child(
            {"/usr/bin/python3", std::string(ZUVA_SOURCE_DIR) + "/tests/e2e/window/desktop_peers.py", "serve",
             "--notifications", notifications_file().string(), "--items", items_file().string()},
            base_env_, peers_log);
        if (!wait_until([&] { return read_file(peers_log).find("ready") != std::string::npos; }))
            throw std::runtime_error("the notification server did not start: " + read_file(peers_log));
        // openbox is up when it has taken the root window's supporting-WM property.
        wait_until(
            [&] {
                return run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                       std::string::npos;
            },
            5s);
    }

    const fs::path& folder() const { return folder_; }
    const std::string& display() const { return display_; }
    // The environment for programs on this desktop (nothing else of the test's own leaks in).
    std::vector<std::string> env() const {
        std::vector<std::string> env = base_env_;
        env.push_back("GDK_SCALE=1");
        env.push_back("GDK_DPI_SCALE=1");
        // A GLib critical in a program of ours ends it, so that none passes unseen.
        env.push_back("G_DEBUG=fatal-criticals");
        return env;
    }
    fs::path config_home() const { return folder_ / "config"; }
    fs::path notifications_file() const { return folder_ / "logs" / "notifications.jsonl"; }
    fs::path items_file() const { return folder_ / "logs" / "tray-items.jsonl"; }
    fs::path opened_file() const { return folder_ / "logs" / "opened-urls.txt"; }

    // Runs a command on this desktop and gives its output (empty when it fails to finish in 20 s).
    std::string run(const std::vector<std::string>& argv) const {
        const fs::path output = folder_ / "logs" / ("run-" + std::to_string(++runs_) + ".out");
        Child child(argv, base_env_, output);
        child.wait_exit(20s);
        return read_file(output);
    }

    // The visible windows titled `title` of the process `pid`.
    std::vector<std::string> visible_windows(pid_t pid, const std::string& title) const {
        std::istringstream out(run({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                    std::to_string(pid), "--name", "^" + title + "$"}));
        std::vector<std::string> ids;
        for (std::string line; std::getline(out, line);)
            if (!line.empty())
                ids.push_back(line);
        return ids;
    }

    Geometry geometry(const std::string& window) const {
        Geometry g;
        std::istringstream out(run({"xdotool", "getwindowgeometry", "--shell", window}));
        for (std::string line; std::getline(out, line);) {
            auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X")
                g.x = value;
            if (key == "Y")
                g.y = value;
            if (key == "WIDTH")
                g.width = value;
            if (key == "HEIGHT")
                g.height = value;
        }
        return g;
    }

    // Saves the whole screen as a PNG under the build folder for a person to look at.
    fs::path screenshot(const std::string& name) const {
        const fs::path file = fs::path(ZUVA_BINARY_DIR) / "e2e" / "screenshots" / (name + ".png");
        fs::create_directories(file.parent_path());
        run({"import", "-window", "root", file.string()});
        return file;
    }

    // The colour of one pixel of a PNG, as ImageMagick names it ("srgb(17,12,33)").
    std::string pixel(const fs::path& png, int x, int y) const {
        return trimmed(run({"convert", png.string(), "-format",
                            "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"}));
    }

    std::vector<nlohmann::json> notifications() const { return json_lines(notifications_file()); }
    std::vector<std::string> opened_urls() const {
        std::istringstream in(read_file(opened_file()));
        std::vector<std::string> urls;
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                urls.push_back(line);
        return urls;
    }
    void close_window(const std::string& window) const {
        run({"/usr/bin/python3", std::string(ZUVA_SOURCE_DIR) + "/tests/e2e/window/desktop_peers.py",
             "close-window", window});
    }
    std::string choose_tray_entry(const std::string& label) const {
        return run({"/usr/bin/python3", std::string(ZUVA_SOURCE_DIR) + "/tests/e2e/window/desktop_peers.py",
                    "menu-click", "--items", items_file().string(), label});
    }

    static std::string trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

  private:
    static std::vector<nlohmann::json> json_lines(const fs::path& file) {
        std::vector<nlohmann::json> lines;
        std::istringstream in(read_file(file));
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    // The default program of this desktop for the web's schemes, mail links, the program's own
    // scheme and the engine's local addresses: a script that writes down every URL it is given, so
    // that whatever the program hands to the system shows.
    void install_browser() {
        const fs::path script = folder_ / "browser.sh";
        write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_file().string() + "'\n",
                   fs::perms(0755));
        std::string mime_types;
        std::string defaults = "[Default Applications]\n";
        for (const char* scheme :
             {"http", "https", "mailto", "zuva", "about", "data", "blob", "javascript"}) {
            mime_types += std::string("x-scheme-handler/") + scheme + ";";
            defaults += std::string("x-scheme-handler/") + scheme + "=zuva-e2e-browser.desktop\n";
        }
        write_file(folder_ / "data" / "applications" / "zuva-e2e-browser.desktop",
                   "[Desktop Entry]\nType=Application\nName=Recording browser\nExec=" + script.string() +
                       " %u\nMimeType=" + mime_types + "\nNoDisplay=true\n");
        write_file(folder_ / "config" / "mimeapps.list", defaults);
    }

    fs::path folder_;
    // Declared before the processes, so that it goes after them.
    RuntimeFolder runtime_;
    std::vector<std::string> base_env_;
    std::string display_;
    mutable int runs_ = 0;
    // Declared in start order; destroyed in reverse.
    Child xvfb_;
    Child bus_;
    Child window_manager_;
    Child peers_;
};

}  // namespace zuva::e2e
