// The child-process facility on the bridge.
(() => {
  "use strict";
  const root = window.__TARVELA__;
  if (!root) return;
  const invoke = root.core.invoke;
  const childProcess = Object.freeze({
    execute: (program, args) => invoke("child-process/execute", { program: String(program), args: args || [] }),
    spawn: (program, args) => invoke("child-process/spawn", { program: String(program), args: args || [] }),
    kill: (pid) => invoke("child-process/kill", { pid }),
    write: (pid, data) => invoke("child-process/stdin_write", { pid, data: String(data) }),
    open: (target) => invoke("child-process/open", { target: String(target) }),
  });
  Object.defineProperty(root, "childProcess", { value: childProcess, enumerable: true });
})();
