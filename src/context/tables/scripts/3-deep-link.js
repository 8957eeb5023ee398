// Links of the application's own scheme: window.__ZUVA__.deepLink.
(function () {
  "use strict";
  const zuva = window.__ZUVA__;
  if (!zuva) return;
  const invoke = zuva.core.invoke;
  Object.defineProperty(zuva, "deepLink", {
    enumerable: true,
    value: {
      getCurrent: () => invoke("plugin:deep-link|get_current"),
      isRegistered: (protocol) => invoke("plugin:deep-link|is_registered", { protocol }),
      register: (protocol) => invoke("plugin:deep-link|register", { protocol }),
      unregister: (protocol) => invoke("plugin:deep-link|unregister", { protocol }),
      // Calls handler with the list of links each time the desktop announces new ones.
      onOpenUrl: (handler) => zuva.event.listen("deep-link://new-url", (e) => handler(e.payload)),
    },
  });
})();
