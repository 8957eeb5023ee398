/*
 * Builds the compiled forms behind label patterns and remote grant origins; each factory passes a
 * compile or parse error on through ZUVA_TRY instead of constructing the object.
 */
#include "platform/acl/authority.hpp"

namespace zuva::acl {

Result<LabelPattern> LabelPattern::compile(std::string_view text) {
    Result<url::WindowPattern> compiled = url::compile_window_pattern(text);
    ZUVA_TRY(compiled);
    return LabelPattern(std::move(compiled).value());
}

Result<GrantOrigin> GrantOrigin::remote(std::string_view pattern_text) {
    Result<url::OriginPattern> parsed = url::parse_origin_pattern(pattern_text);
    ZUVA_TRY(parsed);
    // The parsed pattern is wrapped in a shared pointer to const, so copies of the grant share one
    // compiled pattern.
    return GrantOrigin(std::make_shared<const url::OriginPattern>(std::move(parsed).value()));
}

}  // namespace zuva::acl
