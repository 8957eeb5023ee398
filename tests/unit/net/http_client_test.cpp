// The HTTPS client against the stand-in service over real TLS: bodies, statuses and the bounds.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/http_client.hpp"
#include "support/standin.hpp"

namespace zuva::net {
namespace {

// Drives HttpClient and http_get_text over real TLS against one Standin service shared by the
// whole suite; SetUp resets it before each test. Most body and status checks are rows of
// kTextCases. In each row, Arrange installs routes on the service and UrlOf builds the address.
// The Table test then runs one fetch and checks the whole text, only its length, or a part of the
// error message. The other tests read the service's request log and stats to check headers,
// connection reuse, redirects, the reported head, sink and header callbacks, and per-thread
// clients. kCap is 10 × 1024 × 1024 bytes, the default body cap that kLarger's message names.
constexpr std::size_t kCap = 10'485'760;
// One MiB past the cap, so chunked and gzip bodies of this size must be cut off while they arrive
// rather than read whole.
constexpr std::size_t kElevenMiB = 11 * 1024 * 1024;
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// Any test that calls standin() must use this fixture, because the service exists only between
// SetUpTestSuite and TearDownTestSuite.
class HttpClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { standin_ = std::make_unique<test::Standin>(); }
    static void TearDownTestSuite() { standin_.reset(); }
    // Runs before each test, so the counts and request logs a test checks come only from that
    // test's own requests.
    void SetUp() override { standin_->reset(); }

    static test::Standin& standin() { return *standin_; }
    // Points verification at the service's test CA file. Without it only the system roots are used
    // and the handshake fails, as the test_ca_not_in_the_system_bundle row shows.
    static HttpClientOptions trusting_standin() {
        HttpClientOptions options;
        options.ca_file = standin_->ca_file();
        return options;
    }

