#include "platform/instance/sender.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/unique_fd.hpp"
#include "platform/instance/wire.hpp"

namespace zuva::instance {
namespace {

timeval to_timeval(std::chrono::milliseconds wait) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(wait.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
    return value;
}

bool set_wait(int fd, int option, std::chrono::milliseconds wait) {
    const timeval value = to_timeval(wait);
    return ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) == 0;
}

// SO_SNDTIMEO bounds connect() on a Unix socket too, so a listener with a full queue cannot hold
// the launch forever.
base::UniqueFd connect_to(const std::string& socket_path) {
    sockaddr_un address{};
    if (socket_path.size() >= sizeof address.sun_path) {
        return {};
    }
    base::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || !set_wait(fd.get(), SO_SNDTIMEO, kSendWait) ||
        !set_wait(fd.get(), SO_RCVTIMEO, kAcknowledgementWait)) {
        return {};
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
    int result = 0;
    do {
        result = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        return {};
    }
    return fd;
}

// The hand-off carries links with sign-in tokens: only a listener of our own user may have it.
bool listener_is_same_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool read_acknowledgement(int fd) {
    unsigned char answer = 0;
    for (;;) {
        const ssize_t got = ::recv(fd, &answer, 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        return got == 1 && answer == kAcknowledgement;
    }
}

}  // namespace

SendOutcome send_hand_off(const std::string& socket_path, std::string_view text) {
    base::UniqueFd fd = connect_to(socket_path);
    if (!fd) {
        return SendOutcome::NotConnected;
    }
    if (!listener_is_same_user(fd.get())) {
        return SendOutcome::OtherUser;
    }
    // Once a listener has taken the connection a running instance exists, so whatever happens next
    // the launch must not become a second full instance.
    if (text.size() > UINT32_MAX || !write_all(fd.get(), encode_frame(kHandOffTag, text))) {
        return SendOutcome::Unanswered;
    }
    return read_acknowledgement(fd.get()) ? SendOutcome::Acknowledged : SendOutcome::Unanswered;
}

}  // namespace zuva::instance
