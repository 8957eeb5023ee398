#pragma once
// Value types that cross the platform seam: images, menus, notifications, window and tray settings.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/image/png_decode.hpp"
#include "platform/url/url.hpp"

namespace zuva::platform {

using image::IconImage;

struct PlainEntry {
    std::string id;
    std::string text;
    bool enabled = true;
};
struct CheckEntry {
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
};
struct SeparatorEntry {};

// One entry of the tray's context menu; the id comes back unchanged in the menu-choice event.
using MenuEntry = std::variant<PlainEntry, CheckEntry, SeparatorEntry>;

struct TrayMenu {
    std::vector<MenuEntry> entries;
};

struct NotificationRequest {
    std::string title;
    std::string body;
};

enum class WindowEventKind { CloseRequested, Moved, Resized, Focused, Unfocused, ScaleChanged, Destroyed };

// A window event as listeners see it. Only a close request can be refused.
class WindowEvent {
  public:
    explicit WindowEvent(WindowEventKind kind) : kind_(kind) {}
    WindowEventKind kind() const noexcept { return kind_; }
    void refuse_close() noexcept {
        if (kind_ == WindowEventKind::CloseRequested)
            close_refused_ = true;
    }
    bool close_refused() const noexcept { return close_refused_; }

  private:
    WindowEventKind kind_;
    bool close_refused_ = false;
};

using NavigationHandler = std::function<bool(const url::ParsedUrl& target)>;

struct WindowSettings {
    std::string label;
    url::ParsedUrl url;
    std::string title;
    double inner_width = 0;
    double inner_height = 0;
    double min_inner_width = 0;
    double min_inner_height = 0;
    bool visible = true;
    std::string user_agent;
    NavigationHandler navigation_handler;  // may be empty: everything proceeds
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };
enum class TrayPointerKind { Click, DoubleClick, Enter, Move, Leave };

struct TrayPointerEvent {
    TrayPointerKind kind = TrayPointerKind::Click;
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Up;
    double x = 0;
    double y = 0;
};

}  // namespace zuva::platform
