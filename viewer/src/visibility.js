// What the user has hidden: items of each model (through the kit, whose raycast then skips them)
// and whole models (whose raycast the picking leaves out). This record, not the kit, is what the
// tree draws its toggles from. Spaces answer to the loader's "Espacios" toggle alone: nothing here
// brings back a space the toggle keeps hidden.
export class Visibility {
  // `frames` draws what a whole model's visibility changes (the kit's changes draw themselves).
  constructor(loader, frames) {
    this.loader = loader;
    this.frames = frames;
    this.hidden = new Map(); // model key -> Set of local ids
    this.hiddenModels = new Set(); // models
  }

  hiddenOf(key) {
    let set = this.hidden.get(key);
    if (!set) this.hidden.set(key, (set = new Set()));
    return set;
  }

  // What the user hid in a tree entry's model (a Set of local ids), or null.
  hiddenIn(entry) {
    return entry ? (this.hidden.get(entry.key) ?? null) : null;
  }

  // `ids` without the spaces the toggle keeps out of view.
  withoutHiddenSpaces(model, ids) {
    const spaces = new Set(this.loader.hiddenSpaces(model));
    return spaces.size === 0 ? ids : ids.filter((id) => !spaces.has(id));
  }

  isPickable(model) {
    return !this.hiddenModels.has(model);
  }

  async refresh() {
    this.frames?.request();
    await this.loader.manager?.update(true);
  }

  // `items` maps model keys to local ids, as tree-data's itemsUnder gives them.
  async setItems(entries, items, visible) {
    for (const [key, ids] of items) {
      const entry = entries.get(key);
      if (!entry) continue;
      const set = this.hiddenOf(key);
      for (const id of ids) visible ? set.delete(id) : set.add(id);
      const shown = visible ? this.withoutHiddenSpaces(entry.model, ids) : ids;
      if (shown.length > 0) await entry.model.setVisible(shown, visible);
    }
    await this.refresh();
  }

  // Only `keep` stays in view, in every listed model; the others hide whole.
  async isolate(entries, keep) {
    for (const [key, entry] of entries) {
      const ids = keep.get(key) ?? [];
      const set = this.hiddenOf(key);
      set.clear();
      const kept = new Set(ids);
      for (const id of entry.tree.index.keys()) if (!kept.has(id)) set.add(id);
      const shown = await entry.model.getItemsByVisibility(true);
      const hide = shown.filter((id) => !kept.has(id));
      if (hide.length > 0) await entry.model.setVisible(hide, false);
      const shownKept = this.withoutHiddenSpaces(entry.model, ids);
      if (shownKept.length > 0) await entry.model.setVisible(shownKept, true);
    }
    await this.refresh();
  }

  async showAll(entries) {
    for (const [key, entry] of entries) {
      this.hiddenOf(key).clear();
      this.hiddenModels.delete(entry.model);
      entry.model.object.visible = true;
      await entry.model.resetVisible();
      const spaces = this.loader.hiddenSpaces(entry.model);
      if (spaces.length > 0) await entry.model.setVisible(spaces, false);
    }
    await this.refresh();
  }

  async setModelVisible(entry, visible) {
    if (visible) this.hiddenModels.delete(entry.model);
    else this.hiddenModels.add(entry.model);
    entry.model.object.visible = visible;
    await this.refresh();
  }

  forget(entry) {
    this.hidden.delete(entry.key);
    this.hiddenModels.delete(entry.model);
  }
}
