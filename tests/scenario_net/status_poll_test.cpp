// The status poll against the stand-in on the build's status origin, over real TLS.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "lib/tray/status_poll.hpp"
#include "lib/tray/tray_menu.hpp"
#include "lib/tray/tray_state.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/tasks.hpp"
#include "scenario/harness.hpp"
#include "support/standin.hpp"

namespace zuva::testing {
namespace {

using namespace std::chrono_literals;

class StatusPoll : public ::testing::Test {
  protected:
    // GoogleTest reports every test of a suite whose SetUpTestSuite failed as skipped: the reason is
    // kept instead, and each test fails with it.
    static void SetUpTestSuite() {
        try {
            standin_ =
                new test::Standin(test::StandinOptions{ZUVA_STANDIN_CERT_DIR, {}, {}, ZUVA_STANDIN_PORT});
        } catch (const std::exception& error) {
            start_error_ = error.what();
        }
    }
    static void TearDownTestSuite() {
        delete standin_;
        standin_ = nullptr;
        start_error_.clear();
    }
    void SetUp() override {
        if (!standin_)
            GTEST_FAIL() << "the stand-in on port " << ZUVA_STANDIN_PORT
                         << " did not start: " << start_error_;
        standin_->reset();
        f.create_tray();
    }
    // Runs `attempts` attempts on a thread of their own, as the program does.
    void poll(long attempts, std::chrono::milliseconds interval = 10ms) {
        // The thread captures by reference, which holds because it is joined on the next line. The
        // options are given as {interval, attempts}, so poll(20, 1ms) makes twenty attempts one
        // millisecond apart.
        std::thread thread([&] { poll_tray_status(*f.app, "0123456789abcdef", {interval, attempts}); });
        thread.join();
        f.on_main([] {});  // let the posted closures run
    }
    // A state that is applied leaves one "tray.tooltip" effect line, so this count grows by one
    // per applied change. It counts from the fixture's start, which is why tests compare against a
    // count taken beforehand.
    std::size_t applied() const { return lines_with(f.effects(), "tray.tooltip").size(); }

    // Other programs' polls may reach the same port (scenarios running beside these tests), so only
    // the requests that carry this test's token count.
    static std::vector<test::StandinRequest> our_requests() {
        std::vector<test::StandinRequest> ours;
        for (auto& request : standin_->requests())
            if (request.query == "token=0123456789abcdef")
                ours.push_back(std::move(request));
        return ours;
    }
    // Each kept connection has one id, so a set of size one means every request shared one
    // connection and one TLS handshake.
    static std::set<long> connections_of(const std::vector<test::StandinRequest>& requests) {
        std::set<long> connections;
        for (const auto& request : requests) connections.insert(static_cast<long>(request.connection));
        return connections;
    }

    static test::Standin* standin_;
    static std::string start_error_;
    AppFixture f;
};
test::Standin* StatusPoll::standin_ = nullptr;
std::string StatusPoll::start_error_;

// The cases show the rules. The marker must be exactly "state":" with no space and the same letter
// case. The first match wins, even inside a nested object. An unterminated value runs to the end
// of the body, and the value stops at the first quote without undoing escapes, so a\"b gives a\.
TEST(ExtractTrayState, ScansForTheExactMarker) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {R"({"state":"green"})", "green"},
        {R"({"state": "green"})", std::nullopt},
        {R"({"state":""})", ""},
        {R"({"state":"gr)", "gr"},
        {R"({"state":"a\"b"})", "a\\"},
        {R"({"outer":{"state":"red"},"state":"green"})", "red"},
        {R"({"State":"red"})", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [body, state] : cases) {
        auto found = extract_tray_state(body);
        EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, state) << body;
    }
}

