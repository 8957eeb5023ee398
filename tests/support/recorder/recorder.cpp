// A small program that an update test installs in place of the program under test. It records how
// it was started: its argument vector, its working folder, and whether it could claim the single
// instance (which the old program must have released first).
//
//   ZUVA_RECORDER_OUT=<file>      where the record goes (JSON), written whole or not at all
//   ZUVA_RECORDER_CLAIM=<id>      claim the single instance of this identifier while recording
// Without ZUVA_RECORDER_OUT it only ends with 0, as a program that runs fine.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/instance/instance.hpp"

int main(int argc, char** argv) {
    const char* out = std::getenv("ZUVA_RECORDER_OUT");
    if (out == nullptr)
        return 0;
    const std::vector<std::string> arguments(argv, argv + argc);
    nlohmann::json record;
    record["argv"] = arguments;
    std::error_code ec;
    record["cwd"] = std::filesystem::current_path(ec).string();
    std::unique_ptr<zuva::instance::InstanceGuard> guard;
    if (const char* identifier = std::getenv("ZUVA_RECORDER_CLAIM")) {
        auto claim = zuva::instance::claim_instance(identifier, arguments);
        if (!claim) {
            record["claim"] = "error";
        } else if (claim->kind == zuva::instance::Claim::Kind::Primary) {
            record["claim"] = "primary";
            guard = std::move(claim->guard);
        } else {
            record["claim"] = claim->kind == zuva::instance::Claim::Kind::HandedOff ? "handed-off" : "alone";
        }
    }
    const std::string part = std::string(out) + ".part";
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        file << record.dump();
        if (!file)
            return 1;
    }
    return std::rename(part.c_str(), out) == 0 ? 0 : 1;
}
