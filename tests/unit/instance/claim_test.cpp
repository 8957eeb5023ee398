/*
 * Tests single-instance start-up. claim_instance takes a lock file and a listening Unix socket
 * under the runtime folder and answers Primary. It answers HandedOff when another instance holds
 * them and accepts this launch's folder and arguments, or Alone when it can neither be primary nor
 * hand off. The primary's InstanceGuard serves peers only after start_listening, and it posts each
 * hand-off through a poster to the main thread, where the handler runs; here the fixture plays
 * that thread with a MainQueue. The tests cover clean-up on exit or kill, adoption of an entry
 * claim, the wire limits, silent or foreign peers, and a private folder under /tmp when
 * XDG_RUNTIME_DIR is unset.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance/instance.hpp"
#include "platform/instance/listener.hpp"
#include "platform/instance/sender.hpp"
#include "platform/instance/wire.hpp"
#include "unit/instance/support.hpp"

namespace zuva::instance {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace instance::testing;
using Kind = Claim::Kind;

// A launch that carries a flag and a link, used as the arguments a second launch hands off.
const std::vector<std::string> kLinkLaunch = {"/usr/bin/zuva", "--minimized",
                                              "zuva://auth/callback?token=abc"};

// The folder that a launch from this process reports, since a hand-off carries the working folder
// of the launching process.
std::string here() {
    return std::filesystem::current_path().string();
}

// lstat is used so that a symlink to a socket does not count as a socket.
bool is_socket(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// A runtime folder of the test's own and a stand-in main thread that records each hand-off.
class InstanceTest : public ::testing::Test {
  protected:
    // Declared before env_, which reads its path, so the folder exists before XDG_RUNTIME_DIR
    // points at it.
    TempFolder runtime_;
    ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.path()};
    // A fresh identifier for each test, so lock and socket names never clash with those of another
    // test.
    const std::string id_ = unique_identifier();
    MainQueue main_;
    std::vector<HandOff> received_;
    std::thread::id main_thread_ = std::this_thread::get_id();
    // Set by the recorder if any hand-off is handled on a thread other than the one that built the
    // fixture.
    bool handled_off_main_thread_ = false;

    // The lock and the socket sit side by side in the runtime folder, named by the identifier plus
    // "-sim" and "-sic".
    std::string lock_path() const { return runtime_.path() + "/" + id_ + "-sim"; }
    std::string socket_path() const { return runtime_.path() + "/" + id_ + "-sic"; }

    HandOffHandler recorder() {
        return [this](const HandOff& hand_off) {
            handled_off_main_thread_ |= std::this_thread::get_id() != main_thread_;
            received_.push_back(hand_off);
        };
    }

    // The first instance, listening.
    std::unique_ptr<InstanceGuard> primary(HandOffHandler handler = {}) {
        // Any failure here returns nullptr, which each caller checks with ASSERT_TRUE before use.
        auto claim = claim_instance(id_, {"/usr/bin/zuva"});
        EXPECT_TRUE(claim.ok());
        if (!claim.ok() || claim->kind != Kind::Primary || !claim->guard) {
            ADD_FAILURE() << "the first claim is not the primary";
            return nullptr;
        }
        EXPECT_TRUE(claim->guard->start_listening(main_.poster(), handler ? handler : recorder()).ok());
        return std::move(claim->guard);
    }

    // A second launch from a thread of this process, while this thread plays the main thread.
    Kind second_launch(const std::vector<std::string>& arguments) {
        // The second launch runs on another thread because its hand-off is handled only while this
        // thread pumps main_; waiting for it here without pumping would leave the launch
        // unanswered.
        auto launch = std::async(std::launch::async, [&] {
            auto claim = claim_instance(id_, arguments);
            return claim.ok() ? claim->kind : Kind::Alone;
        });
        EXPECT_TRUE(main_.pump_until([&] { return launch.wait_for(0s) == std::future_status::ready; }));
        return launch.get();
    }

    // A raw peer's message, sent from a thread, while this thread plays the main thread.
    Answer raw_message(const std::string& bytes) {
        auto peer = std::async(std::launch::async, [&] {
            base::UniqueFd fd = connect_raw(socket_path());
            if (!fd)
                return std::optional<Answer>();
            (void)send_raw(fd.get(), bytes);  // may fail once the instance has dropped the peer
            // Waits up to ten seconds for the instance to acknowledge the message or close the
            // connection.
            return std::optional<Answer>(wait_answer(fd.get(), 10000ms));
        });
        EXPECT_TRUE(main_.pump_until([&] { return peer.wait_for(0s) == std::future_status::ready; }));
        const auto answer = peer.get();
        EXPECT_TRUE(answer.has_value()) << "could not connect";
        // A failed connect has already been reported above; StillOpen only gives the caller
        // something to compare.
        return answer.value_or(Answer::StillOpen);
    }
};

TEST_F(InstanceTest, FirstLaunchHoldsTheLockAndTheSocketUntilItGoes) {
    auto guard = primary();
    ASSERT_TRUE(guard);
    EXPECT_EQ(guard->socket_path(), socket_path());
    EXPECT_TRUE(is_socket(socket_path()));
    struct stat info {};
    ASSERT_EQ(::stat(socket_path().c_str(), &info), 0);
    // Only the owner may read and write the socket.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second open of the lock file gets its own open file description, and flock locks conflict
    // between descriptions even within one process, so this probe sees the guard's lock.
    base::UniqueFd other(::open(lock_path().c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(other);
    EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0) << "the lock is held";

    guard.reset();
    EXPECT_FALSE(std::filesystem::exists(socket_path())) << "the socket goes at exit";
    EXPECT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0) << "the lock is released";
    // Unlocked again so that the claim below can take the lock.
    ASSERT_EQ(::flock(other.get(), LOCK_UN), 0);

    auto again = claim_instance(id_, {"/usr/bin/zuva"});
    ASSERT_TRUE(again.ok());
    // With the previous holder gone, a new claim is primary again.
    EXPECT_EQ(again->kind, Kind::Primary);
}

// The program claims at its entry and rebuilds the guard from the released files in its body: the
// lock stays held and the socket stays bound across the move, and the next claim_instance gives the
// adopted claim once instead of claiming anew.
TEST_F(InstanceTest, EntryClaimMovedToANewGuardIsAdoptedOnce) {
    auto entry = claim_instance(id_, {"/usr/bin/zuva"});
    ASSERT_TRUE(entry.ok());
    ASSERT_EQ(entry->kind, Kind::Primary);
    // release_files hands over the lock, the listening socket and its path, and leaves the guard
    // empty.
    auto files = entry->guard->release_files();
    entry->guard.reset();
    EXPECT_TRUE(is_socket(socket_path())) << "an emptied guard removes nothing";
    base::UniqueFd other(::open(lock_path().c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(other);
    EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0) << "the lock is still held";

    // The rebuilt guard owns the same descriptors, so the lock is never given up while the guard
    // is rebuilt.
    adopt_entry_claim(Claim{
        Kind::Primary, std::make_unique<InstanceGuard>(
                           std::move(files.lock), std::move(files.listening_socket), files.socket_path)});
    auto adopted = claim_instance(id_, {"/usr/bin/zuva"});
    ASSERT_TRUE(adopted.ok());
    ASSERT_EQ(adopted->kind, Kind::Primary);
    ASSERT_TRUE(adopted->guard);
    ASSERT_TRUE(adopted->guard->start_listening(main_.poster(), recorder()).ok());
    EXPECT_EQ(second_launch(kLinkLaunch), Kind::HandedOff) << "the moved socket still takes hand-offs";
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0], (HandOff{here(), kLinkLaunch}));

    // Taken once: a later claim in this process is a second launch again, not the adopted one.
    EXPECT_EQ(second_launch({"/usr/bin/zuva"}), Kind::HandedOff);
    adopted->guard.reset();
    EXPECT_FALSE(std::filesystem::exists(socket_path())) << "the adopted guard cleans up as usual";
}

TEST_F(InstanceTest, SecondLaunchHandsArgumentsAndFolderToTheMainThread) {
    auto guard = primary();
    ASSERT_TRUE(guard);
    EXPECT_EQ(second_launch(kLinkLaunch), Kind::HandedOff);
    EXPECT_EQ(second_launch({"/usr/bin/zuva", "zuva://auth/linked?ok"}), Kind::HandedOff);

    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0], (HandOff{here(), kLinkLaunch}));
    EXPECT_EQ(received_[1], (HandOff{here(), {"/usr/bin/zuva", "zuva://auth/linked?ok"}}));
    EXPECT_FALSE(handled_off_main_thread_);
}

TEST_F(InstanceTest, SecondLaunchWaitsUntilTheHandlerHasReturned) {
    std::shared_future<Kind> launch;
    bool waited_for_handler = false;
    auto guard = primary([&](const HandOff&) {
        // The second launch must still be waiting while the handler runs.
        waited_for_handler = launch.wait_for(300ms) == std::future_status::timeout;
    });
    ASSERT_TRUE(guard);
    launch = std::async(std::launch::async, [&] {
                 auto claim = claim_instance(id_, kLinkLaunch);
                 return claim.ok() ? claim->kind : Kind::Alone;
             }).share();
    ASSERT_TRUE(main_.pump_until([&] { return launch.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(waited_for_handler);
    EXPECT_EQ(launch.get(), Kind::HandedOff);
}

TEST_F(InstanceTest, SecondLaunchInAnotherProcessSendsItsOwnFolder) {
    auto guard = primary();
    ASSERT_TRUE(guard);
    TempFolder elsewhere;
    // A space, a "|" and a byte that is not valid UTF-8 are all sent over the wire.
    const std::vector<std::string> arguments = {"zuva", "a b", "zuva://auth/callback?token=x|y", "caf\xe9"};
    // The child first moves to another folder, so the hand-off must carry the child's folder
    // rather than this process's; exit codes 2 and 3 tell which step failed.
    const pid_t child = fork_child([&] {
        if (::chdir(elsewhere.path().c_str()) != 0)
            return 2;
        auto claim = claim_instance(id_, arguments);
        return claim.ok() && claim->kind == Kind::HandedOff ? 0 : 3;
    });
    ASSERT_GT(child, 0);
    // wait_child is given main_, so the child's hand-off can be handled while the test waits for
    // the child.
    EXPECT_EQ(wait_child(child, main_), 0);
    ASSERT_EQ(received_.size(), 1u);
    // The "|" splits the link into two arguments, and the invalid byte arrives replaced by a
    // three-byte sequence.
    EXPECT_EQ(
        received_[0],
        (HandOff{elsewhere.path(), {"zuva", "a b", "zuva://auth/callback?token=x", "y", "caf\xef\xbf\xbd"}}));
}

TEST_F(InstanceTest, KilledInstanceLeavesNothingThatBlocksTheNextStart) {
    // The child writes one byte once it is listening, so the kill below comes only after the
    // socket is bound and served.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = fork_child([&] {
        auto claim = claim_instance(id_, {"/usr/bin/zuva"});
        if (!claim.ok() || claim->kind != Kind::Primary)
            return 2;
        if (!claim->guard->start_listening([](std::function<void()>) { return true; }, [](const HandOff&) {})
                 .ok()) {
            return 3;
        }
        (void)!::write(ready[1], "r", 1);
        // Waits forever, so that only SIGKILL ends the child and no clean-up runs.
        for (;;) ::pause();
    });
    ASSERT_GT(first, 0);
    ::close(ready[1]);
    char byte = 0;
    // The parent closed its copy of the write end first, so a child that dies early gives
    // end-of-file instead of a read that blocks.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    // The socket and lock files outlive the killed process, while the kernel drops its flock lock
    // when the process's descriptors close.
    ASSERT_TRUE(is_socket(socket_path())) << "the killed instance left its socket";
    ASSERT_TRUE(std::filesystem::exists(lock_path()));

    // The new primary must take the free lock and replace the socket file that was left behind.
    auto guard = primary();
    ASSERT_TRUE(guard);
    EXPECT_EQ(second_launch(kLinkLaunch), Kind::HandedOff);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].arguments, kLinkLaunch);
}

TEST_F(InstanceTest, LockHeldWithoutAListeningSocketCarriesOnAlone) {
    // The test's own open of the lock file holds the lock as another instance would, while no
    // socket exists.
    base::UniqueFd lock(::open(lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(lock);
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);

    auto no_socket = claim_instance(id_, kLinkLaunch);
    ASSERT_TRUE(no_socket.ok());
    // The lock is taken and there is nobody to hand off to, so the launch runs alone and holds
    // nothing.
    EXPECT_EQ(no_socket->kind, Kind::Alone);
    EXPECT_FALSE(no_socket->guard);

    {  // a socket file that nobody listens on any more
        // A claim under another identifier binds a real socket, which is then renamed to this
        // identifier's path; the assert after the block shows the file stays once that guard is
        // gone.
        auto starting = claim_instance(id_ + "-x", {"p"});
        ASSERT_TRUE(starting.ok());
        ASSERT_EQ(starting->kind, Kind::Primary);
        ASSERT_EQ(::rename(starting->guard->socket_path().c_str(), socket_path().c_str()), 0);
    }
    ASSERT_TRUE(is_socket(socket_path()));
    // A socket file that nobody accepts on is no hand-off target, so the launch runs alone again.
    auto refused = claim_instance(id_, kLinkLaunch);
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(refused->kind, Kind::Alone);
}

TEST_F(InstanceTest, MessagesItDoesNotTakeAreClosedUnansweredAndForgotten) {
    auto guard = primary();
    ASSERT_TRUE(guard);
    const std::string text = encode_hand_off_text("/w", {"/p", "zuva://auth/linked?ok"});
    // Keeps the 4 tag bytes of a real frame and adds length bytes that read as 0x00100001 =
    // 1048577, with only the 6 bytes of "/w|/p\0" after them.
    const std::string oversized_header =
        encode_frame(kHandOffTag, "").substr(0, 4) + "\x01\x00\x10\x00"s;  // 1 MiB + 1
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Wrong tags (among them the hand-off tag with its bytes swapped), a body that is too long,
    // and cut frames must each be closed without an acknowledgement.
    const std::vector<Case> cases = {
        {"tag 0", encode_frame(0, text)},
        {"tag 1541", encode_frame(1541, text)},
        {"tag 1543", encode_frame(1543, text)},
        {"1542 in the other byte order", encode_frame(0x06060000, text)},
        {"over 1 MiB", encode_frame(kHandOffTag, std::string(kMaxTextBytes + 1, 'a'))},
        {"header claims 1 MiB + 1", oversized_header + "/w|/p\0"s},
        {"shorter than its header says", encode_frame(kHandOffTag, text).substr(0, 12)},
        {"half a header", "\x06\x06"s},
    };
    for (const Case& c : cases) {
        // Closing our end after the bytes tells the instance that no more is coming.
        auto peer = std::async(std::launch::async, [&] {
            base::UniqueFd fd = connect_raw(socket_path());
            if (!fd)
                return Answer::StillOpen;
            (void)send_raw(fd.get(), c.bytes);
            ::shutdown(fd.get(), SHUT_WR);
            return wait_answer(fd.get(), 10000ms);
        });
        ASSERT_TRUE(main_.pump_until([&] { return peer.wait_for(0s) == std::future_status::ready; }));
        // No case reaches the handler; the check below finds only the good message in received_.
        EXPECT_EQ(peer.get(), Answer::ClosedUnanswered) << c.name;
    }
    // A good message after all of them is the first and only one handled.
    EXPECT_EQ(raw_message(encode_frame(kHandOffTag, text)), Answer::Acknowledged);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0], (HandOff{"/w", {"/p", "zuva://auth/linked?ok"}}));
}

TEST_F(InstanceTest, SecondLaunchOverTheLimitIsHandedOffWithoutItsArguments) {
    auto guard = primary();
    ASSERT_TRUE(guard);
    EXPECT_EQ(second_launch({"/usr/bin/zuva", "zuva://auth/linked?ok", std::string(kMaxTextBytes, 'a')}),
              Kind::HandedOff);
    ASSERT_EQ(received_.size(), 1u) << "the running instance was not told";
    // The running instance still learns of the launch and gets the folder, but the arguments are
    // replaced by one empty string.
    EXPECT_EQ(received_[0], (HandOff{here(), {""}}));
}

TEST_F(InstanceTest, MessageOfExactlyTheLimitIsTaken) {
    auto guard = primary();
    ASSERT_TRUE(guard);
    // The 6 bytes of "/w|/p|", kMaxTextBytes - 7 letters and the final NUL add up to exactly
    // kMaxTextBytes.
    std::string text = "/w|/p|" + std::string(kMaxTextBytes - 7, 'a') + "\0"s;
    ASSERT_EQ(text.size(), kMaxTextBytes);
    EXPECT_EQ(raw_message(encode_frame(kHandOffTag, text)), Answer::Acknowledged);
    ASSERT_EQ(received_.size(), 1u);
    ASSERT_EQ(received_[0].arguments.size(), 2u);
    // The text splits at "|" into the folder "/w" and the two arguments "/p" and the letters.
    EXPECT_EQ(received_[0].arguments[1].size(), kMaxTextBytes - 7);
}

TEST_F(InstanceTest, SilentPeerHoldsUpNobodyAndIsDroppedLater) {
    auto guard = primary();
    ASSERT_TRUE(guard);
    // silent sends nothing and slow sends only the first 10 bytes of a frame, so each leaves a
    // peer that the instance must wait on.
    base::UniqueFd silent = connect_raw(socket_path());
    base::UniqueFd slow = connect_raw(socket_path());
    ASSERT_TRUE(silent && slow);
    ASSERT_TRUE(send_raw(slow.get(), encode_frame(kHandOffTag, "/w|/p\0"s).substr(0, 10)));

    EXPECT_EQ(second_launch(kLinkLaunch), Kind::HandedOff);
    EXPECT_EQ(received_.size(), 1u);
    // A zero wait only looks: silent's connection is still open after the launch has been served.
    EXPECT_EQ(wait_answer(silent.get(), 0ms), Answer::StillOpen) << "served before the silent peer";

    // Both are closed once their time is up (kMessageDeadline), unanswered.
    EXPECT_EQ(wait_answer(silent.get(), kMessageDeadline + 5s), Answer::ClosedUnanswered);
    // slow connected at about the same moment as silent, so its time is up as well.
    EXPECT_EQ(wait_answer(slow.get(), 5s), Answer::ClosedUnanswered);
    EXPECT_EQ(received_.size(), 1u);
}

TEST_F(InstanceTest, MoreSilentPeersThanItServesAtOnceOnlyDelayALaunch) {
    auto guard = primary();
    ASSERT_TRUE(guard);
    std::vector<base::UniqueFd> silent;
    // Four more idle connections than kMaxPendingPeers.
    for (std::size_t i = 0; i < kMaxPendingPeers + 4; ++i) {
        silent.push_back(connect_raw(socket_path()));
        ASSERT_TRUE(silent.back());
    }
    // The launch still gets through, though it may wait while the earlier peers time out.
    EXPECT_EQ(second_launch(kLinkLaunch), Kind::HandedOff);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].arguments, kLinkLaunch);
}

TEST_F(InstanceTest, PeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    auto guard = primary();
    ASSERT_TRUE(guard);
    // Open the way through the file system, so that only the peer check stands in the way.
    ASSERT_EQ(::chmod(runtime_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(socket_path().c_str(), 0666), 0);
    const std::string frame = encode_frame(kHandOffTag, encode_hand_off_text("/w", {"/p", "x"}));
    const pid_t child = fork_child([&] {
        // The child switches to another group and user id before connecting; exit 0 means the
        // connection was closed unanswered, and 2 to 6 tell which other outcome occurred.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 2;
        base::UniqueFd fd = connect_raw(socket_path());
        if (!fd)
            return 3;
        (void)send_raw(fd.get(), frame);
        switch (wait_answer(fd.get(), 10000ms)) {
            case Answer::ClosedUnanswered:
                return 0;
            case Answer::Acknowledged:
                return 4;
            case Answer::StillOpen:
                return 5;
        }
        return 6;
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(wait_child(child, main_), 0);
    // The foreign message never reached the handler, and the instance still serves its own user
    // afterwards.
    EXPECT_TRUE(received_.empty());

    EXPECT_EQ(second_launch(kLinkLaunch), Kind::HandedOff);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].arguments, kLinkLaunch);
}

TEST_F(InstanceTest, MainThreadGoneLeavesTheLaunchUnansweredButHandedOff) {
    auto claim = claim_instance(id_, {"/usr/bin/zuva"});
    ASSERT_TRUE(claim.ok());
    ASSERT_EQ(claim->kind, Kind::Primary);
    bool called = false;
    // The poster returns false, refusing every task as a main thread that has gone would, so the
    // handler is never run.
    ASSERT_TRUE(claim->guard
                    ->start_listening([](std::function<void()>) { return false; },
                                      [&](const HandOff&) { called = true; })
                    .ok());
    // The sender gets no acknowledgement, yet a later claim_instance still reports HandedOff
    // rather than running alone.
    EXPECT_EQ(send_hand_off(socket_path(), encode_hand_off_text("/w", {"/p"})), SendOutcome::Unanswered);
    auto second = claim_instance(id_, kLinkLaunch);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->kind, Kind::HandedOff);
    EXPECT_FALSE(called);
}

TEST_F(InstanceTest, HandOffsQueuedBeforeListeningAreServedOnceItStarts) {
    auto claim = claim_instance(id_, {"/usr/bin/zuva"});
    ASSERT_TRUE(claim.ok());
    ASSERT_EQ(claim->kind, Kind::Primary);
    // The socket is already bound, so the second launch connects and waits even before
    // start_listening is called.
    auto launch = std::async(std::launch::async, [&] {
        auto second = claim_instance(id_, kLinkLaunch);
        return second.ok() ? second->kind : Kind::Alone;
    });
    EXPECT_EQ(launch.wait_for(200ms), std::future_status::timeout) << "waits in the queue";
    ASSERT_TRUE(claim->guard->start_listening(main_.poster(), recorder()).ok());
    ASSERT_TRUE(main_.pump_until([&] { return launch.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(launch.get(), Kind::HandedOff);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].arguments, kLinkLaunch);
}

TEST_F(InstanceTest, ListeningTwiceOrWithoutAHandlerIsAnError) {
    auto claim = claim_instance(id_, {"/usr/bin/zuva"});
    ASSERT_TRUE(claim.ok());
    ASSERT_EQ(claim->kind, Kind::Primary);
    // An empty handler is refused and does not use up the one start; after the first successful
    // call, a second call is refused.
    EXPECT_FALSE(claim->guard->start_listening(main_.poster(), {}).ok());
    EXPECT_TRUE(claim->guard->start_listening(main_.poster(), recorder()).ok());
    EXPECT_FALSE(claim->guard->start_listening(main_.poster(), recorder()).ok());
}

TEST_F(InstanceTest, IdentifierThatIsNotAFileNameIsAnError) {
    // A slash in the identifier, or an empty identifier, cannot give lock and socket file names.
    EXPECT_FALSE(claim_instance("a/b", kLinkLaunch).ok());
    EXPECT_FALSE(claim_instance("", kLinkLaunch).ok());
}

TEST(InstanceWithoutRuntimeDir, UsesAPrivateFolderUnderTmp) {
    // With XDG_RUNTIME_DIR unset, the folder is /tmp/<identifier>-<effective user id>.
    ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
    const std::string id = unique_identifier();
    const std::string folder = "/tmp/" + id + "-" + std::to_string(::geteuid());
    {
        auto claim = claim_instance(id, {"/usr/bin/zuva"});
        ASSERT_TRUE(claim.ok());
        ASSERT_EQ(claim->kind, Kind::Primary);
        EXPECT_EQ(claim->guard->socket_path(), folder + "/" + id + "-sic");
        struct stat info {};
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
        // Only the owner may enter the folder; the 07777 mask also catches set-id and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
    // The folder is removed here once the guard is gone.
    std::filesystem::remove_all(folder);
}

TEST(InstanceWithoutRuntimeDir, RefusedFolderCarriesOnAlone) {
    ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
    const std::string id = unique_identifier();
    const std::string folder = "/tmp/" + id + "-" + std::to_string(::geteuid());
    // chmod follows mkdir because the umask may strip bits from the mode given to mkdir.
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // A folder that others can write to is refused, so the launch runs alone and creates nothing
    // in it.
    auto claim = claim_instance(id, {"/usr/bin/zuva"});
    ASSERT_TRUE(claim.ok());
    EXPECT_EQ(claim->kind, Kind::Alone);
    EXPECT_FALSE(claim->guard);
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing made in a folder others can reach";
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zuva::instance
