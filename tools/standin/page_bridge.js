// ---- Desktop page-command bridge: the one place to adjust -----------------------------------
// The desktop program's web view puts a global object on every page through which pages call
// desktop commands: window.__ZUVA__, whose core.invoke(command, args) gives a Promise of the answer
// (or a rejection with the refusal's text). Change these lines when that changes.
const DESKTOP_BRIDGE_GLOBAL = "__ZUVA__";
function callDesktopCommand(name, args) {
  const bridge = window[DESKTOP_BRIDGE_GLOBAL];
  if (!bridge || !bridge.core || typeof bridge.core.invoke !== "function") {
    return Promise.reject(new Error("no desktop bridge on this page (window." + DESKTOP_BRIDGE_GLOBAL + ")"));
  }
  return bridge.core.invoke(name, args);
}
// ---- end of the bridge ----------------------------------------------------------------------
