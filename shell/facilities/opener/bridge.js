// The opener's page behaviour, run inside its generated bridge script (see commands.json): a link
// meant for another window (target "_blank", or any link clicked with Ctrl or Shift held) to a
// web, mail or telephone address opens in the system's handler instead of inside the page.
const handled = new Set(["http:", "https:", "mailto:", "tel:"]);
window.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
  if (!link) return;
  if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
  let url;
  try {
    url = new URL(link.href, document.baseURI);
  } catch {
    return;
  }
  if (!handled.has(url.protocol)) return;
  event.preventDefault();
  api.openUrl(url.href).catch((error) => console.error(error));
});
