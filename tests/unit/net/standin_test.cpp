// The stand-in's answers that the poll, updater and end-to-end tests lean on, read through the client.

#include <gtest/gtest.h>

#include <string>

#include "platform/net/http_client.hpp"
#include "support/standin.hpp"

namespace zuva::net {
namespace {

// Runs every test against one Standin made in SetUpTestSuite and destroyed in TearDownTestSuite,
// with reset() called before each test. The exact request, connection and handshake counts the
// tests assert only hold if that reset gives each test a fresh state.
class StandinService : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { standin_ = std::make_unique<test::Standin>(); }
    static void TearDownTestSuite() { standin_.reset(); }
    void SetUp() override { standin_->reset(); }

    static test::Standin& standin() { return *standin_; }
    static Result<HttpResponse> fetch(const std::string& path) {
        HttpClientOptions options;
        options.ca_file = standin_->ca_file();
        options.user_agent = "standin-test/1";
        HttpClient client(options);
        HttpRequest request;
        request.url = standin_->url(path);
        return client.get(request);
    }

  private:
    // Static so the static suite hooks can create and destroy it; inline lets it be defined inside
    // the class.
    static inline std::unique_ptr<test::Standin> standin_;
};

TEST_F(StandinService, ManifestAndDownloads) {
    Result<HttpResponse> none = fetch("/desktop/latest.json");
    ASSERT_TRUE(none.ok()) << none.error().message;
    EXPECT_EQ(none->status, 204);

    standin().set_manifest(R"({"version":"0.3.0"})");
    Result<HttpResponse> manifest = fetch("/desktop/latest.json");
    ASSERT_TRUE(manifest.ok());
    EXPECT_EQ(manifest->status, 200);
    EXPECT_EQ(manifest->body, R"({"version":"0.3.0"})");

    // The length 11 is passed so the embedded NUL and the bytes after it are kept; built from the
    // bare literal, the string would stop at the NUL.
    const std::string bytes("MZ\0\x01\xFF\xFE tail", 11);
    standin().put_file("/downloads/ZUVA 0.3.0.exe", bytes);
    Result<HttpResponse> file = fetch("/downloads/ZUVA%200.3.0.exe");
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->body, bytes);
    EXPECT_EQ(file->content_length, bytes.size());

    standin().remove_file("/downloads/ZUVA 0.3.0.exe");
    standin().clear_manifest();
    EXPECT_EQ(fetch("/downloads/ZUVA%200.3.0.exe")->status, 404);
    EXPECT_EQ(fetch("/desktop/latest.json")->status, 204);
}

TEST_F(StandinService, PagesAndTheRequestLog) {
    Result<HttpResponse> page = fetch("/marketplace");
    ASSERT_TRUE(page.ok());
    EXPECT_NE(page->body.find("standin-test/1"), std::string::npos);  // the User-Agent it received
    EXPECT_NE(page->body.find("/api/auth/steam\""), std::string::npos);
    EXPECT_NE(page->body.find("set_tray_state"), std::string::npos);

    Result<HttpResponse> sign_in = fetch("/api/auth/steam");
    ASSERT_TRUE(sign_in.ok());
    EXPECT_NE(sign_in->body.find("zuva://auth/callback?token="), std::string::npos);

    ASSERT_TRUE(fetch("/api/desktop/tray?token=0123456789abcdef").ok());
    const std::vector<test::StandinRequest> log = standin().requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].path, "/marketplace");
    EXPECT_EQ(log[2].path, "/api/desktop/tray");
    EXPECT_EQ(log[2].query, "token=0123456789abcdef");
    EXPECT_EQ(log[2].user_agent, "standin-test/1");
    EXPECT_EQ(log[2].listener, "https");
    // Three fetches make three clients, hence three handshakes.
    EXPECT_EQ(standin().stats().handshakes, 3);  // a client per fetch
    EXPECT_TRUE(standin().wait_for_requests(3));
}

// The client refuses an expired certificate inside the handshake, but checks the host name only once
// the handshake is done: the server then sees a completed handshake and no request.
TEST_F(StandinService, RefusedCertificatesAreCounted) {
    HttpClientOptions options;
    options.ca_file = standin().ca_file();
    HttpClient client(options);
    EXPECT_FALSE(http_get_text(client, standin().expired_url("/")).ok());
    EXPECT_FALSE(http_get_text(client, standin().wrong_host_url("/")).ok());
    ASSERT_TRUE(standin().wait_until(
        [](const test::StandinStats& s) { return s.handshakes + s.failed_handshakes == 2; }));
    const test::StandinStats stats = standin().stats();
    EXPECT_EQ(stats.requests, 0);
    EXPECT_EQ(stats.connections, 2);
    EXPECT_EQ(stats.failed_handshakes, 1);
    EXPECT_EQ(stats.handshakes, 1);
}

}  // namespace
}  // namespace zuva::net
