#pragma once
// Test helper: runs the stand-in service (tools/standin) as a child process and drives it.
//
//   zuva::test::Standin standin;                       // starts it, certificates and all
//   standin.set_tray_state("green");                   // GET /api/desktop/tray now answers {"state":"green"}
//   HttpClientOptions options; options.ca_file = standin.ca_file();
//   ... request standin.url("/api/desktop/tray?token=0123456789abcdef") ...
//   EXPECT_EQ(standin.requests().back().query, "token=0123456789abcdef");
//   EXPECT_EQ(standin.stats().handshakes, 1);
//
// Every call that cannot reach the stand-in, or that it refuses, throws std::runtime_error, which
// GoogleTest reports as a failure of the test that made it. Header-only: include it and link nothing
// beyond the test (nlohmann-json is header-only too). Needs the ZUVA_SOURCE_DIR definition that
// zuva_test() gives every test target.
//
// Each Standin runs its own process on free loopback ports with its own test certificate authority,
// so tests may run in parallel. Starting one takes about a quarter of a second; suites that make
// many requests can share one (SetUpTestSuite) and call reset() between tests.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#ifndef ZUVA_SOURCE_DIR
#error "standin.hpp needs ZUVA_SOURCE_DIR (given by zuva_test())"
#endif

extern char** environ;

namespace zuva::test {

// A prepared answer for one path (PUT /control/route). A route wins over every built-in answer,
// the tray state, the manifest and put files, until reset() or remove_route().
struct StandinRoute {
    int status = 200;    // 302 is usual with `redirect`
    std::string reason;  // empty: the standard phrase for the status (or none)
    std::vector<std::pair<std::string, std::string>> headers;  // sent as given, after the defaults
    std::string body;                                          // any bytes
    std::size_t repeat = 1;                                    // the body is sent this many times in a row
    std::string content_type;                                  // empty: no Content-Type header
    bool gzip = false;                       // body (after repeat) gzip-compressed, Content-Encoding: gzip
    bool chunked = false;                    // Transfer-Encoding: chunked instead of Content-Length
    std::size_t chunk_size = 0;              // bytes per write (and per chunk); 0: 64 KiB
    double delay_seconds = 0;                // wait this long before the status line
    std::optional<std::size_t> stall_after;  // send this many body bytes, then stop flowing
    double stall_seconds = 3600;             // how long a stall lasts before the connection is closed
    std::string redirect;                    // when set: a Location header with this value
    bool close = false;                      // Connection: close after this answer
};

// One request that an HTTPS listener received, oldest first.
struct StandinRequest {
    int seq = 0;             // 1, 2, ... since the last reset() or clear_log()
    std::string listener;    // "https", "expired" or "wrong_host"
    int connection = 0;      // number of the TLS connection it came on (reuse shows as equal numbers)
    std::string method;      // "GET"
    std::string target;      // the request target as sent: path and query
    std::string path;        // without the query
    std::string query;       // without the "?"
    std::string version;     // "HTTP/1.1"
    std::string user_agent;  // empty when none was sent
    std::map<std::string, std::string> headers;  // names in lower case
};

// Counts since the last reset() or clear_log(), over all HTTPS listeners.
struct StandinStats {
    int requests = 0;
    // TLS handshakes completed on the stand-in's side (one per new connection). A client that refuses
    // the certificate's host name does so after the handshake: that counts here, with no request.
    int handshakes = 0;
    int failed_handshakes = 0;  // a client refused the certificate (expired, unknown CA) mid-handshake
    int connections = 0;        // TCP connections accepted
};

struct StandinOptions {
    // Folder for the CA and certificates; empty: a fresh one inside the stand-in's own temporary folder.
    // A folder made earlier with the same hosts is reused as it is.
    std::string cert_dir;
    // Names added to the certificates beside the dev hosts (app.zuva.localhost, api.zuva.localhost,
    // korvane.localhost, steamcommunity.localhost), localhost, 127.0.0.1 and ::1.
    std::vector<std::string> extra_hosts;
    // Host of the status API in the web pages' sign-in links; empty: api.zuva.localhost.
    std::string status_host;
    // The HTTPS port; 0 takes a free one. A fixed port is for builds whose hosts name it.
    int port = 0;
};

namespace standin_detail {

inline std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16) |
                       (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 2]));
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (i < bytes.size()) {
        auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) {
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += (i + 1 < bytes.size()) ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

inline std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One HTTP/1.0 exchange with the control listener (it closes after each answer). Kept apart from
// the product's client so that a fault there never hides behind the helper.
inline std::string control_exchange(int port, std::string_view method, std::string_view target,
                                    std::string_view body) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("stand-in control: socket: " + std::string(std::strerror(errno)));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("stand-in control: connect: " + std::string(std::strerror(errno)));
    }
    std::string message = std::string(method) + " " + std::string(target) +
                          " HTTP/1.0\r\nHost: 127.0.0.1\r\n" +
                          "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
    for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw std::runtime_error("stand-in control: send: " + std::string(std::strerror(errno)));
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw std::runtime_error("stand-in control: recv: " + std::string(std::strerror(errno)));
        }
        if (n == 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t head_end = answer.find("\r\n\r\n");
    if (head_end == std::string::npos || answer.compare(0, 5, "HTTP/") != 0) {
        throw std::runtime_error("stand-in control: no HTTP answer to " + std::string(target));
    }
    const std::string payload = answer.substr(head_end + 4);
    if (answer.compare(answer.find(' ') + 1, 3, "200") != 0) {
        throw std::runtime_error("stand-in control refused " + std::string(method) + " " +
                                 std::string(target) + ": " + payload);
    }
    return payload;
}

}  // namespace standin_detail

