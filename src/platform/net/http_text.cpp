#include <string>
#include <string_view>

#include "platform/net/http_client.hpp"
#include "platform/text/utf8.hpp"

namespace zuva::net {

Result<std::string> http_get_text(HttpClient& client, std::string_view url) {
    HttpRequest request;
    request.url = std::string(url);
    Result<HttpResponse> response = client.get(request);
    ZUVA_TRY(response);
    if (response->status >= 400) {
        std::string message = "HTTP status " + std::to_string(response->status);
        if (!response->reason.empty()) {
            message += " " + response->reason;
        }
        return make_error(std::move(message));
    }
    // Well-formed text, the usual answer, is handed on as it is, without a copy.
    if (text::is_valid_utf8(response->body)) {
        return std::move(response->body);
    }
    return text::to_valid_utf8(response->body);
}

}  // namespace zuva::net
