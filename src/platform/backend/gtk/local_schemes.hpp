#pragma once
// The two URI schemes of our own that every web view of the application knows:
// - "zuva-local": the pages of the embedded asset table ("zuva-local://localhost/index.html");
// - "zuva-ipc": the page command bridge. A page POSTs "zuva-ipc://localhost/<command>" with the JSON
//   arguments as body; the answer is 200 with the reply's JSON, or 400 with the error text.
// Both are registered as secure and CORS-enabled, so that an https page may call the bridge and the
// engine sets the caller's Origin header on every such request (the page cannot forge it).

#include <webkit2/webkit2.h>

#include <functional>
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

// The bridge requests that wait for their answers. A request belongs to the main thread: an answer,
// or the release of a call that was dropped unanswered, from another thread is posted to the event
// loop's queue. Whatever is still open when this goes (main thread, with the window backend) is
// answered with an error and let go of there; answers that come later find nothing to answer.
// A request is never let go of off the main thread (its release reaches into WebKit), so one whose
// answer comes after the loop has ended waits for that; the program never destroys its backend, so
// there such a request is knowingly left to the process's exit.
class BridgeAnswers {
  public:
    explicit BridgeAnswers(platform::EventLoop& loop);
    ~BridgeAnswers();
    BridgeAnswers(const BridgeAnswers&) = delete;
    BridgeAnswers& operator=(const BridgeAnswers&) = delete;

    // Main thread: the reply function of a PageCall that answers `request` once. A call whose
    // every copy of the function is gone unanswered is answered with an error.
    [[nodiscard]] std::function<void(Result<std::string>)> reply_to(WebKitURISchemeRequest* request,
                                                                    std::string allow_origin);

    // Main thread: answers every open request with an error and lets go of it; later answers are
    // dropped. Called by the destructor too.
    void close();

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace zuva::gtk
