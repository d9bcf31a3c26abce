// What the Shell page hands over from Quenda to be seen in 3D: a report's findings, or a comparison
// of two versions. The Shell page is the only sender heard: the parent window, of this page's own
// origin. It has already checked the shape; this side keeps only what it recognises. A message
// that arrives before the 3D viewer has started waits here, the latest one only, until the viewer
// takes it.
export const FINDINGS_TYPE = "findings";
export const COMPARISON_TYPE = "comparison";
const TYPES = new Set([FINDINGS_TYPE, COMPARISON_TYPE]);

export function listenForFindings(win = window) {
  let pending = null;
  let handler = null;
  win.addEventListener("message", (event) => {
    if (event.source !== win.parent || event.origin !== win.location.origin) return;
    const data = event.data;
    if (!data || !TYPES.has(data.type) || data.version !== 1) return;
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
