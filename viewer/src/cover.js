// Whether another page lies in front of the viewer. The Shell page never hides the viewer's frame
// (a frame taken out of view may lose its WebGL context): it puts the tool's frame over it and
// marks the viewer's frame "is-hidden". A viewer opened on its own, or inside a page of another
// origin, is never covered.
const COVERED = "is-hidden";

// Calls `onChange(covered)` now and at every change.
export function watchCover(win, onChange) {
  let frame = null;
  try {
    frame = win.frameElement;
  } catch {
    frame = null; // a holder of another origin
  }
  if (!frame) {
    onChange(false);
    return;
  }
  const report = () => onChange(frame.classList.contains(COVERED));
  new MutationObserver(report).observe(frame, { attributeFilter: ["class"] });
  report();
}
