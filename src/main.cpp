// The program: the system's own code on the Linux desktop backend.

#include <unistd.h>

#include <string>

#include "context/configuration.hpp"
#include "context/tables/global_scripts.hpp"
#include "context/tables/icons.hpp"
#include "lib/run.hpp"
#include "platform/backend/gtk/gtk_backend.hpp"

int main(int argc, char** argv) {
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
        return 101;
    }
    // The backend lives until the process ends, which never runs its destructor (see run()).
    zuva::gtk::GtkBackend* backend = std::move(made).value().release();
    auto parts = backend->backend();
    zuva::run(parts);
}