  private:
    // Static, so one service with its port and certificates serves every test in the suite.
    static inline std::unique_ptr<test::Standin> standin_;
};

// --- http_get_text: one table of bodies and statuses -----------------------------------------------

using Arrange = std::function<void(test::Standin&)>;
using UrlOf = std::function<std::string(const test::Standin&)>;

// One row of the table: ok decides whether body and size are checked or error_part is searched for
// in the message.
struct TextCase {
    std::string name;
    Arrange arrange;
    UrlOf url;
    bool ok = false;
    std::optional<std::string> body;  // when ok: the whole text
    std::optional<std::size_t> size;  // when ok: only its length (large bodies)
    std::string error_part;           // when failing: a part of the message
    bool trust_standin = true;        // false: only the system's bundle of public roots
    std::chrono::seconds stall{2};    // shortened stall guard so that stalled answers end quickly
};

// Keeps ctest's names short: the case's name instead of its bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

// Expects success with exactly this text.
TextCase reads(std::string name, Arrange arrange, UrlOf url, std::string body) {
    TextCase c;
    c.name = std::move(name);
    c.arrange = std::move(arrange);
    c.url = std::move(url);
    c.ok = true;
    c.body = std::move(body);
    return c;
}

// Reuses reads, then swaps the exact text for a length check, so the expected 10 MiB string is
// never built or compared.
TextCase reads_size(std::string name, Arrange arrange, UrlOf url, std::size_t size) {
    TextCase c = reads(std::move(name), std::move(arrange), std::move(url), "");
    c.body.reset();
    c.size = size;
    return c;
}

// Leaves ok false, so the test expects a failure and looks for error_part inside the message.
TextCase fails(std::string name, Arrange arrange, UrlOf url, std::string error_part) {
    TextCase c;
    c.name = std::move(name);
    c.arrange = std::move(arrange);
    c.url = std::move(url);
    c.error_part = std::move(error_part);
    return c;
}

// Only the system's bundle of public roots, which does not hold the stand-in's test CA.
TextCase untrusted(TextCase c) {
    c.trust_standin = false;
    return c;
}

// Arrange for rows that need nothing beyond the routes the service already answers.
void nothing(test::Standin&) {}
// The tray URL every tray row fetches, token query included.
std::string tray(const test::Standin& s) {
    return s.url("/api/desktop/tray?token=0123456789abcdef");
}
// Copies path into the closure, because the URL can only be built once the test runs and the
// service's port is known.
UrlOf at(std::string path) {
    return [path](const test::Standin& s) { return s.url(path); };
}

// repeat multiplies body, so body_route("z", kCap) gives a body of exactly kCap bytes, as the
// body_at_the_cap_is_read row expects.
test::StandinRoute body_route(std::string body, std::size_t repeat = 1) {
    test::StandinRoute route;
    route.body = std::move(body);
    route.repeat = repeat;
    return route;
}

// The tray path answers with `route` in place of the tray state.
Arrange tray_route(test::StandinRoute route) {
    return [route](test::Standin& s) { s.set_route("/api/desktop/tray", route); };
}
// Large bodies go on /big, fetched with at("/big"), which keeps them off the tray path.
Arrange big_route(test::StandinRoute route) {
    return [route](test::Standin& s) { s.set_route("/big", route); };
}
// Sets only the tray's own body and status instead of replacing its whole route.
Arrange tray_body(std::string body, int status = 200) {
    return [body, status](test::Standin& s) { s.set_tray_body(body, status); };
}

// A chunked answer has no Content-Length, so the cap cannot be judged from the head and must be
// enforced as bytes arrive.
test::StandinRoute chunked(test::StandinRoute route) {
    route.chunked = true;
    return route;
}
// Compressed on the wire, and the cap counts decoded bytes: about 11 KiB of gzip inflating to 11
// MiB still fails.
test::StandinRoute gzipped(test::StandinRoute route) {
    route.gzip = true;
    return route;
}
// A 302 carrying only a Location, with no body set.
test::StandinRoute redirect_to(std::string location) {
    test::StandinRoute route;
    route.status = 302;
    route.redirect = std::move(location);
    return route;
}
// Stops after this many body bytes, here 5 of the 17-byte state body, leaving the client waiting
// until its stall guard ends the request.
test::StandinRoute stalled_after(std::size_t bytes) {
    test::StandinRoute route = body_route(R"({"state":"green"})");
    route.stall_after = bytes;
    return route;
}
// Delays the whole answer. Against the 2-second stall guard, a delay of 3600 seconds ends as too
// slow before any head arrives.
test::StandinRoute delayed(double seconds) {
    test::StandinRoute route = body_route(R"({"state":"green"})");
    route.delay_seconds = seconds;
    return route;
}

// Parts of failure messages; a failing row passes when its part appears anywhere in the message.
const std::string kLarger = "larger than 10485760";
const std::string kNotHttps = "Protocol \"http\" not supported";

// Each row becomes its own test, named by its name field.
const TextCase kTextCases[] = {
    reads("state_body", tray_body(R"({"state":"green"})"), tray, R"({"state":"green"})"),
    fails("status_500_is_an_error", tray_body(R"({"state":"red"})", 500), tray, "500"),
    fails("status_400_is_an_error", tray_body(R"({"state":"red"})", 400), tray, "400"),
    reads("status_399_is_read", tray_body(R"({"state":"red"})", 399), tray, R"({"state":"red"})"),
    reads("invalid_utf8_replaced", tray_body("{\"state\":\"gr\xFF\xE2\x82\"}\xC3"), tray,
          "{\"state\":\"gr" + R + R + "\"}" + R),
    reads_size("body_at_the_cap_is_read", big_route(body_route("z", kCap)), at("/big"), kCap),
    fails("body_one_past_the_cap_fails", big_route(body_route("z", kCap + 1)), at("/big"), kLarger),
    fails("chunked_11_mib_fails_at_the_cap", big_route(chunked(body_route("x", kElevenMiB))), at("/big"),
          kLarger),
    reads("small_gzip_body_decoded", tray_route(gzipped(body_route(R"({"state":"yellow"})"))), tray,
          R"({"state":"yellow"})"),
    // About 11 KiB on the wire.
    fails("gzip_inflating_past_the_cap_fails", tray_route(gzipped(body_route("0", kElevenMiB))), tray,
          kLarger),
    reads("five_redirects_followed", tray_body(R"({"state":"green"})"),
          at("/redirect/5?to=/api/desktop/tray"), R"({"state":"green"})"),
    fails("six_redirects_refused", tray_body(R"({"state":"green"})"), at("/redirect/6?to=/api/desktop/tray"),
          "redirect"),
    fails("redirect_to_file_refused", tray_route(redirect_to("file:///etc/hostname")), tray, "file"),
    // A request that starts on https stays on https: anyone on the path could answer plain http.
    fails(
        "redirect_to_plain_http_refused",
        [](test::Standin& s) { s.set_route("/api/desktop/tray", redirect_to(s.plain_url("/control/ping"))); },
        tray, kNotHttps),
    fails(
        "redirect_to_plain_http_in_capitals_refused",
        [](test::Standin& s) {
            s.set_route("/api/desktop/tray", redirect_to("HTTP" + s.plain_url("/control/ping").substr(4)));
        },
        tray, kNotHttps),
    fails(
        "https_chain_ending_on_plain_http_refused", nothing,
        [](const test::Standin& s) { return s.url("/redirect/3?to=" + s.plain_url("/control/ping")); },
        kNotHttps),
    fails(
        "file_url_refused", nothing, [](const test::Standin&) { return std::string("file:///etc/hostname"); },
        "file"),
    fails("stall_mid_body_ends", tray_route(stalled_after(5)), tray, "too slow"),
    fails("stall_before_the_head_ends", tray_route(delayed(3600)), tray, "too slow"),
    fails(
        "wrong_host_certificate_fails", nothing,
        [](const test::Standin& s) { return s.wrong_host_url("/api/desktop/tray"); }, "host name"),
    fails(
        "expired_certificate_fails", nothing,
        [](const test::Standin& s) { return s.expired_url("/api/desktop/tray"); }, "expired"),
    untrusted(fails("test_ca_not_in_the_system_bundle", nothing, tray, "certificate")),
    reads(
        "dev_host_name_matches", tray_body(R"({"state":"red"})"),
        [](const test::Standin& s) {
            // The same tray request under the host name api.zuva.localhost; reading the body means
            // the certificate is accepted for that name.
            return s.url("/api/desktop/tray?token=0123456789abcdef", "api.zuva.localhost");
        },
        R"({"state":"red"})"),
};

// The shared fixture plus a TextCase parameter.
class HttpGetText : public HttpClientTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(HttpGetText, Table) {
    const TextCase& c = GetParam();
    // Routes are installed before the URL is built and before the client exists.
    c.arrange(standin());
    // Default options carry no CA file, leaving only the system roots, which is what untrusted
    // rows need.
    HttpClientOptions options = c.trust_standin ? trusting_standin() : HttpClientOptions{};
    // Every row sets the stall guard, so stalled rows end after c.stall.
    options.stall_timeout = c.stall;
    HttpClient client(options);

