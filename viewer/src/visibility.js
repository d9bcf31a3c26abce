// What the user has hidden: items of each model (through the kit, whose raycast then skips them)
// and whole models (whose raycast the picking leaves out). This record, not the kit, is what the
// tree draws its toggles from.
export class Visibility {
  constructor(loader) {
    this.loader = loader;
    this.hidden = new Map(); // model key -> Set of local ids
    this.hiddenModels = new Set(); // models
  }

  hiddenOf(key) {
    let set = this.hidden.get(key);
    if (!set) this.hidden.set(key, (set = new Set()));
    return set;
  }

  isPickable(model) {
    return !this.hiddenModels.has(model);
  }

  async refresh() {
    await this.loader.manager?.update(true);
  }

  // `items` maps model keys to local ids, as tree-data's itemsUnder gives them.
  async setItems(entries, items, visible) {
    for (const [key, ids] of items) {
      const entry = entries.get(key);
      if (!entry) continue;
      const set = this.hiddenOf(key);
      for (const id of ids) visible ? set.delete(id) : set.add(id);
      await entry.model.setVisible(ids, visible);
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
      if (ids.length > 0) await entry.model.setVisible(ids, true);
    }
    await this.refresh();
  }

  async showAll(entries) {
    for (const [key, entry] of entries) {
      this.hiddenOf(key).clear();
      this.hiddenModels.delete(entry.model);
      entry.model.object.visible = true;
      await entry.model.resetVisible();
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