class Standin {
  public:
    // Starts the stand-in and waits until it listens; throws std::runtime_error when it cannot.
    explicit Standin(StandinOptions options = {}) {
        std::string folder_template =
            (std::filesystem::temp_directory_path() / "zuva-standin-XXXXXX").string();
        if (::mkdtemp(folder_template.data()) == nullptr) {
            throw std::runtime_error("stand-in: mkdtemp: " + std::string(std::strerror(errno)));
        }
        folder_ = folder_template;
        try {
            launch(options);
        } catch (...) {
            stop();
            throw;
        }
    }
    // Stops the process (SIGTERM, then waits for it) and removes its temporary folder.
    ~Standin() { stop(); }
    Standin(const Standin&) = delete;
    Standin& operator=(const Standin&) = delete;

    // --- where it listens ------------------------------------------------------------------------

    int port() const { return ports_.at("https"); }                  // valid certificate
    int expired_port() const { return ports_.at("expired"); }        // certificate expired yesterday
    int wrong_host_port() const { return ports_.at("wrong_host"); }  // certificate for another host only
    int control_port() const { return ports_.at("control"); }        // plain HTTP, the controls below
    const std::string& ca_file() const { return ca_file_; }          // PEM of the test CA: trust this
    const std::string& cert_dir() const { return cert_dir_; }

    // "https://<host>:<port><path_and_query>" on the valid-certificate listener. The host may be any
    // name on the certificate; libcurl resolves "*.localhost" to loopback by itself.
    std::string url(std::string_view path_and_query, std::string_view host = "127.0.0.1") const {
        return origin(host, port()) + std::string(path_and_query);
    }
    std::string expired_url(std::string_view path_and_query, std::string_view host = "127.0.0.1") const {
        return origin(host, expired_port()) + std::string(path_and_query);
    }
    std::string wrong_host_url(std::string_view path_and_query, std::string_view host = "127.0.0.1") const {
        return origin(host, wrong_host_port()) + std::string(path_and_query);
    }
    // "http://127.0.0.1:<control port><path>": a plain-HTTP address on loopback (for redirects to http).
    std::string plain_url(std::string_view path_and_query) const {
        return "http://127.0.0.1:" + std::to_string(control_port()) + std::string(path_and_query);
    }

    // --- what it answers ---------------------------------------------------------------------------

    // Back to the start: tray {"state":"gray"}, no manifest (204), no files, no routes, empty log and
    // counts; cuts short every delay and stall in progress.
    void reset() { control("POST", "/control/reset"); }
    // Empties the request log and the counts only.
    void clear_log() { control("POST", "/control/log/clear"); }

    // GET /api/desktop/tray answers with this body and status (application/json), whatever the token.
    void set_tray_body(std::string_view body, int status = 200) {
        control("PUT", "/control/tray?status=" + std::to_string(status), body);
    }
    // Shorthand for the body {"state":"<state>"} with status 200.
    void set_tray_state(std::string_view state) {
        control("POST", "/control/tray-state?state=" + standin_detail::percent_encode(state));
    }
    // GET /desktop/latest.json answers with this manifest text and status (application/json).
    void set_manifest(std::string_view json_text, int status = 200) {
        control("PUT", "/control/manifest?status=" + std::to_string(status), json_text);
    }
    // GET /desktop/latest.json answers 204 No Content again.
    void clear_manifest() { control("DELETE", "/control/manifest"); }
    // GET <path> answers 200 with these bytes (application/octet-stream, Content-Length). Paths under
    // /downloads/ that have no file answer 404.
    void put_file(std::string_view path, std::string_view bytes) {
        control("PUT", "/control/file?path=" + standin_detail::percent_encode(path), bytes);
    }
    void remove_file(std::string_view path) {
        control("DELETE", "/control/file?path=" + standin_detail::percent_encode(path));
    }
    // GET <path> (whatever the query) answers as `route` says.
    void set_route(std::string_view path, const StandinRoute& route) {
        nlohmann::json spec = {
            {"status", route.status},       {"body_base64", standin_detail::base64(route.body)},
            {"repeat", route.repeat},       {"gzip", route.gzip},
            {"chunked", route.chunked},     {"delay", route.delay_seconds},
            {"stall", route.stall_seconds}, {"close", route.close},
        };
        nlohmann::json headers = nlohmann::json::array();
        for (const auto& [name, value] : route.headers) {
            headers.push_back({name, value});
        }
        spec["headers"] = headers;
        if (!route.reason.empty()) {
            spec["reason"] = route.reason;
        }
        if (!route.content_type.empty()) {
            spec["content_type"] = route.content_type;
        }
        if (route.chunk_size != 0) {
            spec["chunk_size"] = route.chunk_size;
        }
        if (route.stall_after) {
            spec["stall_after"] = *route.stall_after;
        }
        if (!route.redirect.empty()) {
            spec["redirect"] = route.redirect;
        }
        control("PUT", "/control/route?path=" + standin_detail::percent_encode(path), spec.dump());
    }
    void remove_route(std::string_view path) {
        control("DELETE", "/control/route?path=" + standin_detail::percent_encode(path));
    }

