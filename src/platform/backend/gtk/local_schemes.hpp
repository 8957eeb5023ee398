#pragma once
// The two URI schemes of our own that every web view of the application knows:
// - "zuva-local": the pages of the embedded asset table ("zuva-local://localhost/index.html");
// - "zuva-ipc": the page command bridge. A page POSTs "zuva-ipc://localhost/<command>" with the JSON
//   arguments as body; the answer is 200 with the reply's JSON, or 400 with the error text.
// Both are registered as secure and CORS-enabled, so that an https page may call the bridge and the
// engine sets the caller's Origin header on every such request (the page cannot forge it).

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/backend.hpp"
#include "platform/core/context.hpp"

namespace zuva::gtk {

inline constexpr const char* kLocalScheme = "zuva-local";
inline constexpr const char* kIpcScheme = "zuva-ipc";
// The origin that the engine reports for pages served through the local scheme.
inline constexpr std::string_view kLocalOrigin = "zuva-local://localhost";
inline constexpr std::string_view kIpcEndpoint = "zuva-ipc://localhost/";
inline constexpr const char* kInvokeKeyHeader = "Zuva-Invoke-Key";

// Who is calling, from the Origin header that the engine set (absent: nothing is known).
[[nodiscard]] platform::PageOrigin page_origin_from_header(const char* origin);

// The content type for a page of the asset table, by its file name's extension.
[[nodiscard]] std::string_view asset_content_type(std::string_view path);

// Answers `request` whole. `allow_origin`, when not empty, is echoed in the CORS headers.
void finish_scheme_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                           std::string_view body, std::string_view allow_origin = {});

// Serves the asset table: "/" stands for "/index.html"; any path the table lacks gets 404.
void serve_asset(WebKitURISchemeRequest* request, const platform::AssetSource* assets);

// A bridge request waiting for its answer. Holds a reference to the request and answers it once;
// one never answered is answered with an error when the last holder lets go. Requests belong to
// the main thread: answers and releases from other threads are carried there.
class PendingAnswer {
  public:
    PendingAnswer(WebKitURISchemeRequest* request, std::string allow_origin);
    ~PendingAnswer();
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;

    void answer(Result<std::string> result);

  private:
    WebKitURISchemeRequest* request_;
    std::string allow_origin_;
    bool answered_ = false;
};

// The reply function of a PageCall that answers `request`.
[[nodiscard]] std::function<void(Result<std::string>)> reply_to(WebKitURISchemeRequest* request,
                                                                std::string allow_origin);

}  // namespace zuva::gtk
