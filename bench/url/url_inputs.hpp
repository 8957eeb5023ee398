#pragma once
// The benchmark's inputs: the web-platform-tests URL inputs and a generated list of realistic URLs,
// shared with the Node comparison through a JSON file so that both time exactly the same list.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuva::url::bench {

struct Input {
    std::string url;
    std::optional<std::string> base;
};

// Every input of urltestdata.json, with its base.
std::vector<Input> wpt_inputs(const std::string& source_dir);

// `count` URLs of the kinds the companion meets: its own pages and API calls, Steam sign-in, deep
// links, assets, IP hosts, user information, percent-escapes and a few international domains.
std::vector<Input> realistic_inputs(std::size_t count);

// One URL of about `bytes` bytes with a long path and query; the same shape at every size, so that
// time per byte shows whether cost grows linearly.
std::string long_url(std::size_t bytes);

// Writes {"wpt": [[url, base|null], ...], "realistic": [...]} for the Node script.
void write_inputs_json(const std::string& path, const std::vector<Input>& wpt,
                       const std::vector<Input>& realistic);

}  // namespace zuva::url::bench
