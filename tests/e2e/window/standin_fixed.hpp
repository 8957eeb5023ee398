#pragma once
// The stand-in service on the one port that the build's hosts name (the ci preset's), with the
// certificate folder whose CA the build trusts. Each test that uses it runs on a loopback of its own
// (scripts/netns-run), so the port is always free: a stand-in that cannot take it is a failure that
// names the port and its holder.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/window/desktop_session.hpp"
#include "support/standin.hpp"

namespace zuva::e2e {

class FixedPortStandin {
  public:
    explicit FixedPortStandin(const DesktopSession& session) {
        const fs::path ports = session.folder() / "logs" / "standin-ports.json";
        const fs::path log = session.folder() / "logs" / "standin.log";
        fs::remove(ports);
        fs::remove(log);
        child_ = Child({"/usr/bin/python3", std::string(ZUVA_SOURCE_DIR) + "/tools/standin", "--cert-dir",
                        ZUVA_E2E_CERT_DIR, "--port", ZUVA_E2E_PORT, "--bind", "127.0.0.1", "--status-host",
                        ZUVA_E2E_STATUS_HOST, "--ports-file", ports.string(), "--exit-with-parent"},
                       session.env(), log);
        wait_until([&] { return fs::exists(ports) || !child_.running(); }, 30s);
        if (!fs::exists(ports))  // the log says why, naming the port's holder when it is taken
            throw std::runtime_error("the stand-in did not start on port " ZUVA_E2E_PORT ": " +
                                     read_file(log));
        control_port_ = nlohmann::json::parse(read_file(ports)).at("ports").at("control").get<int>();
    }

    std::string control(std::string_view method, std::string_view target, std::string_view body = {}) const {
        return test::standin_detail::control_exchange(control_port_, method, target, body);
    }
    std::vector<nlohmann::json> requests() const {
        return nlohmann::json::parse(control("GET", "/control/log"))
            .at("requests")
            .get<std::vector<nlohmann::json>>();
    }
    // Requests for exactly `path`, oldest first.
    std::vector<nlohmann::json> requests_for(const std::string& path) const {
        std::vector<nlohmann::json> found;
        for (auto& request : requests())
            if (request.at("path") == path)
                found.push_back(request);
        return found;
    }
    // Serves `html` at `path` instead of the built-in page.
    void set_page(const std::string& path, const std::string& html) const {
        nlohmann::json route = {{"body", html}, {"content_type", "text/html; charset=utf-8"}};
        control("PUT", "/control/route?path=" + test::standin_detail::percent_encode(path), route.dump());
    }

  private:
    Child child_;
    int control_port_ = 0;
};

// The program built beside this test, on `session`'s desktop.
inline Child start_program(const DesktopSession& session, const std::string& log_name = "program") {
    return Child({ZUVA_E2E_PROGRAM}, session.env(), session.folder() / "logs" / (log_name + ".log"));
}

}  // namespace zuva::e2e
