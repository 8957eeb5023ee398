// The program's body: the system's own code on the Linux desktop backend, loaded by the entry
// (main.cpp) once this launch is known to stay.

#include <unistd.h>

#include <string>

#include "context/configuration.hpp"
#include "context/tables/global_scripts.hpp"
#include "context/tables/icons.hpp"
#include "entry.hpp"
#include "lib/run.hpp"
#include "platform/backend/gtk/gtk_backend.hpp"
#include "platform/instance/instance.hpp"

namespace {

// The entry's claim goes to the single-instance extension, which then claims nothing anew.
void adopt(const ZuvaEntryClaim& entry) {
    using zuva::instance::Claim;
    switch (entry.kind) {
        case ZuvaEntryClaim::kPrimary: {
            auto guard = std::make_unique<zuva::instance::InstanceGuard>(
                zuva::base::UniqueFd(entry.lock_fd), zuva::base::UniqueFd(entry.listening_fd),
                std::string(entry.socket_path));
            zuva::instance::adopt_entry_claim(Claim{Claim::Kind::Primary, std::move(guard)});
            break;
        }
        case ZuvaEntryClaim::kAlone:
            zuva::instance::adopt_entry_claim(Claim{Claim::Kind::Alone, nullptr});
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void zuva_desktop_body_main(int argc, char** argv,
                                                                              const ZuvaEntryClaim* claim) {
    if (claim != nullptr)
        adopt(*claim);

    zuva::gtk::GtkBackendOptions options;
    options.identifier = std::string(zuva::context::kIdentifier);
    options.arguments.assign(argv, argv + argc);
    options.assets = zuva::context::prepare_asset_table();
    for (std::string_view script : zuva::context::global_scripts())
        options.global_scripts.emplace_back(script);
    const auto icon = zuva::context::default_window_icon();
    options.default_window_icon =
        zuva::platform::IconImage{{icon.rgba.begin(), icon.rgba.end()}, icon.width, icon.height};

    auto made = zuva::gtk::make_gtk_backend(std::move(options));
    if (!made) {
        const std::string line = "error while running ZUVA desktop: " + made.error().message + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
        ::_exit(101);
    }
    // The backend lives until the process ends, which never runs its destructor (see run()).
    zuva::gtk::GtkBackend* backend = std::move(made).value().release();
    auto parts = backend->backend();
    zuva::run(parts);
}
