#pragma once
// Helpers for the instance tests: a private folder, a stand-in main thread, raw socket peers and
// forked children.

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/unique_fd.hpp"
#include "platform/instance/instance.hpp"

namespace zuva::instance::testing {

using namespace std::chrono_literals;

// A fresh folder under /tmp (short, so socket paths fit), removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = "/tmp/zuva-instance-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Sets an environment variable (or unsets it for nullopt) and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// An identifier of this test process's own, so that parallel test processes never meet.
inline std::string unique_identifier() {
    static int counter = 0;
    return "zuva-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Plays the main thread: closures posted from any thread run on the thread that pumps.
class MainQueue {
  public:
    MainThreadPoster poster() {
        return [this](std::function<void()> closure) {
            {
                const std::lock_guard lock(mutex_);
                closures_.push_back(std::move(closure));
            }
            ready_.notify_all();
            return true;
        };
    }

    // Runs posted closures until `done` holds; false if `limit` passed first.
    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                ready_.wait_for(lock, 5ms, [this] { return !closures_.empty(); });
                if (closures_.empty())
                    continue;
                next = std::move(closures_.front());
                closures_.pop_front();
            }
            next();
        }
        return true;
    }

    // Runs whatever is posted during `span`.
    void pump_for(std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        (void)pump_until([until] { return std::chrono::steady_clock::now() >= until; }, span + 1s);
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> closures_;
};

inline base::UniqueFd connect_raw(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    base::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd && ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        fd.reset();
    }
    return fd;
}

inline bool send_raw(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

enum class Answer { Acknowledged, ClosedUnanswered, StillOpen };

// What the running instance did with a raw peer within `limit`.
inline Answer wait_answer(int fd, std::chrono::milliseconds limit) {
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(limit.count())) == 0)
        return Answer::StillOpen;
    unsigned char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return got == 1 && byte == 0x06 ? Answer::Acknowledged : Answer::ClosedUnanswered;
}

// Forks a child that runs `body` and ends with its result (no test macros in there).
inline pid_t fork_child(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    return pid;
}

// Waits for the child while pumping `queue`; the child's exit code, or -1 (the child is killed)
// when it does not end within `limit` or does not exit normally.
inline int wait_child(pid_t pid, MainQueue& queue, std::chrono::milliseconds limit = 20s) {
    int status = 0;
    bool ended = false;
    (void)queue.pump_until(
        [&] {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            return ended;
        },
        limit);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zuva::instance::testing
