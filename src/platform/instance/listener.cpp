/*
 * Runs the running instance's side of the socket on its own thread. serve polls a wake pipe, the
 * listening socket and each peer still being read, and read_from collects each peer's framed
 * message until it is whole. post_hand_off then moves the decoded text and the connection into a
 * closure for the main thread, where Acknowledgement answers once the handler returns. Each peer
 * gets its own deadline, and poll waits only until the nearest one, so a slow peer is dropped
 * without holding up the rest. Listener::start makes the pipe and the thread; the destructor
 * writes to the pipe and joins, which ends serve after its next poll.
 */
#include "platform/instance/listener.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/instance/wire.hpp"

namespace zuva::instance {
namespace {

using Clock = std::chrono::steady_clock;

// Caps each recv, so a long declared length is read in pieces and the buffer grows by at most this
// much per call.
constexpr std::size_t kReadChunk = 64 * 1024;

// One accepted connection; `header` is set once the first kHeaderBytes have arrived, and
// `deadline` is fixed at accept time.
struct Peer {
    base::UniqueFd fd;
    Clock::time_point deadline;
    std::string received;  // the header, then the text
    std::optional<FrameHeader> header;
};

enum class Progress { Waiting, Drop, Complete };

// Reads what the peer has sent so far, never past the end of its one message.
Progress read_from(Peer& peer) {
    for (;;) {
        // Before the header is known only the header is asked for, and afterwards only the rest of
        // the declared text, so no recv reads past this message; with a declared length of 10,
        // wanted is kHeaderBytes + 10.
        const std::size_t wanted = peer.header ? kHeaderBytes + peer.header->length : kHeaderBytes;
        const std::size_t have = peer.received.size();
        const std::size_t chunk = std::min(wanted - have, kReadChunk);
        // The buffer grows before recv writes into it, then shrinks back to the bytes actually
        // read, so on error or close `received` holds only real data.
        peer.received.resize(have + chunk);
        const ssize_t got = ::recv(peer.fd.get(), peer.received.data() + have, chunk, MSG_DONTWAIT);
        peer.received.resize(have + (got > 0 ? static_cast<std::size_t>(got) : 0));
        if (got == 0) {
            return Progress::Drop;  // closed before the message was whole
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Progress::Waiting : Progress::Drop;
        }
        // The header is decoded exactly once, when the buffer first holds it whole; a wrong tag or
        // a length over kMaxTextBytes drops the peer before any text is read.
        if (!peer.header && peer.received.size() == kHeaderBytes) {
            const FrameHeader header = decode_frame_header(peer.received);
            if (header.tag != kHandOffTag || header.length > kMaxTextBytes) {
                return Progress::Drop;
            }
            peer.header = header;
        }
        // A length of zero completes right after the header; otherwise the loop keeps reading
        // until recv would block.
        if (peer.header && peer.received.size() == kHeaderBytes + peer.header->length) {
            return Progress::Complete;
        }
    }
}

// Answers the second launch when the handler is done with it, also when the handler throws.
class Acknowledgement {
  public:
    // Holds a reference to the connection shared with the closure; its destructor sends one byte
    // without blocking, ignores any failure, and then closes the connection, which also makes a
    // second run of the closure return at once.
    explicit Acknowledgement(base::UniqueFd& connection) : connection_(connection) {}
    Acknowledgement(const Acknowledgement&) = delete;
    Acknowledgement& operator=(const Acknowledgement&) = delete;
    ~Acknowledgement() {
        const unsigned char answer = kAcknowledgement;
        (void)::send(connection_.get(), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        connection_.reset();
    }

  private:
    base::UniqueFd& connection_;
};

bool post_hand_off(Peer& peer, const MainThreadPoster& post,
                   const std::shared_ptr<const HandOffHandler>& handler) {
    // The connection moves out of the peer into shared ownership so that any copy of the closure
    // reaches the same descriptor; the peer is left empty and is not kept by serve.
    auto connection = std::make_shared<base::UniqueFd>(std::move(peer.fd));
    auto hand_off = std::make_shared<const HandOff>(
        decode_hand_off_text(std::string_view(peer.received).substr(kHeaderBytes)));
    std::function<void()> closure = [handler, connection, hand_off] {
        if (!*connection) {
            return;  // run once already
        }
        const Acknowledgement answer(*connection);
        (*handler)(*hand_off);
    };
    try {
        // When post returns false or throws, the closure and its connection are destroyed unrun,
        // so the socket closes without an answer and the sender reports Unanswered.
        return post(std::move(closure));
    } catch (...) {
        return false;  // nothing may escape the listener thread; the launch goes unanswered
    }
}

// A failed call or a short credential struct counts as another user.
bool same_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

void accept_peer(int listening_socket, std::vector<Peer>& peers) {
    // Accepted non-blocking, so a read never stalls the loop that serves every other peer.
    base::UniqueFd fd(::accept4(listening_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd || !same_user(fd.get())) {
        return;  // closed at once, unanswered
    }
    Peer peer;
    peer.fd = std::move(fd);
    peer.deadline = Clock::now() + kMessageDeadline;
    peers.push_back(std::move(peer));
}

// With no peers poll waits without limit; otherwise it waits until the earliest deadline, rounded
// up to whole milliseconds so it does not wake just short of it, and 0 once that deadline has
// passed.
int poll_timeout(const std::vector<Peer>& peers) {
    if (peers.empty()) {
        return -1;
    }
    auto earliest = peers.front().deadline;
    for (const Peer& peer : peers) earliest = std::min(earliest, peer.deadline);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// The watched list is rebuilt on each round: the wake pipe at index 0, the listening socket at 1,
// and peer i at i + 2.
void serve(int listening_socket, int wake, const MainThreadPoster& post,
           const std::shared_ptr<const HandOffHandler>& handler) {
    std::vector<Peer> peers;
    std::vector<pollfd> watched;
    for (;;) {
        watched.clear();
        watched.push_back({wake, POLLIN, 0});
        // A negative descriptor is skipped by poll: at the limit, new peers wait in the queue.
        watched.push_back({peers.size() < kMaxPendingPeers ? listening_socket : -1, POLLIN, 0});
        for (const Peer& peer : peers) watched.push_back({peer.fd.get(), POLLIN, 0});

        // EINTR and ENOMEM are retried; any other poll error ends the thread.
        if (::poll(watched.data(), watched.size(), poll_timeout(peers)) < 0) {
            if (errno == EINTR || errno == ENOMEM)
                continue;
            return;
        }
        // Any event on the wake pipe stops the loop, including a hang-up when the write end
        // closes.
        if (watched[0].revents != 0) {
            return;  // asked to stop
        }

        // A peer that is dropped, or that has passed its deadline with nothing finished, is simply
        // not carried over, so its descriptor closes unanswered.
        const auto now = Clock::now();
        std::vector<Peer> still_waiting;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            Peer& peer = peers[i];
            Progress progress = Progress::Waiting;
            if (watched[i + 2].revents != 0) {
                progress = read_from(peer);
            }
            if (progress == Progress::Complete) {
                (void)post_hand_off(peer, post, handler);
            } else if (progress == Progress::Waiting && now < peer.deadline) {
                still_waiting.push_back(std::move(peer));
            }
        }
        peers = std::move(still_waiting);

        // New peers are accepted only after the sweep, because the sweep indexes `watched` by the
        // old peer list; each round accepts at most one.
        if ((watched[1].revents & POLLIN) != 0) {
            accept_peer(listening_socket, peers);
        }
    }
}

}  // namespace

Listener::Listener(base::UniqueFd wake_read, base::UniqueFd wake_write)
    : wake_read_(std::move(wake_read)), wake_write_(std::move(wake_write)) {}

Result<std::unique_ptr<Listener>> Listener::start(int listening_socket, MainThreadPoster post,
                                                  HandOffHandler handler) {
    // Both callables are checked, because the thread and every closure would call them.
    if (!post || !handler) {
        return make_error("the instance listener needs a poster and a handler");
    }
    int pipe_ends[2] = {-1, -1};
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return make_error(std::string("cannot make the listener's wake pipe: ") + std::strerror(errno));
    }
    // The Listener owns both pipe ends before the thread starts; the thread uses only the raw read
    // descriptor, which stays open until the destructor has joined it.
    std::unique_ptr<Listener> listener(
        new Listener(base::UniqueFd(pipe_ends[0]), base::UniqueFd(pipe_ends[1])));
    // The handler is shared so that closures still queued on the main thread can run after the
    // Listener is gone.
    auto shared_handler = std::make_shared<const HandOffHandler>(std::move(handler));
    try {
        listener->thread_ =
            std::thread([listening_socket, wake = listener->wake_read_.get(), post = std::move(post),
                         shared_handler] { serve(listening_socket, wake, post, shared_handler); });
    } catch (const std::system_error& error) {
        // The listener made above is destroyed on this path; its thread is not joinable, so the
        // destructor skips the wake and the join.
        return make_error(std::string("cannot start the instance listener: ") + error.what());
    }
    return listener;
}

Listener::~Listener() {
    if (thread_.joinable()) {
        // One byte is enough: serve stops on any event on the read end.
        const char stop = 1;
        ssize_t written = 0;
        do {
            written = ::write(wake_write_.get(), &stop, 1);
        } while (written < 0 && errno == EINTR);
        thread_.join();
    }
}

}  // namespace zuva::instance
