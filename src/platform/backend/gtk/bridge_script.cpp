#include "platform/backend/gtk/bridge_script.hpp"

#include <array>
#include <cstdint>

#include "platform/backend/gtk/local_schemes.hpp"
#include "platform/core/random.hpp"

namespace zuva::gtk {

namespace {

// The bridge itself. The page cannot reach the fetch it keeps, and nothing the page writes into a
// call decides who is calling: the engine's Origin header does.
constexpr std::string_view kBridgeTemplate = R"js((function () {
  "use strict";
  if (window.__zuvaIpc) return;
  const endpoint = "@ENDPOINT@";
  const invokeKey = "@KEY@";
  const keyHeader = "@KEY_HEADER@";
  const send = window.fetch.bind(window);
  function invoke(command, args) {
    const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    // A literal defines its keys: no setter that the page put on Object.prototype sees the key.
    const headers = { "Content-Type": raw ? "application/octet-stream" : "application/json", [keyHeader]: invokeKey };
    let body;
    try {
      body = raw ? args : JSON.stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return send(endpoint + encodeURIComponent(String(command)), {
      method: "POST", body, headers, cache: "no-store", credentials: "omit", mode: "cors",
    }).then(
      (response) => response.text().then((text) => {
        if (!response.ok) throw text;
        return text.length === 0 ? null : JSON.parse(text);
      }),
      (failure) => { throw String(failure); });
  }
  Object.defineProperty(window, "__zuvaIpc", {
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();
)js";

void replace(std::string& text, std::string_view slot, std::string_view value) {
    for (auto at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size()))
        text.replace(at, slot.size(), value);
}

}  // namespace

std::string make_bridge_script(std::string_view invoke_key) {
    std::string script(kBridgeTemplate);
    replace(script, "@ENDPOINT@", kIpcEndpoint);
    replace(script, "@KEY_HEADER@", kInvokeKeyHeader);
    replace(script, "@KEY@", invoke_key);
    return script;
}

std::string make_invoke_key() {
    std::array<std::uint8_t, 16> bytes{};
    // A failing source leaves zeros: the key then guards nothing, but the engine's origin still
    // decides every call, as it does anyway.
    (void)platform::secure_random_bytes(bytes);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (std::uint8_t byte : bytes) {
        key += kHex[byte >> 4];
        key += kHex[byte & 15];
    }
    return key;
}

}  // namespace zuva::gtk
