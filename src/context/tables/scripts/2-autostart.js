// Start on boot: window.__ZUVA__.autostart.
(function () {
  "use strict";
  const zuva = window.__ZUVA__;
  if (!zuva) return;
  const invoke = zuva.core.invoke;
  Object.defineProperty(zuva, "autostart", {
    enumerable: true,
    value: {
      enable: () => invoke("plugin:autostart|enable"),
      disable: () => invoke("plugin:autostart|disable"),
      isEnabled: () => invoke("plugin:autostart|is_enabled"),
    },
  });
})();
