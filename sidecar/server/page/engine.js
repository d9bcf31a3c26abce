// Shared by the engine's tool pages, loaded before their own scripts.

// A new element with a class and a text; what comes from files reaches the page as text, never
// as markup.
/* exported element */
function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// Writes a status line: `statusLine(node)(text, isError)`.
/* exported statusLine */
function statusLine(node) {
  return (text, isError) => {
    node.textContent = text;
    node.classList.toggle("is-error", Boolean(isError));
  };
}

// Hands `blob` to the browser as a download named `name`. Inside the application the host saves
// it under the first free name of the download folder and offers a save dialog.
/* exported saveBlob */
function saveBlob(name, blob) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has started from the address by then; revoking it at once can cut it short.
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
