/*
 * Starts a program through posix_spawn with pipes on its standard streams, giving it the parent's
 * environment with `env_changes` laid over it. Callers write lines to it with send, wait for
 * output lines with wait_line, collect its error stream with stderr_text and reap it with
 * wait_exit. Output bytes gather in out_buffer_, and split_lines moves each complete line into
 * lines_, which wait_line scans from a cursor. The destructor kills and reaps a child whose exit
 * was never seen, then closes the three pipe ends the parent kept.
 */
#pragma once
// Runs the headless program as a child process with pipes on its three standard streams.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace zuva::testing {

class Child {
  public:
    Child(std::vector<std::string> args, std::map<std::string, std::string> env_changes,
          const std::string& working_folder = {}) {
        int in[2], out[2], err[2];
        // Every end is close-on-exec, so the child keeps only the copies that dup2 places on 0, 1
        // and 2; without this it would also hold the write end of its own stdin and never see end
        // of input.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        if (!working_folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
        // Entries without '=' are dropped, and a key in `env_changes` replaces the inherited
        // value, so a changed PATH wins over the parent's.
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry(*e);
            auto eq = entry.find('=');
            if (eq != std::string::npos)
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [key, value] : env_changes) env[key] = value;
        std::vector<std::string> env_strings;
        for (const auto& [key, value] : env) env_strings.push_back(key + "=" + value);
        std::vector<char*> envp, argv;
        for (auto& s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        for (auto& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        // posix_spawn does no PATH search, so args[0] must be a path to the program.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            throw std::runtime_error("spawn " + args[0]);
        // The parent closes the child's ends of the pipes, so once the child exits, reads on
        // stdout_ reach end of file instead of waiting.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        stderr_ = err[0];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        // exit_code_ is set only by wait_exit; while it is empty the child may still run, so it is
        // killed and waited for to leave no zombie.
        if (!exit_code_) {
            ::kill(pid_, SIGKILL);
            int status;
            ::waitpid(pid_, &status, 0);
        }
        ::close(stdin_);
        ::close(stdout_);
        ::close(stderr_);
    }

    void send(const std::string& line) {
        std::string text = line + "\n";
        (void)!::write(stdin_, text.data(), text.size());
    }

    // Reads standard output until a line starting with `prefix` came; returns it.
    std::optional<std::string> wait_line(const std::string& prefix,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // scanned_ sits just past the last matched line, so each line is returned at most once
            // and earlier unmatched lines are not searched again.
            for (std::size_t i = scanned_; i < lines_.size(); ++i)
                if (lines_[i].starts_with(prefix)) {
                    scanned_ = i + 1;
                    return lines_[i];
                }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Stops at the deadline or when read_some fails (time-out, end of file or error); a
            // trailing partial line stays in out_buffer_.
            if (left.count() <= 0 || !read_some(stdout_, out_buffer_, left))
                return std::nullopt;
            split_lines();
        }
    }

    // Waits for the child's end; returns its exit code (128 + signal for a signal), nothing on time-out.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!exit_code_) {
            int status = 0;
            pid_t got = ::waitpid(pid_, &status, WNOHANG);
            if (got == pid_) {
                // A child ended by SIGKILL (9) gives 137.
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            // Keep the pipes drained so the child never blocks on a full one.
            read_some(stdout_, out_buffer_, std::chrono::milliseconds(20));
            split_lines();
        }
        // Output written just before the exit is still collected into lines_.
        drain();
        return exit_code_;
    }

    void kill_hard() {
        ::kill(pid_, SIGKILL);
        // Waits with wait_exit's default ten seconds.
        wait_exit();
    }

    // Moves complete lines out of the buffer first, so lines already read are included.
    const std::vector<std::string>& lines() {
        split_lines();
        return lines_;
    }
    std::string stderr_text() {
        while (read_some(stderr_, err_buffer_, std::chrono::milliseconds(50))) {
        }
        return err_buffer_;
    }
    pid_t pid() const { return pid_; }

  private:
    // Does a single read of at most 4096 bytes once poll reports data; returns false on time-out,
    // poll error, end of file or read error.
    static bool read_some(int fd, std::string& buffer, std::chrono::milliseconds timeout) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
            return false;
        char chunk[4096];
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
    void drain() {
        while (read_some(stdout_, out_buffer_, std::chrono::milliseconds(20))) {
        }
        split_lines();
    }
    void split_lines() {
        std::size_t at;
        while ((at = out_buffer_.find('\n')) != std::string::npos) {
            lines_.push_back(out_buffer_.substr(0, at));
            out_buffer_.erase(0, at + 1);
        }
    }

    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1, stderr_ = -1;
    std::string out_buffer_, err_buffer_;
    std::vector<std::string> lines_;
    std::size_t scanned_ = 0;
    std::optional<int> exit_code_;
};

}  // namespace zuva::testing
