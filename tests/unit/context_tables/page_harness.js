// Runs the global page scripts in a bare page-like context and checks what they define.
// Usage: node page_harness.js 1.js 2.js 3.js 4.js 5.js 6.js
"use strict";
const fs = require("fs");
const vm = require("vm");
const assert = require("assert/strict");

// Values made inside the page's context have that context's prototypes, so compare them as JSON.
function same(actual, expected, message) {
  assert.equal(JSON.stringify(actual), JSON.stringify(expected), message);
}

const scripts = process.argv.slice(2).map((file) => fs.readFileSync(file, "utf8"));
assert.equal(scripts.length, 6, "six scripts");

function page(extra) {
  const window = Object.assign({}, extra);
  const context = vm.createContext({ window, setTimeout, Promise, JSON, Object, Map, Error });
  return { window, run: (source) => vm.runInContext(source, context) };
}

async function main() {
  // Scripts 2 to 6 alone: no global object, no error, nothing added.
  const bare = page();
  for (const source of scripts.slice(1)) bare.run(source);
  same(Object.getOwnPropertyNames(bare.window), [], "scripts 2-6 add nothing without the global object");

  // All five, with a recording transport.
  const calls = [];
  const ipc = {
    invoke(command, args) {
      calls.push([command, args]);
      if (command === "refused") return Promise.reject("Command refused not allowed by ACL");
      return Promise.resolve({ answered: command });
    },
  };
  const full = page({ __zuvaIpc: ipc });
  for (const source of scripts) full.run(source);
  full.run(scripts[0]);  // running the first script again changes nothing and throws nothing
  const zuva = full.window.__ZUVA__;
  assert.ok(zuva, "window.__ZUVA__ exists");
  const descriptor = Object.getOwnPropertyDescriptor(full.window, "__ZUVA__");
  assert.equal(descriptor.writable, false, "the global is not writable");
  for (const name of ["core", "app", "event", "image", "menu", "path", "tray", "webview", "webviewWindow",
                      "window", "mocks", "dpi", "autostart", "deepLink", "notification", "updater"]) {
    assert.ok(zuva[name], "module " + name);
  }
  for (const name of ["listen", "unlisten", "emit", "emitTo", "__deliver"]) {
    assert.equal(typeof zuva.event[name], "function", "event." + name);
  }

  // core.invoke goes through the transport and passes answers and refusals on.
  same(await zuva.core.invoke("set_tray_state", { state: "green" }), { answered: "set_tray_state" });
  same(calls.at(-1), ["set_tray_state", { state: "green" }]);
  await assert.rejects(zuva.core.invoke("refused"), (e) => e === "Command refused not allowed by ACL");
  await zuva.window.isVisible();
  assert.equal(calls.at(-1)[0], "plugin:window|is_visible");
  await zuva.app.frameworkVersion();
  assert.equal(calls.at(-1)[0], "plugin:app|framework_version");
  await zuva.updater.downloadAndInstall();
  assert.equal(calls.at(-1)[0], "plugin:updater|download_and_install");
  await zuva.autostart.isEnabled();
  assert.equal(calls.at(-1)[0], "plugin:autostart|is_enabled");
  await zuva.notification.sendNotification("Hello");
  same(calls.at(-1), ["plugin:notification|notify", { options: { title: "Hello" } }]);

  // Events: listen registers with the desktop; __deliver reaches the handler; unlisten stops it.
  await zuva.event.emitTo("main", "ping", 1);
  same(calls.at(-1), ["plugin:event|emit_to", { target: "main", event: "ping", payload: 1 }]);
  const seen = [];
  const stop = await zuva.deepLink.onOpenUrl((urls) => seen.push(urls));
  assert.equal(calls.at(-1)[0], "plugin:event|listen");
  assert.equal(calls.at(-1)[1].event, "deep-link://new-url");
  zuva.event.__deliver("deep-link://new-url", JSON.stringify(["zuva://auth/callback?token=t"]));
  zuva.event.__deliver("something-else", "1");
  same(seen, [["zuva://auth/callback?token=t"]]);
  await stop();
  assert.equal(calls.at(-1)[0], "plugin:event|unlisten");
  zuva.event.__deliver("deep-link://new-url", "[]");
  assert.equal(seen.length, 1, "no delivery after unlisten");

  // window.Notification is ours: it calls the notification commands, and a refusal reaches the page
  // as the refusal text, with nothing shown.
  const refusal = "Command plugin:notification|notify not allowed by ACL";
  const guarded = [];
  const refusing = page({
    Notification: function EngineNotification() { throw new Error("the engine's own interface ran"); },
    __zuvaIpc: {
      invoke(command, args) {
        guarded.push([command, args]);
        return Promise.reject("Command " + command + " not allowed by ACL");
      },
    },
  });
  for (const source of scripts) refusing.run(source);
  const Notification = refusing.window.Notification;
  assert.equal(Notification.permission, "default");
  assert.throws(() => new Notification(), (e) => e.name === "TypeError");
  const shown = await new Promise((resolve) => {
    const note = new Notification("Match found", { body: "Your match starts", icon: "x.png" });
    note.onshow = () => resolve("shown");
    note.addEventListener("error", (event) => resolve(event.message));
  });
  assert.equal(shown, refusal);
  same(guarded.at(-1), ["plugin:notification|notify", { options: { title: "Match found", body: "Your match starts" } }]);
  await assert.rejects(Notification.requestPermission(),
                       (e) => e === "Command plugin:notification|request_permission not allowed by ACL");
  assert.equal(Notification.permission, "denied");
  // Where the desktop answers, the answer is the permission.
  const answering = page({ __zuvaIpc: { invoke: () => Promise.resolve("granted") } });
  for (const source of scripts) answering.run(source);
  assert.equal(await answering.window.Notification.requestPermission(), "granted");
  assert.equal(answering.window.Notification.permission, "granted");

  // Test doubles replace the transport until cleared.
  const before = calls.length;
  zuva.mocks.mockIPC((command, args) => ({ mocked: command, args }));
  same(await zuva.core.invoke("x", { a: 1 }), { mocked: "x", args: { a: 1 } });
  zuva.mocks.clearMocks();
  assert.equal(calls.length, before, "a mocked call does not reach the transport");

  // Screen units.
  const physical = new zuva.dpi.LogicalSize(100, 50).toPhysical(2);
  same([physical.type, physical.width, physical.height], ["Physical", 200, 100]);

  // Without a transport, invoke rejects with a text instead of throwing.
  const lonely = page();
  lonely.run(scripts[0]);
  await assert.rejects(lonely.window.__ZUVA__.core.invoke("x"), (e) => typeof e === "string");
}

main().then(() => console.log("ok"), (error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exit(1);
});