TEST_F(StatusPoll, OneAttemptPerBody) {
    struct Case {
        std::string body;
        int status;
        std::optional<std::string> applied;
    };
    // Unlike extraction, an empty state is never applied. A 500 or 404 status is not applied even
    // when its body holds a state. A stray 0xFF byte is expected back as the three bytes given, so
    // the state is still applied rather than refused.
    const Case cases[] = {
        {R"({"state":"green"})", 200, "green"},
        {R"({"state": "green"})", 200, std::nullopt},
        {R"({"state":""})", 200, std::nullopt},
        {R"({"state":"ye)", 200, "ye"},
        {R"({"state":"a\"b"})", 200, "a\\"},
        {R"({"x":{"state":"red"}})", 200, "red"},
        {R"({"state":"red"})", 500, std::nullopt},
        {R"({"state":"red"})", 404, std::nullopt},
        {"{\"state\":\"gr\xFF\"}", 200, "gr\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        standin_->set_tray_body(c.body, c.status);
        // The sentinel is set on the main thread before each case, so a case that applies nothing
        // leaves "unchanged" in place. Leftover colour from the previous case cannot hide such a
        // failure.
        f.on_main([&] { CURRENT_TRAY_COLOR.lock().value() = "unchanged"; });
        const auto before = applied();
        poll(1);
        if (c.applied) {
            EXPECT_EQ(applied(), before + 1) << c.body;
            EXPECT_EQ(current_tray_color(), *c.applied) << c.body;
        } else {
            EXPECT_EQ(applied(), before) << c.body;
            EXPECT_EQ(current_tray_color(), "unchanged") << c.body;
        }
    }
}

TEST_F(StatusPoll, SendsTheTokenAndPostsOnlyChanges) {
    standin_->set_tray_state("green");
    poll(5);
    // All five attempts read green, and only the first differs from the sentinel-free start, so
    // just one change is posted.
    EXPECT_EQ(applied(), 1u);  // an unchanged state costs the main thread nothing
    auto requests = our_requests();
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& request : requests) EXPECT_EQ(request.path, "/api/desktop/tray");
    // 5 polls over one kept connection: one TLS handshake.
    EXPECT_EQ(connections_of(requests).size(), 1u);
}

TEST_F(StatusPoll, ChangesAreEachPosted) {
    const char* states[] = {"green", "red", "green"};
    standin_->set_tray_state(states[0]);
    std::thread thread([&] { poll_tray_status(*f.app, "0123456789abcdef", {150ms, 3}); });
    for (std::size_t i = 1; i < 3; ++i) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The 10 s deadline stops a poll that never arrives from hanging the test. The
        // expectations below then fail instead.
        while (our_requests().size() < i && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        standin_->set_tray_state(states[i]);
    }
    thread.join();
    f.on_main([] {});
    EXPECT_EQ(applied(), 3u);
    EXPECT_EQ(current_tray_color(), "green");
}

TEST_F(StatusPoll, TwentyPollsMakeOneHandshake) {
    standin_->set_tray_state("yellow");
    poll(20, 1ms);
    auto requests = our_requests();
    EXPECT_EQ(requests.size(), 20u);
    EXPECT_EQ(connections_of(requests).size(), 1u);
}

TEST_F(StatusPoll, FirstAttemptAtOnceThenEveryThreeSeconds) {
    standin_->set_tray_state("green");
    std::vector<std::pair<std::chrono::milliseconds, std::size_t>> waits;  // interval, requests so far
    PollOptions options;  // the program's own settings, bounded to two attempts
    options.attempts = 2;
    // The hook stands in for the wait and records the interval along with the requests seen so
    // far. {3000ms, 1} shows the first request came before any wait, and the second entry shows a
    // wait also follows the last attempt.
    options.sleep = [&](std::chrono::milliseconds interval) {
        waits.emplace_back(interval, our_requests().size());
    };
    poll_tray_status(*f.app, "0123456789abcdef", options);
    using Wait = std::pair<std::chrono::milliseconds, std::size_t>;
    EXPECT_EQ(waits, (std::vector<Wait>{{3000ms, 1}, {3000ms, 2}}));
}

