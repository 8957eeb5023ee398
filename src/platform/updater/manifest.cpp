/*
 * Turns the update endpoint's JSON answer into an UpdateInfo when it offers a newer release.
 * parse_manifest bounds and parses the body, reads the version, notes and pub_date, then asks
 * select_download for the url and signature, and compares the version with `current` only after
 * every member has passed, so a malformed manifest is an error even when it offers nothing new.
 * member, optional_text and required_text share one rule: a missing member and a null one count
 * alike.
 */
#include "platform/updater/manifest.hpp"

#include <nlohmann/json.hpp>

#include <string>

#include "platform/json/bounded_json.hpp"
#include "platform/updater/rfc3339.hpp"
#include "platform/url/url.hpp"

namespace zuva::updater {
namespace {

using nlohmann::json;

// A member's value, or nullptr when the member is missing or null.
const json* member(const json& object, std::string_view name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

Result<std::optional<std::string>> optional_text(const json& object, std::string_view name) {
    const json* value = member(object, name);
    if (value == nullptr)
        return std::optional<std::string>{};
    if (!value->is_string())
        return make_error("manifest member \"" + std::string(name) + "\" is not a text");
    return std::optional<std::string>(value->get<std::string>());
}

// Type errors come from optional_text already; only absence gets the `where` message, so where
// "the manifest" and name "url" give: the manifest has no "url".
Result<std::string> required_text(const json& object, std::string_view name, std::string_view where) {
    auto text = optional_text(object, name);
    ZUVA_TRY(text);
    if (!text->has_value()) {
        return make_error(std::string(where) + " has no \"" + std::string(name) + "\"");
    }
    return std::move(**text);
}

struct Download {
    std::string url;
    std::string signature;
};

Result<Download> read_download(const json& object, std::string_view where) {
    auto url = required_text(object, "url", where);
    ZUVA_TRY(url);
    // The download goes to the URL as the URL Standard serialises it.
    auto parsed = url::parse_url(*url);
    if (!parsed)
        return make_error(std::string(where) + " \"url\" is not a URL: " + *url);
    auto signature = required_text(object, "signature", where);
    ZUVA_TRY(signature);
    return Download{parsed->href(), std::move(signature).value()};
}

// Keys are tried in the caller's order and the first present one wins; a present but malformed
// entry is an error, not a reason to try the next key. Without "platforms" the top level itself is
// read as the entry.
Result<Download> select_download(const json& manifest, const std::vector<std::string>& keys) {
    const json* platforms = member(manifest, "platforms");
    if (platforms == nullptr)
        return read_download(manifest, "the manifest");
    if (!platforms->is_object())
        return make_error("manifest member \"platforms\" is not an object");
    for (const std::string& key : keys) {
        const auto it = platforms->find(key);
        if (it == platforms->end())
            continue;
        const std::string where = "platform entry \"" + key + "\"";
        if (!it->is_object())
            return make_error(where + " is not an object");
        return read_download(*it, where);
    }
    std::string names;
    // Every key is named in the error: keys a and b give "a" or "b", each in double quotes.
    for (const std::string& key : keys) names += (names.empty() ? "\"" : " or \"") + key + "\"";
    return make_error("the manifest has no platform entry for " + names);
}

}  // namespace

Result<std::optional<UpdateInfo>> parse_manifest(std::string_view body, const semver::Version& current,
                                                 const std::vector<std::string>& platform_keys) {
    // The manifest is not signed: bounded like any untrusted JSON before it is parsed.
    zuva::json::Bounds bounds;
    bounds.byte_order_mark_allowed = true;
    if (auto bounded = zuva::json::check_bounds(body, bounds); !bounded)
        return make_error("the manifest is " + bounded.error().message);
    const json manifest = json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (manifest.is_discarded())
        return make_error("the manifest is not valid JSON");
    if (!manifest.is_object())
        return make_error("the manifest is not a JSON object");

    // "name" is read only when "version" is missing or null; a "version" of another type still
    // selects "version" and fails just below.
    const char* version_key = member(manifest, "version") != nullptr ? "version" : "name";
    auto version_text = required_text(manifest, version_key, "the manifest");
    // Both a missing member and one that is not a text end here with the same message.
    if (!version_text)
        return make_error("the manifest has no \"version\" text");
    // Every leading "v" is stripped, so "vv1.2.0" parses as 1.2.0; the error below still quotes
    // the text as given.
    std::string_view stripped = *version_text;
    while (!stripped.empty() && stripped.front() == 'v') stripped.remove_prefix(1);
    auto version = semver::parse_version(stripped);
    if (!version) {
        return make_error("the manifest's version \"" + *version_text +
                          "\" is not a semantic version: " + version.error().message);
    }

    auto notes = optional_text(manifest, "notes");
    ZUVA_TRY(notes);
    auto pub_date = optional_text(manifest, "pub_date");
    ZUVA_TRY(pub_date);
    if (pub_date->has_value() && !is_rfc3339_date_time(**pub_date)) {
        return make_error("the manifest's \"pub_date\" is not an RFC 3339 date-time: " + **pub_date);
    }

    auto download = select_download(manifest, platform_keys);
    ZUVA_TRY(download);

    // The comparison comes after the download entry has been validated; an equal or older version
    // gives an empty optional, not an error.
    if (semver::compare_versions(*version, current) <= 0)
        return std::optional<UpdateInfo>{};
    // The version is stored as semver renders it, so a stripped "v" never reaches UpdateInfo.
    return std::optional<UpdateInfo>(UpdateInfo{
        version->to_string(),
        std::move(download->url),
        std::move(download->signature),
        std::move(pub_date).value(),
        std::move(notes).value(),
    });
}

}  // namespace zuva::updater
