/*
 * Measures JSON text before the library parses it. check_bounds tests size, a leading byte order
 * mark and bracket depth in one pass that does not recurse. parse_bounded parses only text that
 * passes.
 */
#include "platform/json/bounded_json.hpp"

#include <string>

namespace zuva::json {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Status check_bounds(std::string_view text, const Bounds& bounds) {
    if (text.size() > bounds.max_bytes)
        return Error("larger than " + std::to_string(bounds.max_bytes) + " bytes");
    if (!bounds.byte_order_mark_allowed && text.starts_with(kByteOrderMark))
        return Error("begins with a byte order mark");
    // Brackets inside strings do not nest; a string ends at the first quote not escaped.
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    // Only brackets outside strings count. So "[[" inside quotes adds nothing, and for [[1],[2]]
    // depth peaks at 2.
    for (const char c : text) {
        if (in_string) {
            // The byte after a backslash is skipped, so the escaped quote in "a\"b" does not end
            // the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > bounds.max_depth)
                return Error("nested deeper than " + std::to_string(bounds.max_depth) + " levels");
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;  // an unmatched closing bracket is the parser's to refuse
        }
    }
    return {};
}

Result<nlohmann::json> parse_bounded(std::string_view text, const Bounds& bounds) {
    ZUVA_TRY(check_bounds(text, bounds));
    // With exceptions off, a failed parse gives a discarded value instead of throwing.
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return Error("not valid JSON");
    return parsed;
}

}  // namespace zuva::json
