// The toolbar's progress bar and its "Cancelar" button, shown only while a load runs.
export function createLoadProgress({ box, bar, cancel, onCancel }) {
  const fill = bar.querySelector(".progress-fill");
  const set = (percent) => {
    bar.setAttribute("aria-valuenow", String(percent));
    fill.style.width = `${percent}%`;
  };
  cancel.addEventListener("click", onCancel);
  return {
    start() {
      set(0);
      box.hidden = false;
    },
    set,
    end() {
      box.hidden = true;
    },
  };
}
