// Updates of the desktop program: window.__ZUVA__.updater.
(function () {
  "use strict";
  const zuva = window.__ZUVA__;
  if (!zuva) return;
  const invoke = zuva.core.invoke;
  Object.defineProperty(zuva, "updater", {
    enumerable: true,
    value: {
      check: (options) => invoke("plugin:updater|check", options),
      download: (options) => invoke("plugin:updater|download", options),
      install: (options) => invoke("plugin:updater|install", options),
      downloadAndInstall: (options) => invoke("plugin:updater|download_and_install", options),
    },
  });
})();
