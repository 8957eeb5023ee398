/*
 * Keeps the tray icons this backend made in a map from id to icon, builds each one through
 * tray::TrayIcon::create from settings that merge the backend's options with the tray's spec, and
 * forwards each setter to the icon found by id. Every method, the destructor included through
 * remove_all_trays, asserts that it runs on the GTK main thread.
 */
#include <glib.h>

#include <cassert>
#include <map>
#include <memory>
#include <utility>
#include <variant>

#include "platform/backend/gtk/support/main_thread.hpp"
#include "platform/backend/gtk/tray/gtk_tray.hpp"
#include "platform/backend/gtk/tray/tray_icon.hpp"

namespace zuva::gtk {

namespace {

class GtkTrayBackend final : public platform::TrayBackend {
  public:
    explicit GtkTrayBackend(GtkTrayOptions options) : options_(std::move(options)) {}
    // Destruction goes through remove_all_trays, so it carries the same main-thread assertion.
    ~GtkTrayBackend() override { remove_all_trays(); }
    GtkTrayBackend(const GtkTrayBackend&) = delete;
    GtkTrayBackend& operator=(const GtkTrayBackend&) = delete;

    Result<platform::TrayId> create_tray(const platform::TraySpec& spec,
                                         platform::TrayCallbacks callbacks) override {
        assert_main_thread();
        // The id is taken before the icon is created, so a failed creation still uses one up; ids
        // start at 1 and are never handed out again.
        const platform::TrayId id = next_id_++;
        tray::TrayIconSettings settings;
        // A non-empty identifier from the options wins for every tray, while a non-empty title
        // from the spec wins over the options' title.
        settings.identifier = options_.identifier.empty() ? spec.id : options_.identifier;
        settings.title = spec.title.empty() ? options_.title : spec.title;
        // The serial is the tray's own id, which keeps it distinct between trays of this backend.
        settings.serial = static_cast<std::uint32_t>(id);
        auto icon = tray::TrayIcon::create(settings, spec, std::move(callbacks));
        ZUVA_TRY(icon);
        trays_.emplace(id, std::move(icon).value());
        return id;
    }

    Status set_tray_icon(platform::TrayId id, const platform::IconImage& icon) override {
        assert_main_thread();
        // An unknown or already removed id gives null here, and the call fails with an error
        // without touching any icon.
        auto* tray = find(id);
        if (tray == nullptr)
            return Error("the tray icon is gone");
        return tray->set_icon(icon);
    }

    Status set_tray_tooltip(platform::TrayId id, const std::string& tooltip) override {
        assert_main_thread();
        auto* tray = find(id);
        if (tray == nullptr)
            return Error("the tray icon is gone");
        return tray->set_tooltip(tooltip);
    }

    Status set_tray_menu(platform::TrayId id, const platform::TrayMenu& menu) override {
        assert_main_thread();
        auto* tray = find(id);
        if (tray == nullptr)
            return Error("the tray icon is gone");
        return tray->set_menu(menu);
    }

    void remove_all_trays() override {
        assert_main_thread();
        // Moved out first: a tray's destruction must not meet a half-cleared map.
        auto removed = std::move(trays_);
        // Clearing the moved-from map puts it in a known empty state, so any lookup made while the
        // icons are destroyed below finds nothing.
        trays_.clear();
        removed.clear();
    }

  private:
    tray::TrayIcon* find(platform::TrayId id) {
        auto found = trays_.find(id);
        return found == trays_.end() ? nullptr : found->second.get();
    }

    GtkTrayOptions options_;
    std::map<platform::TrayId, std::unique_ptr<tray::TrayIcon>> trays_;
    platform::TrayId next_id_ = 1;
};

}  // namespace

std::unique_ptr<platform::TrayBackend> make_gtk_tray_backend(const GtkTrayOptions& options) {
    return std::make_unique<GtkTrayBackend>(options);
}

}  // namespace zuva::gtk