    // Built-in answers, for reference: /api/desktop/tray (above), /desktop/latest.json (above),
    // /redirect/N?to=URL (N redirects in a row, 302, the last to URL, default "/"),
    // /api/auth/steam and /api/auth/steam/login (sign-in pages with zuva:// links), and every other path
    // a web-application page that shows the User-Agent it received.

    // --- what it saw -------------------------------------------------------------------------------

    std::vector<StandinRequest> requests() const {
        const nlohmann::json log = nlohmann::json::parse(control("GET", "/control/log"));
        std::vector<StandinRequest> out;
        for (const auto& entry : log.at("requests")) {
            StandinRequest r;
            r.seq = entry.at("seq").get<int>();
            r.listener = entry.at("listener").get<std::string>();
            r.connection = entry.at("connection").get<int>();
            r.method = entry.at("method").get<std::string>();
            r.target = entry.at("target").get<std::string>();
            r.path = entry.at("path").get<std::string>();
            r.query = entry.at("query").get<std::string>();
            r.version = entry.at("version").get<std::string>();
            if (entry.at("user_agent").is_string()) {
                r.user_agent = entry.at("user_agent").get<std::string>();
            }
            for (const auto& [name, value] : entry.at("headers").items()) {
                r.headers[name] = value.get<std::string>();
            }
            out.push_back(std::move(r));
        }
        return out;
    }

    StandinStats stats() const {
        const nlohmann::json document = nlohmann::json::parse(control("GET", "/control/stats"));
        StandinStats s;
        s.requests = document.at("requests").get<int>();
        s.handshakes = document.at("handshakes").get<int>();
        s.failed_handshakes = document.at("failed_handshakes").get<int>();
        s.connections = document.at("connections").get<int>();
        return s;
    }

    // Waits until the counts satisfy `done` (for code under test that runs on its own thread, and for
    // counts that the stand-in's threads update a moment after the client has seen the outcome);
    // false when `timeout` passes first.
    template <typename Predicate>
    bool wait_until(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (done(stats())) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Waits until at least `count` requests are in the log.
    bool wait_for_requests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        return wait_until([count](const StandinStats& s) { return s.requests >= count; }, timeout);
    }

    // The raw control call, for anything the methods above do not cover (see tools/standin/README.md).
    std::string control(std::string_view method, std::string_view target, std::string_view body = {}) const {
        return standin_detail::control_exchange(control_port(), method, target, body);
    }

  private:
    static std::string origin(std::string_view host, int port) {
        const bool ipv6 = host.find(':') != std::string_view::npos;
        return "https://" + (ipv6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" +
               std::to_string(port);
    }

    static std::string python() {
        // Debian's interpreter when it is there (scripts/setup installs it), else the first on PATH.
        return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    }

    void launch(const StandinOptions& options) {
        cert_dir_ = options.cert_dir.empty() ? (folder_ / "certs").string() : options.cert_dir;
        const std::filesystem::path ports_file = folder_ / "ports.json";
        const std::filesystem::path log_file = folder_ / "standin.log";

        std::vector<std::string> args = {python(),
                                         std::string(ZUVA_SOURCE_DIR) + "/tools/standin",
                                         "--cert-dir",
                                         cert_dir_,
                                         "--ports-file",
                                         ports_file.string(),
                                         "--exit-with-parent"};
        for (const std::string& host : options.extra_hosts) {
            args.push_back("--host");
            args.push_back(host);
        }
        if (!options.status_host.empty()) {
            args.push_back("--status-host");
            args.push_back(options.status_host);
        }
        if (options.port != 0) {
            args.push_back("--port");
            args.push_back(std::to_string(options.port));
        }
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log_path = log_file.string();
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            throw std::runtime_error("stand-in: cannot start " + args[0] + ": " + std::strerror(rc));
        }
        pid_ = pid;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(ports_file)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("stand-in exited at start: " + standin_detail::read_file(log_file));
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                throw std::runtime_error("stand-in did not start in time: " +
                                         standin_detail::read_file(log_file));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const nlohmann::json info = nlohmann::json::parse(standin_detail::read_file(ports_file));
        for (const auto& [name, value] : info.at("ports").items()) {
            ports_[name] = value.get<int>();
        }
        ca_file_ = info.at("ca_file").get<std::string>();
    }

    void stop() noexcept {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    std::filesystem::path folder_;
    std::string cert_dir_;
    std::string ca_file_;
    std::map<std::string, int> ports_;
    pid_t pid_ = -1;
};

}  // namespace zuva::test
