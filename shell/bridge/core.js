// The bridge's root object and its "core" member. Calls travel as POST requests to the bridge
// channel; the web engine attaches the page's origin, which the native side checks. Answers come
// back as lines of JSON: zero or more {"event"} lines, then {"ok"} or {"error"}.
(() => {
  "use strict";
  const NAME = "__TARVELA__";
  if (Object.prototype.hasOwnProperty.call(window, NAME)) return;

  const CHANNEL = "ipc://localhost/";

  async function call(path, args, onEvent) {
    const response = await fetch(CHANNEL + path, {
      method: "POST",
      body: JSON.stringify(args === undefined ? {} : args),
      cache: "no-store",
    });
    if (!response.body) throw new Error("the bridge gave no answer");
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    let pending = "";
    for (;;) {
      const { value, done } = await reader.read();
      if (value) pending += decoder.decode(value, { stream: true });
      let newline;
      while ((newline = pending.indexOf("\n")) >= 0) {
        const line = JSON.parse(pending.slice(0, newline));
        pending = pending.slice(newline + 1);
        if ("event" in line) {
          if (onEvent) onEvent(line.event);
        } else if ("ok" in line) {
          return line.ok;
        } else if ("error" in line) {
          const error = new Error(line.error.message);
          error.code = line.error.code;
          throw error;
        }
      }
      if (done) throw new Error("the bridge closed without an answer");
    }
  }

  const root = {};
  const core = Object.freeze({
    // invoke("kill_sidecar") or invoke("updater/check", {...}); resolves with the answer.
    invoke: (command, args, options) => call(String(command), args, options && options.onEvent),
  });
  Object.defineProperty(root, "core", { value: core, enumerable: true });
  Object.defineProperty(window, NAME, { value: root, enumerable: false });
})();
