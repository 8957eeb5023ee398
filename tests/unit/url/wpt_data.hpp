#pragma once
// Loads the web-platform-tests JSON files from tests/fixtures/wpt/.

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace zuva::url::testing {

inline std::string fixture_path(const std::string& name) {
    return std::string(ZUVA_SOURCE_DIR) + "/tests/fixtures/wpt/" + name;
}

// A few inputs hold lone UTF-16 surrogates. The URL class receives its input as a USVString, in which
// a lone surrogate has become U+FFFD, so the loader makes the same replacement before parsing JSON.
inline std::string replace_lone_surrogates(const std::string& text) {
    auto surrogate_at = [&text](std::size_t i, unsigned& value) {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u')
            return false;
        value = static_cast<unsigned>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
        return value >= 0xD800 && value <= 0xDFFF;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out.append("\\\\");
            ++i;
            continue;
        }
        unsigned high = 0;
        unsigned low = 0;
        if (surrogate_at(i, high)) {
            if (high <= 0xDBFF && surrogate_at(i + 6, low) && low >= 0xDC00) {
                out.append(text, i, 12);
                i += 11;
            } else {
                out.append("\\ufffd");
                i += 5;
            }
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

inline nlohmann::json load_wpt(const std::string& name) {
    std::ifstream file(fixture_path(name), std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return nlohmann::json::parse(replace_lone_surrogates(buffer.str()));
}

}  // namespace zuva::url::testing