    const Result<std::string> text = http_get_text(client, c.url(standin()));

    // On a mismatch the message shows a size or an error text rather than a body that may be 10
    // MiB long.
    ASSERT_EQ(text.ok(), c.ok) << (text.ok() ? "got a body of " + std::to_string(text->size()) + " bytes"
                                             : text.error().message);
    if (c.ok) {
        if (c.body) {
            EXPECT_EQ(*text, *c.body);
        }
        // Size-only rows never print or compare the large body itself.
        if (c.size) {
            EXPECT_EQ(text->size(), *c.size);
        }
    } else {
        EXPECT_NE(text.error().message.find(c.error_part), std::string::npos) << text.error().message;
    }
}

// Test names come from each row's name, so names must be unique and valid as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(BodiesAndStatuses, HttpGetText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& param) {
                             return std::string(param.param.name);
                         });

// --- connection reuse and what goes on the wire ----------------------------------------------------

TEST_F(HttpClientTest, TwentyRequestsMakeOneTlsHandshake) {
    // The same tray state answers all twenty requests.
    standin().set_tray_state("green");
    HttpClient client(trusting_standin());
    for (int i = 0; i < 20; ++i) {
        const Result<std::string> text = http_get_text(client, standin().url("/api/desktop/tray?token=00ff"));
        ASSERT_TRUE(text.ok()) << text.error().message;
        EXPECT_EQ(*text, R"({"state":"green"})");
    }
    const test::StandinStats stats = standin().stats();
    EXPECT_EQ(stats.requests, 20);
    // One handshake and one connection across twenty requests show the client keeps its TLS
    // connection between calls.
    EXPECT_EQ(stats.handshakes, 1);
    EXPECT_EQ(stats.connections, 1);
}

