#pragma once
// The handles the system's code holds: the application, a window and a tray icon. Cheap to copy.

#include <memory>
#include <string>
#include <utility>

#include "platform/core/backend.hpp"
#include "platform/core/context.hpp"

namespace zuva::platform {

class AppState;

// The framework's handle to the running application; cheap to clone, safe to use from any thread.
class ApplicationHandle {
  public:
    explicit ApplicationHandle(std::shared_ptr<AppState> state) : state_(std::move(state)) {}
    AppState& state() const { return *state_; }
    // For what the application's own state holds: a strong handle there would keep the state alive.
    std::weak_ptr<AppState> weak() const { return state_; }
    const EmbeddedContext& context() const;
    const PackageMetadata& package_info() const;
    const AppConfiguration& config() const;

  private:
    std::shared_ptr<AppState> state_;
};

class WindowHandle {
  public:
    WindowHandle(ApplicationHandle app, WindowId id, std::string label)
        : app_(std::move(app)), id_(id), label_(std::move(label)) {}
    const ApplicationHandle& app() const { return app_; }
    // The backend's number for the window; its name is the label.
    WindowId native_id() const { return id_; }
    const std::string& label() const { return label_; }

  private:
    ApplicationHandle app_;
    WindowId id_;
    std::string label_;
};

class TrayHandle {
  public:
    TrayHandle(ApplicationHandle app, TrayId id, std::string tray_id)
        : app_(std::move(app)), id_(id), tray_id_(std::move(tray_id)) {}
    const ApplicationHandle& app() const { return app_; }
    // The backend's number for the icon; its name is the id it was created under.
    TrayId native_id() const { return id_; }
    const std::string& id() const { return tray_id_; }

  private:
    ApplicationHandle app_;
    TrayId id_;
    std::string tray_id_;
};

}  // namespace zuva::platform
