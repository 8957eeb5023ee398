// Another user on the machine holds the lock and the socket in a folder that both can write: the
// launch must hand nothing over, sign-in token included, and still come up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/instance/claim.hpp"
#include "platform/instance/hand_off_text.hpp"
#include "platform/instance/instance.hpp"
#include "platform/instance/sender.hpp"
#include "unit/instance/support.hpp"

namespace zuva::instance {
namespace {

using namespace std::chrono_literals;
using namespace instance::testing;
using Kind = Claim::Kind;

constexpr uid_t kNobody = 65534;
const std::vector<std::string> kTokenLaunch = {"/usr/bin/zuva", "zuva://auth/callback?token=secret-token"};

// A process of `nobody` that holds the lock and listens at the socket in `folder`, reading whatever
// anyone sends. It ends when told to (the stop pipe closes) with exit code 0 when it received
// nothing at all, 1 when it received bytes, and 2 and up when it could not set itself up.
class ForeignHolder {
  public:
    ForeignHolder(const std::string& lock_path, const std::string& socket_path) {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0)
            return;
        pid_ = fork_child([&] {
            ::close(ready[0]);
            ::close(stop[1]);
            return serve(lock_path, socket_path, ready[1], stop[0]);
        });
        ::close(ready[1]);
        ::close(stop[0]);
        stop_ = base::UniqueFd(stop[1]);
        char byte = 0;
        ready_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ForeignHolder(const ForeignHolder&) = delete;
    ForeignHolder& operator=(const ForeignHolder&) = delete;
    ~ForeignHolder() {
        if (pid_ > 0 && !finished_)
            (void)finish();
    }

    bool ready() const { return ready_; }

    // Stops the holder; its exit code (-1 when it did not end by itself).
    int finish() {
        finished_ = true;
        stop_.reset();
        MainQueue idle;
        return wait_child(pid_, idle, 10s);
    }

  private:
    static int serve(const std::string& lock_path, const std::string& socket_path, int ready, int stop) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            return 2;
        base::UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!lock || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            return 3;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
        base::UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!listening ||
            ::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(socket_path.c_str(), 0666) != 0 || ::listen(listening.get(), 8) != 0)
            return 4;
        if (::write(ready, "r", 1) != 1)
            return 5;
        std::size_t received = 0;
        for (;;) {
            pollfd watched[2] = {{listening.get(), POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0)
                continue;
            if (watched[1].revents != 0)
                break;
            base::UniqueFd peer(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!peer)
                continue;
            // Read until the peer closes, or for two seconds.
            char chunk[4096];
            for (;;) {
                pollfd one{peer.get(), POLLIN, 0};
                if (::poll(&one, 1, 2000) <= 0)
                    break;
                const ssize_t got = ::recv(peer.get(), chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                received += static_cast<std::size_t>(got);
            }
        }
        ::unlink(socket_path.c_str());
        return received == 0 ? 0 : 1;
    }

    pid_t pid_ = -1;
    base::UniqueFd stop_;
    bool ready_ = false;
    bool finished_ = false;
};

class ForeignHolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::geteuid(), 0u) << "these tests run as root, to give the socket to the user nobody";
        ASSERT_FALSE(shared_.path().empty());
        // A runtime folder set up wrongly: anyone may create files in it.
        ASSERT_EQ(::chmod(shared_.path().c_str(), 01777), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(fallback(), ignored);
    }
    std::string lock_path() const { return shared_.path() + "/" + id_ + "-sim"; }
    std::string socket_path() const { return shared_.path() + "/" + id_ + "-sic"; }
    std::string fallback() const { return "/tmp/" + id_ + "-" + std::to_string(::geteuid()); }

    TempFolder shared_;
    const std::string id_ = unique_identifier();
};

TEST_F(ForeignHolderTest, LaunchInASharedRuntimeFolderUsesItsPrivateFolderAndSendsNothing) {
    ScopedEnv env("XDG_RUNTIME_DIR", shared_.path());
    ForeignHolder holder(lock_path(), socket_path());
    ASSERT_TRUE(holder.ready()) << "the holder could not take the lock and the socket";

    auto claim = claim_instance(id_, kTokenLaunch);
    ASSERT_TRUE(claim.ok()) << claim.error().message;
    ASSERT_EQ(claim->kind, Kind::Primary) << "the launch did not come up as the running instance";
    EXPECT_EQ(claim->guard->socket_path(), fallback() + "/" + id_ + "-sic");

    // The instance takes hand-offs in its own folder: a second launch reaches it, not the holder.
    MainQueue main;
    std::vector<HandOff> received;
    ASSERT_TRUE(
        claim->guard
            ->start_listening(main.poster(), [&](const HandOff& hand_off) { received.push_back(hand_off); })
            .ok());
    auto second = std::async(std::launch::async, [&] {
        auto again = claim_instance(id_, kTokenLaunch);
        return again.ok() ? again->kind : Kind::Alone;
    });
    ASSERT_TRUE(main.pump_until([&] { return second.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(second.get(), Kind::HandedOff);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].arguments, kTokenLaunch);

    EXPECT_EQ(holder.finish(), 0) << "the other user's socket received bytes";
}

TEST_F(ForeignHolderTest, SenderSendsNothingToASocketOfAnotherUser) {
    ForeignHolder holder(lock_path(), socket_path());
    ASSERT_TRUE(holder.ready()) << "the holder could not take the lock and the socket";
    const std::string text = encode_hand_off_text("/w", kTokenLaunch);
    EXPECT_EQ(send_hand_off(socket_path(), text), SendOutcome::OtherUser);
    // The files chosen by hand, as a caller that skipped the folder check would: still nothing sent,
    // and the launch runs on its own.
    InstanceFiles files{shared_.path(), lock_path(), socket_path()};
    EXPECT_EQ(claim_with_files(files, kTokenLaunch).kind, Kind::Alone);
    EXPECT_EQ(holder.finish(), 0) << "the other user's socket received bytes";
}

}  // namespace
}  // namespace zuva::instance