// Checks the whole request as received: method, version, path split from the query, user agent
// prefix, and no headers beyond the client's own.
TEST_F(HttpClientTest, SendsOnlyTheClientsOwnHeaders) {
    HttpClient client(trusting_standin());
    ASSERT_TRUE(http_get_text(client, standin().url("/api/desktop/tray?token=0123456789abcdef")).ok());

    const std::vector<test::StandinRequest> log = standin().requests();
    ASSERT_EQ(log.size(), 1u);
    const test::StandinRequest& r = log[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.version, "HTTP/1.1");
    EXPECT_EQ(r.path, "/api/desktop/tray");
    EXPECT_EQ(r.query, "token=0123456789abcdef");
    EXPECT_EQ(r.user_agent.rfind("zuva-net (libcurl/", 0), 0u) << r.user_agent;
    EXPECT_EQ(r.headers.at("accept"), "*/*");
    // gzip is offered on every request even when the caller sets no headers.
    EXPECT_EQ(r.headers.at("accept-encoding"), "gzip");
    EXPECT_EQ(r.headers.at("host"), "127.0.0.1:" + std::to_string(standin().port()));
    // Four headers in all; any extra header set by the client would break this count.
    EXPECT_EQ(r.headers.size(), 4u);
}

// A caller's user agent applies to the whole client, while a caller's Accept header applies to
// that one request only.
TEST_F(HttpClientTest, CallersAgentAndHeadersAreSent) {
    HttpClientOptions options = trusting_standin();
    options.user_agent = "zuva-updater/0.2.1";
    HttpClient client(options);
    HttpRequest request;
    request.url = standin().url("/desktop/latest.json");
    request.headers = {"Accept: application/json"};
    const Result<HttpResponse> response = client.get(request);
    ASSERT_TRUE(response.ok()) << response.error().message;
    // This route answers 204 No Content, with no body.
    EXPECT_EQ(response->status, 204);
    EXPECT_EQ(response->reason, "No Content");

    // A second request on the same client does not carry the first one's headers.
    HttpRequest plain;
    plain.url = standin().url("/desktop/latest.json");
    ASSERT_TRUE(client.get(plain).ok());

    const std::vector<test::StandinRequest> log = standin().requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].user_agent, "zuva-updater/0.2.1");
    EXPECT_EQ(log[0].headers.at("accept"), "application/json");
    EXPECT_EQ(log[1].headers.at("accept"), "*/*");
}

// The client hands libcurl a URL only when it differs from the last one: each request must still go
// where it asks, after another URL and after a redirect that took the handle elsewhere.
TEST_F(HttpClientTest, EachRequestGoesToItsOwnUrlOnAKeptHandle) {
    standin().set_route("/a", body_route("a"));
    standin().set_route("/b", body_route("b"));
    standin().set_route("/hop", redirect_to("/b"));
    HttpClient client(trusting_standin());
    const std::vector<std::pair<std::string, std::string>> asked = {
        {"/a", "a"}, {"/a", "a"}, {"/b", "b"}, {"/a", "a"}, {"/hop", "b"}, {"/hop", "b"}, {"/a", "a"}};
    for (const auto& [path, body] : asked) {
        const Result<std::string> text = http_get_text(client, standin().url(path));
        ASSERT_TRUE(text.ok()) << path << ": " << text.error().message;
        EXPECT_EQ(*text, body) << path;
    }
    std::vector<std::string> paths;
    for (const auto& request : standin().requests()) paths.push_back(request.path);
    // Each /hop appears as two requests, /hop then /b, because the redirect is followed on the
    // same kept handle; the following /a still goes to /a.
    EXPECT_EQ(paths, (std::vector<std::string>{"/a", "/a", "/b", "/a", "/hop", "/b", "/hop", "/b", "/a"}));
}

