// The page's door to the desktop: window.__ZUVA__ with one module per command group.
// Calls travel through window.__zuvaIpc, which the desktop places in the page before this script.
(function () {
  "use strict";
  if (window.__ZUVA__) return;

  let mockHandler = null;

  function invoke(command, args) {
    const payload = args === undefined ? {} : args;
    if (mockHandler) {
      return Promise.resolve().then(() => mockHandler(command, payload));
    }
    const ipc = window.__zuvaIpc;
    if (!ipc || typeof ipc.invoke !== "function") {
      return Promise.reject("the desktop bridge is not available in this page");
    }
    return ipc.invoke(command, payload);
  }

  // "is_visible" becomes isVisible(args), which calls "plugin:<group>|is_visible".
  function commandModule(group, names) {
    const module = {};
    for (const name of names) {
      const method = name.replace(/_([a-z])/g, (_, letter) => letter.toUpperCase());
      module[method] = (args) => invoke("plugin:" + group + "|" + name, args);
    }
    return module;
  }

  // Event handlers by event name; the desktop calls __deliver for every event the page listens to.
  const handlers = new Map();
  let nextHandlerId = 1;

  const event = {
    listen(name, handler) {
      const id = nextHandlerId++;
      if (!handlers.has(name)) handlers.set(name, new Map());
      handlers.get(name).set(id, handler);
      return invoke("plugin:event|listen", { event: name, id }).then(
        () => () => event.unlisten(name, id),
        (error) => {
          handlers.get(name).delete(id);
          throw error;
        });
    },
    unlisten(name, id) {
      const byId = handlers.get(name);
      if (byId) byId.delete(id);
      return invoke("plugin:event|unlisten", { event: name, id });
    },
    emit(name, payload) {
      return invoke("plugin:event|emit", { event: name, payload });
    },
    emitTo(target, name, payload) {
      return invoke("plugin:event|emit_to", { target, event: name, payload });
    },
    __deliver(name, payloadJson) {
      const byId = handlers.get(name);
      if (!byId) return;
      const payload = payloadJson === undefined ? null : JSON.parse(payloadJson);
      for (const [id, handler] of byId) {
        try {
          handler({ event: name, id, payload });
        } catch (error) {
          // One failing handler must not keep the event from the others.
          setTimeout(() => { throw error; });
        }
      }
    },
  };

  // Sizes and positions in logical (device-independent) or physical (screen) pixels.
  class LogicalSize {
    constructor(width, height) { this.type = "Logical"; this.width = width; this.height = height; }
    toPhysical(scale) { return new PhysicalSize(this.width * scale, this.height * scale); }
  }
  class PhysicalSize {
    constructor(width, height) { this.type = "Physical"; this.width = width; this.height = height; }
    toLogical(scale) { return new LogicalSize(this.width / scale, this.height / scale); }
  }
  class LogicalPosition {
    constructor(x, y) { this.type = "Logical"; this.x = x; this.y = y; }
    toPhysical(scale) { return new PhysicalPosition(this.x * scale, this.y * scale); }
  }
  class PhysicalPosition {
    constructor(x, y) { this.type = "Physical"; this.x = x; this.y = y; }
    toLogical(scale) { return new LogicalPosition(this.x / scale, this.y / scale); }
  }

  const windowModule = commandModule("window", [
    "activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
    "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
    "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
    "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
    "outer_position", "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme",
    "title",
  ]);
  const webviewModule = commandModule("webview", [
    "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size",
  ]);

  const api = {
    core: { invoke },
    app: commandModule("app", [
      "bundle_type", "framework_version", "identifier", "name", "register_listener",
      "remove_listener", "supports_multiple_windows", "version",
    ]),
    event,
    image: commandModule("image", ["from_bytes", "from_path", "new", "rgba", "size"]),
    menu: commandModule("menu", [
      "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
      "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text",
    ]),
    path: commandModule("path", [
      "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory",
    ]),
    tray: commandModule("tray", [
      "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible",
    ]),
    webview: webviewModule,
    webviewWindow: Object.assign({}, webviewModule, windowModule),
    window: windowModule,
    mocks: {
      // Answers every invoke with handler(command, args) instead of asking the desktop.
      mockIPC(handler) { mockHandler = handler; },
      clearMocks() { mockHandler = null; },
    },
    dpi: { LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition },
  };

  Object.defineProperty(window, "__ZUVA__", { value: api, writable: false, enumerable: true });
})();
