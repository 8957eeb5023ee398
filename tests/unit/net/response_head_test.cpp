/*
 * Checks the head-parsing helpers on single header lines. detail::status_line_reason takes the
 * reason phrase from a status line, detail::content_length_header takes the value of a
 * Content-Length line, and standard_reason_phrase maps a code to its registered phrase. Each
 * nullopt row is a line that must not be taken as a status line or as a length.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/net/http_client.hpp"
#include "platform/net/response_head.hpp"

namespace zuva::net {
namespace {

TEST(StatusLineReason, TakesThePhraseAsSent) {
    struct Case {
        const char* line;
        std::optional<std::string> reason;
    };
    // Phrases keep trailing spaces, and a line with a code but no phrase gives an empty reason.
    // Only a three-digit code is accepted.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\n", "OK"},
        {"HTTP/1.1 404 Not Found\r\n", "Not Found"},
        {"HTTP/1.1 418 Short And Stout  \r\n", "Short And Stout  "},
        {"HTTP/1.1 599 \r\n", ""},
        {"HTTP/2 200\r\n", ""},
        {"HTTP/1.0 302 Found\n", "Found"},
        {"Content-Type: text/plain\r\n", std::nullopt},
        {"HTTP/1.1 20 OK\r\n", std::nullopt},
        {"HTTP/1.1 2000 OK\r\n", std::nullopt},
        {"HTTP/1.1\r\n", std::nullopt},
        {"\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::status_line_reason(c.line), c.reason) << c.line;
    }
}

TEST(ContentLengthHeader, OnlyADecimalNumber) {
    struct Case {
        const char* line;
        std::optional<std::uint64_t> length;
    };
    // The header name matches in any case, and spaces or tabs around the value are skipped. Hex,
    // signs, inner spaces, values past 2^64−1 and look-alike names all give nullopt.
    const Case cases[] = {
        {"Content-Length: 1234\r\n", 1234},
        {"content-length:0\r\n", 0},
        {"CONTENT-LENGTH: \t42 \r\n", 42},
        {"Content-Length: 18446744073709551615\r\n", 18446744073709551615ULL},
        {"Content-Length: 18446744073709551616\r\n", std::nullopt},
        {"Content-Length: -1\r\n", std::nullopt},
        {"Content-Length: 12a\r\n", std::nullopt},
        {"Content-Length: 0x10\r\n", std::nullopt},
        {"Content-Length: 1 2\r\n", std::nullopt},
        {"Content-Length:\r\n", std::nullopt},
        {"Content-Lengthy: 5\r\n", std::nullopt},
        {"X-Content-Length: 5\r\n", std::nullopt},
        {"HTTP/1.1 200 OK\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::content_length_header(c.line), c.length) << c.line;
    }
}

// Unregistered codes such as 599 and 299, as well as zero and negative codes, give an empty
// phrase.
TEST(StandardReasonPhrase, RegisteredCodesAndNoneOtherwise) {
    EXPECT_EQ(standard_reason_phrase(200), "OK");
    EXPECT_EQ(standard_reason_phrase(204), "No Content");
    EXPECT_EQ(standard_reason_phrase(404), "Not Found");
    EXPECT_EQ(standard_reason_phrase(500), "Internal Server Error");
    EXPECT_EQ(standard_reason_phrase(503), "Service Unavailable");
    EXPECT_EQ(standard_reason_phrase(599), "");
    EXPECT_EQ(standard_reason_phrase(299), "");
    EXPECT_EQ(standard_reason_phrase(0), "");
    EXPECT_EQ(standard_reason_phrase(-404), "");
}

}  // namespace
}  // namespace zuva::net
