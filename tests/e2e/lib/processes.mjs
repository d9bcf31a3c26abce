// The machine's processes as /proc shows them, for tests that must know which processes the
// application started and when they have ended.
import { readdirSync, readFileSync } from "node:fs";

// Every process: its id, name, state letter and parent id.
export function processes() {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue; // ended while we looked
    }
    // The name sits in parentheses and may itself hold spaces or parentheses.
    const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
    const [state, ppid] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    found.push({ pid: Number(entry), name, state, ppid: Number(ppid) });
  }
  return found;
}

// Ids of the living processes that descend from `root`, children before grandchildren.
export function descendants(root) {
  const all = processes().filter((p) => p.state !== "Z");
  const tree = [];
  for (let parents = new Set([root]); parents.size;) {
    const children = all.filter((p) => parents.has(p.ppid)).map((p) => p.pid);
    tree.push(...children);
    parents = new Set(children);
  }
  return tree;
}

// Whether `pid` runs no more: gone, or a zombie waiting for its parent to read its status.
export function ended(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat[stat.lastIndexOf(")") + 2] === "Z";
  } catch {
    return true;
  }
}
