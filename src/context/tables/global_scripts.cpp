/*
 * Holds the six generated global scripts in one constant array, in the header's order, and hands
 * them out as a view of that static data, so no copy is ever made.
 */
#include "context/tables/global_scripts.hpp"

#include "context/tables/generated_scripts.hpp"

namespace zuva::context {
namespace {

constexpr std::string_view kScripts[] = {
    generated::kZuvaScript,         generated::kAutostartScript, generated::kDeepLinkScript,
    generated::kNotificationScript, generated::kUpdaterScript,   generated::kWebNotificationScript,
};

}  // namespace

std::span<const std::string_view> global_scripts() noexcept {
    return kScripts;
}

}  // namespace zuva::context
