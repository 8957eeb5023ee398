// The page's own notification interface (window.Notification), carried by the desktop's
// notification commands instead of the web engine's, so that the permission tables decide it as
// they decide every other call: a refused call shows nothing and the page gets the refusal text.
(function () {
  "use strict";
  const zuva = window.__ZUVA__;
  if (!zuva) return;
  const invoke = zuva.core.invoke;
  let permission = "default";

  class Notification {
    constructor(title, options) {
      if (arguments.length === 0) {
        throw new TypeError("Failed to construct 'Notification': 1 argument required, but only 0 present.");
      }
      const settings = options === undefined || options === null ? {} : options;
      this.title = String(title);
      this.body = settings.body === undefined ? "" : String(settings.body);
      this.tag = settings.tag === undefined ? "" : String(settings.tag);
      this.data = settings.data === undefined ? null : settings.data;
      this.onshow = null;
      this.onerror = null;
      this.onclick = null;
      this.onclose = null;
      const listeners = new Map();
      Object.defineProperty(this, "__listeners", { value: listeners });
      invoke("plugin:notification|notify", { options: { title: this.title, body: this.body } }).then(
        () => this.__fire({ type: "show" }),
        (error) => this.__fire({ type: "error", message: String(error) }));
    }

    static get permission() {
      return permission;
    }

    // Resolves with the permission the desktop reports; a refused call rejects with its text.
    static requestPermission(callback) {
      return invoke("plugin:notification|request_permission").then(
        (answer) => {
          if (answer === "granted" || answer === "denied" || answer === "default") permission = answer;
          if (typeof callback === "function") callback(permission);
          return permission;
        },
        (error) => {
          permission = "denied";
          throw error;
        });
    }

    addEventListener(type, listener) {
      if (typeof listener !== "function") return;
      if (!this.__listeners.has(type)) this.__listeners.set(type, []);
      this.__listeners.get(type).push(listener);
    }

    removeEventListener(type, listener) {
      const list = this.__listeners.get(type);
      if (list) this.__listeners.set(type, list.filter((l) => l !== listener));
    }

    close() {
      this.__fire({ type: "close" });
    }

    __fire(fields) {
      const event = Object.assign({ target: this }, fields);
      const handler = this["on" + fields.type];
      const listeners = [typeof handler === "function" ? handler : null]
        .concat(this.__listeners.get(fields.type) || []);
      for (const listener of listeners) {
        if (!listener) continue;
        try {
          listener.call(this, event);
        } catch (error) {
          setTimeout(() => { throw error; });
        }
      }
    }
  }

  Object.defineProperty(window, "Notification", {
    value: Notification, writable: true, configurable: true, enumerable: false,
  });
})();
