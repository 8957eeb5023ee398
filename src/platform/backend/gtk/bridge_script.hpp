#pragma once
// The script that every page gets before the global scripts: window.__zuvaIpc.invoke(command, args),
// which carries a call to the bridge scheme and gives a Promise of the JSON answer, rejected with the
// error text.

#include <string>
#include <string_view>

namespace zuva::gtk {

[[nodiscard]] std::string make_bridge_script(std::string_view invoke_key);

// A fresh invoke key: 32 lower-case hexadecimal digits from the system's secure random source.
[[nodiscard]] std::string make_invoke_key();

}  // namespace zuva::gtk