// --- the answer's head -------------------------------------------------------------------------------

TEST_F(HttpClientTest, ReportsStatusReasonAndDecimalLength) {
    struct Case {
        const char* path;
        int status;
        const char* reason;  // sent; empty: the stand-in's standard one, if any
        bool chunked;
        long expected_status;
        const char* expected_reason;
        std::optional<std::uint64_t> expected_length;
    };
    // 599 has no standard phrase, so its reason stays empty; /d is chunked, so no length is
    // reported.
    const Case cases[] = {
        {"/a", 404, "", false, 404, "Not Found", 5},
        {"/b", 500, "Gone Fishing", false, 500, "Gone Fishing", 5},
        {"/c", 599, "", false, 599, "", 5},
        {"/d", 200, "", true, 200, "OK", std::nullopt},
    };
    // All rows share one client, so each row also shows that no head field carries over from the
    // answer before it.
    HttpClient client(trusting_standin());
    for (const Case& c : cases) {
        test::StandinRoute route = body_route("hello");
        route.status = c.status;
        route.reason = c.reason;
        route.chunked = c.chunked;
        standin().set_route(c.path, route);

        HttpRequest request;
        request.url = standin().url(c.path);
        const Result<HttpResponse> response = client.get(request);
        ASSERT_TRUE(response.ok()) << c.path << ": " << response.error().message;
        EXPECT_EQ(response->status, c.expected_status) << c.path;
        EXPECT_EQ(response->reason, c.expected_reason) << c.path;
        EXPECT_EQ(response->content_length, c.expected_length) << c.path;
        EXPECT_EQ(response->body, "hello") << c.path;
    }
}

TEST_F(HttpClientTest, OnlyTheFinalAnswerCountsAfterRedirects) {
    test::StandinRoute route = body_route("x");
    route.status = 410;
    standin().set_route("/final", route);
    // A redirect's own body and head are not part of the answer.
    test::StandinRoute hop = redirect_to("/final");
    hop.reason = "Moved Elsewhere";
    hop.body = "this body belongs to the redirect";
    standin().set_route("/hop", hop);
    HttpClient client(trusting_standin());
    HttpRequest request;
    // The path goes through two /redirect hops, then /hop, then /final.
    request.url = standin().url("/redirect/2?to=/hop");
    const Result<HttpResponse> response = client.get(request);
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(response->status, 410);
    // Gone is 410's standard phrase; /final sets no reason of its own, and the redirect's "Moved
    // Elsewhere" must not leak through.
    EXPECT_EQ(response->reason, "Gone");
    // One byte: the length of "x", not of the redirect's body.
    EXPECT_EQ(response->content_length, 1u);
    EXPECT_EQ(response->body, "x");
}

// --- sinks, callbacks and the cap --------------------------------------------------------------------

TEST_F(HttpClientTest, CapStopsTheTransferBeforePassingBytesOn) {
    test::StandinRoute route = body_route("x", kElevenMiB);
    route.chunked = true;
    standin().set_route("/big", route);
    HttpClient client(trusting_standin());

    std::size_t delivered = 0;
    HttpRequest request;
    request.url = standin().url("/big");
    request.sink = [&](std::string_view chunk) {
        delivered += chunk.size();
        return true;
    };
    const Result<HttpResponse> response = client.get(request);
    // The sink always accepts, so only the cap can fail this request.
    ASSERT_FALSE(response.ok());
    // The sink never receives more than the cap, even though the answer carries no length.
    EXPECT_LE(delivered, kCap);
    EXPECT_GT(delivered, kCap - 1024 * 1024);  // it read up to the cap, not less

    // The client stays usable after an aborted transfer.
    EXPECT_TRUE(http_get_text(client, standin().url("/api/desktop/tray")).ok());
}

