// The bridge's root object and its "core" member. Calls travel as POST requests to the bridge
// channel; the web engine attaches the page's origin, which the native side checks. Answers come
// back as lines of JSON: zero or more {"event"} lines, then {"ok"} or {"error"}, or a
// {"bytes": n} line followed by n bytes as they are.
(() => {
  "use strict";
  const NAME = "__TARVELA__";
  if (Object.prototype.hasOwnProperty.call(window, NAME)) return;

  const CHANNEL = "ipc://localhost/";
  const NEWLINE = 10;

  // A call with bytes: "\0BIN", the arguments' length (4 bytes, little-endian), the JSON
  // arguments, then the bytes. The body is built (and the bytes copied) before this returns.
  function binaryBody(args, bytes) {
    const json = new TextEncoder().encode(JSON.stringify(args));
    const view =
      bytes instanceof ArrayBuffer
        ? new Uint8Array(bytes)
        : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const body = new Uint8Array(8 + json.length + view.length);
    body.set([0, 66, 73, 78]);
    new DataView(body.buffer).setUint32(4, json.length, true);
    body.set(json, 8);
    body.set(view, 8 + json.length);
    return body;
  }

  function concat(chunks, length) {
    const out = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  async function call(path, args, { onEvent, bytes } = {}) {
    const payload = args === undefined ? {} : args;
    const response = await fetch(CHANNEL + path, {
      method: "POST",
      body: bytes === undefined ? JSON.stringify(payload) : binaryBody(payload, bytes),
      cache: "no-store",
    });
    if (!response.body) throw new Error("the bridge gave no answer");
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    let pending = new Uint8Array(0);
    let binary = null; // { length, chunks, received } once a {"bytes"} line has come
    for (;;) {
      const { value, done } = await reader.read();
      if (value) pending = pending.length ? concat([pending, value], pending.length + value.length) : value;
      for (;;) {
        if (binary) {
          if (pending.length) {
            binary.chunks.push(pending);
            binary.received += pending.length;
            pending = new Uint8Array(0);
          }
          if (binary.received >= binary.length) return concat(binary.chunks, binary.length);
          break;
        }
        const newline = pending.indexOf(NEWLINE);
        if (newline < 0) break;
        const line = JSON.parse(decoder.decode(pending.subarray(0, newline)));
        pending = pending.subarray(newline + 1);
        if ("event" in line) {
          if (onEvent) onEvent(line.event);
        } else if ("bytes" in line) {
          binary = { length: line.bytes, chunks: [], received: 0 };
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
    // invoke("kill_sidecar") or invoke("updater/check", {...}); resolves with the answer (a
    // Uint8Array for a binary answer). options.onEvent gets progress events; options.bytes (an
    // ArrayBuffer or a typed array) travels beside the arguments as it is.
    invoke: (command, args, options) =>
      call(String(command), args, { onEvent: options && options.onEvent, bytes: options && options.bytes }),
  });
  Object.defineProperty(root, "core", { value: core, enumerable: true });
  Object.defineProperty(window, NAME, { value: root, enumerable: false });
})();
