#include "platform/instance/instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/instance/claim.hpp"
#include "platform/instance/listener.hpp"
#include "platform/instance/sender.hpp"
#include "platform/instance/wire.hpp"

namespace zuva::instance {
namespace {

// Binds and listens at `path`. The caller holds the lock, so whatever is at the path was left by
// an instance that has ended without removing it.
base::UniqueFd listen_at(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        ::unlink(path.c_str());
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        return {};
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());

    base::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return {};
    }
    // Only the user may connect; the receiver checks the peer's user id as well.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), kListenBacklog) != 0) {
        ::unlink(path.c_str());
        return {};
    }
    return fd;
}

int try_lock(int fd) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

Claim alone() {
    return Claim{Claim::Kind::Alone, nullptr};
}

// The claim handed over by adopt_entry_claim, until claim_instance takes it.
std::mutex entry_claim_mutex;
std::optional<Claim> entry_claim;

}  // namespace

InstanceGuard::InstanceGuard(base::UniqueFd lock, base::UniqueFd listening_socket, std::string socket_path)
    : lock_(std::move(lock)),
      listening_socket_(std::move(listening_socket)),
      socket_path_(std::move(socket_path)) {}

InstanceGuard::~InstanceGuard() {
    listener_.reset();
    listening_socket_.reset();
    // Removed while the lock is still held, so that no newer instance's socket can be the one
    // removed here.
    if (!socket_path_.empty()) {
        ::unlink(socket_path_.c_str());
    }
    lock_.reset();
}

InstanceGuard::Files InstanceGuard::release_files() {
    Files files{std::move(lock_), std::move(listening_socket_), std::move(socket_path_)};
    socket_path_.clear();
    return files;
}

Status InstanceGuard::start_listening(MainThreadPoster post, HandOffHandler handler) {
    if (listener_) {
        return make_error("the instance listener is running already");
    }
    auto started = Listener::start(listening_socket_.get(), std::move(post), std::move(handler));
    ZUVA_TRY(started);
    listener_ = std::move(started).value();
    return {};
}

Claim claim_with_files(const InstanceFiles& files, const std::vector<std::string>& arguments) {
    base::UniqueFd lock(::open(files.lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
        return alone();
    }
    const int lock_error = try_lock(lock.get());
    if (lock_error == 0) {
        base::UniqueFd listening = listen_at(files.socket_path);
        if (!listening) {
            return alone();  // the lock goes with `lock`, so a later launch may do better
        }
        return Claim{Claim::Kind::Primary, std::make_unique<InstanceGuard>(
                                               std::move(lock), std::move(listening), files.socket_path)};
    }
    if (lock_error != EWOULDBLOCK) {
        return alone();
    }
    lock.reset();

    // Over the receiver's limit the launch is still handed off, without its arguments.
    const std::string text = encode_hand_off_text_within(kMaxTextBytes, read_working_folder(), arguments);
    switch (send_hand_off(files.socket_path, text)) {
        case SendOutcome::NotConnected:
            // The running instance has not opened its socket yet (or never will).
            return alone();
        case SendOutcome::OtherUser:
            // Whoever holds the lock and the socket is not us: hand nothing over and run alone.
            return alone();
        case SendOutcome::Acknowledged:
        case SendOutcome::Unanswered:
            break;
    }
    return Claim{Claim::Kind::HandedOff, nullptr};
}

void adopt_entry_claim(Claim claim) {
    std::lock_guard lock(entry_claim_mutex);
    entry_claim = std::move(claim);
}

Result<Claim> claim_instance(std::string_view identifier, const std::vector<std::string>& arguments) {
    {
        std::lock_guard lock(entry_claim_mutex);
        if (entry_claim) {
            Claim claim = std::move(*entry_claim);
            entry_claim.reset();
            return claim;
        }
    }
    ZUVA_TRY(check_identifier(identifier));
    auto files =
        locate_instance_files(identifier, std::getenv("XDG_RUNTIME_DIR"), kFallbackBase, ::geteuid());
    if (!files) {
        return alone();
    }
    return claim_with_files(*files, arguments);
}

}  // namespace zuva::instance
