// ---- Desktop page-command bridge: the one place to adjust -----------------------------------
// The desktop program's web view puts a global object on every page through which pages call
// desktop commands. Its name and calling form belong to the desktop framework; change these two
// lines when they change. callDesktopCommand must give a Promise of the answer (or a rejection
// with the refusal).
const DESKTOP_BRIDGE_GLOBAL = "__zuva";
function callDesktopCommand(name, args) {
  const bridge = window[DESKTOP_BRIDGE_GLOBAL];
  if (!bridge || typeof bridge.invoke !== "function") {
    return Promise.reject(new Error("no desktop bridge on this page (window." + DESKTOP_BRIDGE_GLOBAL + ")"));
  }
  return bridge.invoke(name, args);
}
// ---- end of the bridge ----------------------------------------------------------------------
