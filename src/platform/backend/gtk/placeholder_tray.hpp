#pragma once
// PLACEHOLDER, used only while the real tray library (platform/backend/gtk/tray, target
// zuva_gtk_tray) is not in the tree: the build picks the real one as soon as it is there. It shows
// nothing; it keeps the tray's settings so that the rest of the program runs unchanged.

#include <map>

#include "platform/core/backend.hpp"

namespace zuva::gtk {

class PlaceholderTrayBackend final : public platform::TrayBackend {
  public:
    Result<platform::TrayId> create_tray(const platform::TraySpec& spec,
                                         platform::TrayCallbacks callbacks) override {
        const platform::TrayId id = next_id_++;
        trays_.emplace(id, Entry{spec, std::move(callbacks)});
        return id;
    }
    Status set_tray_icon(platform::TrayId id, const platform::IconImage& icon) override {
        return change(id, [&](Entry& entry) { entry.spec.icon = icon; });
    }
    Status set_tray_tooltip(platform::TrayId id, const std::string& tooltip) override {
        return change(id, [&](Entry& entry) { entry.spec.tooltip = tooltip; });
    }
    Status set_tray_menu(platform::TrayId id, const platform::TrayMenu& menu) override {
        return change(id, [&](Entry& entry) { entry.spec.menu = menu; });
    }
    void remove_all_trays() override { trays_.clear(); }

  private:
    struct Entry {
        platform::TraySpec spec;
        platform::TrayCallbacks callbacks;
    };
    template <typename Change>
    Status change(platform::TrayId id, Change&& apply) {
        auto found = trays_.find(id);
        if (found == trays_.end())
            return Error("the tray icon is gone");
        apply(found->second);
        return {};
    }

    std::map<platform::TrayId, Entry> trays_;
    platform::TrayId next_id_ = 1;
};

}  // namespace zuva::gtk
