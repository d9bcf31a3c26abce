// Findings that the Shell page hands over (Quenda's report, to be seen in 3D). The Shell page is
// the only sender heard: the parent window, of this page's own origin. It has already checked
// the shape; this side keeps only what it recognises. A message that arrives before the 3D
// viewer has started waits here, the latest one only, until the viewer takes it.
export const FINDINGS_TYPE = "findings";

export function listenForFindings(win = window) {
  let pending = null;
  let handler = null;
  win.addEventListener("message", (event) => {
    if (event.source !== win.parent || event.origin !== win.location.origin) return;
    const data = event.data;
    if (!data || data.type !== FINDINGS_TYPE || data.version !== 1) return;
    if (handler) handler(data);
    else pending = data;
  });
  return {
    take(fn) {
      handler = fn;
      if (pending) {
        const first = pending;
        pending = null;
        fn(first);
      }
    },
  };
}
