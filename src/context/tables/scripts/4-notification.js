// Desktop notifications: window.__ZUVA__.notification.
(function () {
  "use strict";
  const zuva = window.__ZUVA__;
  if (!zuva) return;
  const invoke = zuva.core.invoke;
  Object.defineProperty(zuva, "notification", {
    enumerable: true,
    value: {
      isPermissionGranted: () => invoke("plugin:notification|is_permission_granted"),
      requestPermission: () => invoke("plugin:notification|request_permission"),
      // options: a text (the title) or { title, body }.
      sendNotification(options) {
        const fields = typeof options === "string" ? { title: options } : options;
        return invoke("plugin:notification|notify", { options: fields });
      },
    },
  });
})();
