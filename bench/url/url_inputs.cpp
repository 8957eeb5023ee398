/*
 * Builds the URL benchmark's input lists: the web-platform-tests fixture read from the source
 * tree, a generated mix of realistic URLs, and single long URLs of an exact size. The realistic
 * list comes from a fixed-seed generator, so every run with the same count yields the same URLs,
 * and write_inputs_json puts the lists in a JSON file so that another timer can parse exactly the
 * same inputs.
 */
#include "url_inputs.hpp"

#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

namespace zuva::url::bench {

std::vector<Input> wpt_inputs(const std::string& source_dir) {
    std::ifstream file(source_dir + "/tests/fixtures/wpt/urltestdata.json", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<Input> inputs;
    // Entries that are not objects are skipped; a base is kept only when it is a string, so a
    // missing or null base leaves std::nullopt and the input is parsed on its own.
    for (const auto& c : nlohmann::json::parse(text.str())) {
        if (!c.is_object())
            continue;
        Input input{c["input"].get<std::string>(), std::nullopt};
        if (c.contains("base") && c["base"].is_string())
            input.base = c["base"].get<std::string>();
        inputs.push_back(std::move(input));
    }
    return inputs;
}

std::vector<Input> realistic_inputs(std::size_t count) {
    // The constant seed makes the sequence, and so the whole list, repeat from run to run.
    std::mt19937 random(20260215);
    // Returns a reference into `options`, which stays valid because each option list is a local
    // that lives until the function returns.
    auto pick = [&random](const std::vector<std::string>& options) -> const std::string& {
        return options[random() % options.size()];
    };
    auto hex = [&random](std::size_t digits) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string text;
        for (std::size_t i = 0; i < digits; ++i) text.push_back(kHex[random() % 16]);
        return text;
    };
    auto number = [&random](unsigned limit) { return std::to_string(random() % limit); };
    const std::vector<std::string> sections = {"games",   "marketplace", "wallet",
                                               "profile", "friends",     "lobby"};
    const std::vector<std::string> tabs = {"live", "history", "rules", "chat", "stats"};
    const std::vector<std::string> hosts = {"app.zuva.example", "App.Zuva.Example",    "api.zuva.example",
                                            "cdn.zuva.example", "www.korvane.example", "korvane.example"};
    std::vector<Input> inputs;
    inputs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string url;
        // Twelve URL kinds in turn, so a count of 3000 gives each kind 250 times.
        switch (i % 12) {
            case 0:
                url = "https://app.zuva.example/" + pick(sections) + "/" + number(100000) +
                      "?tab=" + pick(tabs) + "#top";
                break;
            case 1:
                url = "https://api.zuva.example/api/desktop/tray?token=" + hex(16);
                break;
            case 2:
                url =
                    "https://steamcommunity.com/openid/"
                    "login?openid.ns=http%3A%2F%2Fspecs.openid.net%2Fauth%2F2.0"
                    "&openid.mode=checkid_setup&openid.return_to=https%3A%2F%2Fapi.zuva.example%2Fapi%2Fauth%"
                    "2Fsteam"
                    "%2Freturn%3Fnonce%3D" +
                    hex(12) + "&openid.realm=https%3A%2F%2Fapi.zuva.example";
                break;
            case 3:
                url = "zuva://auth/callback?token=" + hex(32) + "&state=" + hex(8);
                break;
            case 4:
                url = "https://cdn.zuva.example/static/js/main." + hex(8) + ".chunk.js";
                break;
            case 5:
                // `%` and `*` bind left to right, so the port is 443 plus 0, 8000 or 16000: 443,
                // 8443 or 16443.
                url = "https://" + pick(hosts) + ":" + std::to_string(443 + random() % 3 * 8000) + "/" +
                      pick(sections) + "/./items/../list?page=" + number(50) + "&sort=price%20asc";
                break;
            case 6:
                url = "http://127.0.0.1:" + std::to_string(8000 + random() % 1000) +
                      "/api/desktop/tray?token=" + hex(16);
                break;
            case 7:
                url = "https://player:" + hex(6) + "@" + pick(hosts) + "/settings/account";
                break;
            case 8:
                url = "https://korvane.example/desktop/latest.json";
                break;
            case 9:
                url = "zuva://auth/linked?ok=" + number(2);
                break;
            case 10:
                url = "https://www.bücher.example/suche?q=" + pick(tabs) + "#ergebnis";
                break;
            default:
                url = "https://app.zuva.example/search?q=" + pick(tabs) + "+" + pick(sections) +
                      "&lang=de-CH&ref=tray";
                break;
        }
        inputs.push_back({std::move(url), std::nullopt});
    }
    return inputs;
}

// The path pieces fill the first half and the query pairs the rest; the cut to bytes - 1 and the
// final '#' make the result exactly `bytes` long, e.g. 1024 gives a path past 512 bytes, a query
// cut at 1023 and '#' as byte 1024.
std::string long_url(std::size_t bytes) {
    std::string url = "https://app.zuva.example/";
    static constexpr const char* kPieces[] = {"games/", "list%20all/", "a+b/",
                                              "./",     "x/../",       "%C3%A9t%C3%A9/"};
    std::size_t i = 0;
    while (url.size() < bytes / 2) url += kPieces[i++ % 6];
    url += "?";
    while (url.size() < bytes - 1) url += (i++ % 2) ? "k=v&" : "name=some%20value&";
    url.resize(bytes - 1);
    url += "#";
    return url;
}

void write_inputs_json(const std::string& path, const std::vector<Input>& wpt,
                       const std::vector<Input>& realistic) {
    auto to_json = [](const std::vector<Input>& inputs) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& input : inputs) {
            // Each input becomes a two-element array, the URL and then its base or null.
            list.push_back({input.url, input.base ? nlohmann::json(*input.base) : nlohmann::json(nullptr)});
        }
        return list;
    };
    // The document is an object with the lists under "wpt" and "realistic".
    const nlohmann::json document = {{"wpt", to_json(wpt)}, {"realistic", to_json(realistic)}};
    std::ofstream(path, std::ios::binary) << document.dump();
}

}  // namespace zuva::url::bench
