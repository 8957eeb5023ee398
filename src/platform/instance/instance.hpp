#pragma once
// Keeps one running instance per user: the first launch holds a lock and listens on a Unix
// socket; a later launch hands its working folder and arguments to it and then ends.
//
// Files, both in $XDG_RUNTIME_DIR (or a checked private folder, see runtime_folder.hpp):
//   <identifier>-sim  the lock file; the running instance holds an flock on it for its life, so a
//                     crashed instance leaves nothing that blocks the next start
//   <identifier>-sic  the socket it listens on (a leftover of a crashed instance is replaced)
// The message on the socket is described in wire.hpp, its text in hand_off_text.hpp.
//
// POSIX (Linux: the receiver checks its peer with SO_PEERCRED); no toolkit of any kind.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/base/unique_fd.hpp"
#include "platform/instance/hand_off_text.hpp"

namespace zuva::instance {

// Runs the closure on the main thread and returns at once; false when the main thread is gone
// (the closure is then dropped, and the second launch gets no acknowledgement).
using MainThreadPoster = std::function<bool(std::function<void()>)>;
// Called on the main thread, once for each second launch.
using HandOffHandler = std::function<void(const HandOff&)>;

class Listener;

// The running instance's lock and socket. Made by claim_instance; destroying it stops the
// listener thread, removes the socket and releases the lock, in that order.
class InstanceGuard {
  public:
    InstanceGuard(base::UniqueFd lock, base::UniqueFd listening_socket, std::string socket_path);
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;
    ~InstanceGuard();

    // Starts the listener thread. Until then second launches wait in the socket's queue.
    // Each accepted hand-off is posted with `post`; the handler runs inside that closure and the
    // second launch is acknowledged once it has returned. Fails when called a second time or when
    // the thread cannot be started.
    [[nodiscard]] Status start_listening(MainThreadPoster post, HandOffHandler handler);

    const std::string& socket_path() const noexcept { return socket_path_; }

    // The lock, the listening socket and its path, given up whole and still open, for an owner in
    // the same process that rebuilds a guard from them. Only before start_listening; the emptied
    // guard then closes and removes nothing.
    struct Files {
        base::UniqueFd lock;
        base::UniqueFd listening_socket;
        std::string socket_path;
    };
    [[nodiscard]] Files release_files();

  private:
    base::UniqueFd lock_;
    base::UniqueFd listening_socket_;
    std::string socket_path_;
    std::unique_ptr<Listener> listener_;
};

struct Claim {
    enum class Kind {
        Primary,    // this launch is the running instance; `guard` holds the lock and the socket
        HandedOff,  // another instance runs and has been sent this launch: the caller exits 0
        Alone,      // no hand-off is possible (unusable folder, or an instance without a socket
                    // yet): the caller carries on as a full instance that takes no hand-offs
    };
    Kind kind = Kind::Alone;
    std::unique_ptr<InstanceGuard> guard;  // set for Primary only
};

// Decides this launch's part. `arguments` is the launch's argv, the program path first, as given;
// a second launch sends it with this process's working folder and waits for the acknowledgement
// (bounded by the waits in wire.hpp). Fails only for an identifier that is not one file-name
// component; every trouble with the folder, the lock or the socket gives Alone instead.
[[nodiscard]] Result<Claim> claim_instance(std::string_view identifier,
                                           const std::vector<std::string>& arguments);

// Hands over a claim that this process made earlier (the program claims at its entry, before it
// loads the toolkit): the next claim_instance call gives it, once, instead of claiming anew.
void adopt_entry_claim(Claim claim);

}  // namespace zuva::instance