// body_cap 0 removes the limit, so all 11 MiB reach the sink. With a sink set, the body is not
// also kept in the response.
TEST_F(HttpClientTest, SinkTakesTheBodyAndNoCapWhenZero) {
    test::StandinRoute route = body_route("y", kElevenMiB);
    route.chunked = true;
    standin().set_route("/big", route);
    HttpClientOptions options = trusting_standin();
    options.body_cap = 0;
    HttpClient client(options);

    std::size_t delivered = 0;
    std::optional<long> status_seen_first;
    HttpRequest request;
    request.url = standin().url("/big");
    // The head must arrive before any body byte; delivered still being 0 here checks that order.
    request.on_headers = [&](const HttpResponse& head) {
        EXPECT_EQ(delivered, 0u);
        status_seen_first = head.status;
        return true;
    };
    request.sink = [&](std::string_view chunk) {
        delivered += chunk.size();
        return true;
    };
    const Result<HttpResponse> response = client.get(request);
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(status_seen_first, 200);
    EXPECT_EQ(delivered, kElevenMiB);
    EXPECT_TRUE(response->body.empty());
}

// A false return from either callback aborts the transfer, and get then fails.
TEST_F(HttpClientTest, CallbacksThatSayStopFailTheRequest) {
    standin().set_route("/small", body_route("small body"));
    HttpClient client(trusting_standin());

    HttpRequest stop_at_head;
    stop_at_head.url = standin().url("/small");
    stop_at_head.on_headers = [](const HttpResponse&) { return false; };
    EXPECT_FALSE(client.get(stop_at_head).ok());

    HttpRequest stop_in_body;
    stop_in_body.url = standin().url("/small");
    stop_in_body.sink = [](std::string_view) { return false; };
    EXPECT_FALSE(client.get(stop_in_body).ok());

    // A 204 has no body: the head still reaches the callback, and stopping there still fails.
    HttpRequest empty;
    empty.url = standin().url("/desktop/latest.json");
    bool head_seen = false;
    empty.on_headers = [&](const HttpResponse& head) {
        head_seen = head.status == 204;
        return false;
    };
    EXPECT_FALSE(client.get(empty).ok());
    EXPECT_TRUE(head_seen);
}

// The throw is held until the transfer has ended, then rethrown from get; the client stays usable
// afterwards, as the last fetch checks.
TEST_F(HttpClientTest, ExceptionInASinkComesOutAfterTheTransfer) {
    standin().set_route("/small", body_route("small body"));
    HttpClient client(trusting_standin());
    HttpRequest request;
    request.url = standin().url("/small");
    request.sink = [](std::string_view) -> bool { throw std::runtime_error("sink failed"); };
    EXPECT_THROW((void)client.get(request), std::runtime_error);
    EXPECT_TRUE(http_get_text(client, standin().url("/small")).ok());
}

// --- one client per thread ---------------------------------------------------------------------------

TEST_F(HttpClientTest, ClientsOnSeveralThreadsWorkApart) {
    standin().set_tray_state("yellow");
    constexpr int kThreads = 4;
    constexpr int kEach = 5;
    std::vector<int> successes(kThreads, 0);
    std::vector<std::thread> threads;
    const std::string url = standin().url("/api/desktop/tray");
    const HttpClientOptions options = trusting_standin();
    for (int t = 0; t < kThreads; ++t) {
        // Each thread builds its own HttpClient from the shared options; no client is shared
        // between threads.
        threads.emplace_back([&, t] {
            HttpClient client(options);
            for (int i = 0; i < kEach; ++i) {
                const Result<std::string> text = http_get_text(client, url);
                if (text.ok() && *text == R"({"state":"yellow"})") {
                    // Each thread writes only its own slot, so the counters need no lock.
                    ++successes[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int count : successes) {
        EXPECT_EQ(count, kEach);
    }
    // One handshake per client: each thread's five requests reuse that thread's own connection.
    EXPECT_EQ(standin().stats().handshakes, kThreads);
}

// The moved-to client carries on, and the moved-from client fails requests instead of sending
// them.
TEST_F(HttpClientTest, MovedFromClientFailsAndMovedToWorks) {
    HttpClient first(trusting_standin());
    HttpClient second = std::move(first);
    EXPECT_TRUE(http_get_text(second, standin().url("/api/desktop/tray")).ok());
    EXPECT_FALSE(
        http_get_text(first, standin().url("/api/desktop/tray")).ok());  // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace zuva::net
