// The "Buscar" field and its results: every keystroke asks each open model's index (in the model
// data worker) and shows the newest answer only, with the count per class; a result selects its
// element as a pick would, Enter the first one; "Seleccionar todo", "Aislar" and "Ocultar" act
// on every result. "/" or Ctrl+F brings the field into focus from anywhere in the viewer.
const LIMIT = 200;

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

export class SearchView {
  // `select(target)` selects like a pick; `act(action, items)` takes "select-all", "isolate" or
  // "hide" with items as [{ model, ids }].
  constructor({ input, box, context, loader, select, act }) {
    this.input = input;
    this.box = box;
    this.context = context;
    this.loader = loader;
    this.select = select;
    this.act = act;
    this.summary = box.querySelector(".search-summary");
    this.list = box.querySelector(".search-list");
    this.asked = 0;
    this.answer = null;
    input.addEventListener("input", () => this.run());
    input.addEventListener("keydown", (event) => this.onKey(event));
    this.list.addEventListener("click", (event) => {
      const button = event.target.closest("button[data-at]");
      if (button) this.choose(Number(button.dataset.at));
    });
    box.querySelector(".search-actions").addEventListener("click", (event) => {
      const button = event.target.closest("button[data-action]");
      if (button && this.answer) this.act(button.dataset.action, this.answer.items);
    });
    document.addEventListener("keydown", (event) => {
      const typing = event.target.closest?.("input, textarea, select, [contenteditable]");
      const find = (event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "f";
      if (find || (event.key === "/" && !typing)) {
        event.preventDefault();
        input.focus();
        input.select();
      }
    });
  }

  // Asks every model's index; only the newest question's answer is shown.
  async run() {
    const query = this.input.value;
    const ticket = ++this.asked;
    const started = performance.now();
    if (query.trim() === "") {
      this.show(null, ticket);
      return;
    }
    const answers = await Promise.all(
      this.loader.models.map(async (model) => {
        const info = await this.context.indexedInfoOf(model);
        if (!info) return null;
        const found = await this.context.data.search(info.handle, query, LIMIT);
        return found && { model, found };
      }),
    );
    if (ticket !== this.asked) return;
    const answer = { query, total: 0, byClass: {}, results: [], items: [] };
    for (const entry of answers) {
      if (!entry) continue;
      const { model, found } = entry;
      answer.total += found.total;
      for (const [category, n] of Object.entries(found.byClass))
        answer.byClass[category] = (answer.byClass[category] ?? 0) + n;
      for (const r of found.results) answer.results.push({ ...r, model });
      answer.items.push({ model, ids: found.ids });
    }
    answer.ms = performance.now() - started;
    this.show(answer, ticket);
  }

  show(answer, ticket) {
    this.answer = answer;
    this.box.hidden = !answer;
    this.context.state.search = answer && {
      query: answer.query,
      total: answer.total,
      byClass: answer.byClass,
      shown: answer.results.length,
      ticket,
    };
    if (!answer) return;
    const classes = Object.entries(answer.byClass)
      .sort((a, b) => b[1] - a[1])
      .map(([category, n]) => `${category} ${n}`)
      .join(" · ");
    this.summary.textContent =
      answer.total === 0 ? "Sin resultados." : `${plural(answer.total, "resultado", "resultados")}: ${classes}`;
    for (const button of this.box.querySelectorAll(".search-actions button")) button.disabled = answer.total === 0;
    const rows = answer.results.map((r, at) => {
      const li = el("li");
      const button = el("button");
      button.type = "button";
      button.dataset.at = String(at);
      button.append(el("span", "search-result-label", r.label), el("span", "search-result-class", r.category));
      li.append(button);
      return li;
    });
    if (answer.total > answer.results.length)
      rows.push(el("li", "search-more", `y ${answer.total - answer.results.length} más`));
    this.list.replaceChildren(...rows);
    // The field's answer is on screen: what the benchmark and the tests wait for.
    this.box.dataset.answered = String(ticket);
  }

  choose(at) {
    const result = this.answer?.results[at];
    if (result) this.select({ model: result.model, localId: result.id });
  }

  async onKey(event) {
    if (event.key === "Escape") {
      this.box.hidden = true;
      return;
    }
    if (event.key !== "Enter") return;
    event.preventDefault();
    // Enter right after typing waits for the answer to what was typed.
    if (this.answer?.query !== this.input.value) await this.run();
    this.choose(0);
  }
}