TEST_F(StatusPoll, KeepsItsLastStateThroughAnOutageAndPicksUpAfterIt) {
    // What the service answers at each attempt; the poll's own wait switches to the next answer.
    const std::pair<std::string, int> answers[] = {
        {R"({"state":"green"})", 200},
        {R"({"error":"unavailable"})", 503},
        {R"({"state":"red"})", 500},  // an error status is an outage even with a state in it
        {"", 502},
        {R"({"state":"green"})", 200},  // back, unchanged: nothing to post
        {R"({"state":"red"})", 200},
    };
    std::size_t next = 0;
    standin_->set_tray_body(answers[next].first, answers[next].second);
    PollOptions options{10ms, static_cast<long>(std::size(answers))};
    // The hook runs after each attempt, so attempt n+1 reads answers[n+1]. The bound stops the
    // wait after the sixth attempt from reading past the table.
    options.sleep = [&](std::chrono::milliseconds) {
        if (++next < std::size(answers))
            standin_->set_tray_body(answers[next].first, answers[next].second);
    };
    poll_tray_status(*f.app, "0123456789abcdef", options);
    f.on_main([] {});
    EXPECT_EQ(our_requests().size(), std::size(answers));
    const auto tooltips = lines_with(f.effects(), "tray.tooltip");
    ASSERT_EQ(tooltips.size(), 2u);  // green, then red: the outage and the unchanged green post nothing
    EXPECT_EQ(current_tray_color(), "red");
}

TEST_F(StatusPoll, AnOversizedBodyChangesNothing) {
    test::StandinRoute route;
    route.body = std::string(R"({"state":"red","pad":")");
    // The 22-byte body goes into 11 MiB exactly 524288 times, so 524289 copies make 11534358
    // bytes, just over 11 MiB. Sending it chunked means no length header announces the size in
    // advance.
    route.repeat = 11 * 1024 * 1024 / route.body.size() + 1;
    route.chunked = true;
    standin_->set_route("/api/desktop/tray", route);
    f.on_main([&] { CURRENT_TRAY_COLOR.lock().value() = "unchanged"; });
    poll(1);
    EXPECT_EQ(current_tray_color(), "unchanged");
}

// Plays someone on the path who answers plain http on loopback with a state of their choosing;
// records whether anybody asked.
class PlainHttpImpostor {
  public:
    PlainHttpImpostor() {
        // Port zero is left in the zeroed address, so bind takes any free loopback port.
        // getsockname then reads back which one was chosen.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(address.sin_port);
        // The thread starts only after the port is known, so url() is correct as soon as the
        // constructor returns.
        thread_ = std::thread([this] { serve(); });
    }
    PlainHttpImpostor(const PlainHttpImpostor&) = delete;
    PlainHttpImpostor& operator=(const PlainHttpImpostor&) = delete;
    // serve checks stop_ at least every 50 ms through its poll timeout, so the join returns
    // promptly without a connection arriving.
    ~PlainHttpImpostor() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/desktop/tray"; }
    bool contacted() const { return contacted_; }

  private:
    void serve() {
        while (!stop_) {
            pollfd watched{fd_, POLLIN, 0};
            if (::poll(&watched, 1, 50) <= 0)
                continue;
            const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                continue;
            // The flag is set on accept, before any bytes are read. Merely opening a connection to
            // the plain-http port therefore counts as contact.
            contacted_ = true;
            char request[4096];
            (void)::recv(peer, request, sizeof request, 0);
            // Content-Length 15 is the length of the 15-byte body {"state":"red"} that follows.
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Length: 15\r\nConnection: close\r\n\r\n{\"state\":\"red\"}";
            (void)::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(peer);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> contacted_{false};
    std::thread thread_;
};

TEST_F(StatusPoll, RedirectFromHttpsToPlainHttpChangesNothing) {
    PlainHttpImpostor impostor;
    struct Case {
        const char* name;
        std::string start;  // the tray path answers with a redirect here
    };
    const Case cases[] = {
        {"straight to http", impostor.url()},
        {"through two https hops", "/redirect/2?to=" + impostor.url()},
    };
    for (const Case& c : cases) {
        test::StandinRoute route;
        route.status = 302;
        route.redirect = c.start;
        standin_->set_route("/api/desktop/tray", route);
        f.on_main([&] { CURRENT_TRAY_COLOR.lock().value() = "unchanged"; });
        const auto before = applied();
        // Two attempts show the refusal holds on a repeat attempt too, not only on the first.
        poll(2);
        EXPECT_EQ(applied(), before) << c.name;
        EXPECT_EQ(current_tray_color(), "unchanged") << c.name;
        EXPECT_FALSE(impostor.contacted()) << c.name << ": the plain-http answer was asked for";
    }
    // The poll goes on as before once the service answers itself.
    standin_->reset();
    standin_->set_tray_state("green");
    poll(1);
    EXPECT_EQ(current_tray_color(), "green");
}

}  // namespace
}  // namespace zuva::testing
