// Memory of a process and all its descendants, read from /proc (Linux only). Each process counts
// its proportional set size (shared pages split among their users), so that libraries mapped by
// every process of a browser are not counted once per process.
import { readdirSync, readFileSync } from "node:fs";
import { descendants } from "../../tests/e2e/lib/processes.mjs";

function proportionalSize(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0) * 1024;
  } catch {
    const status = readFileSync(`/proc/${pid}/status`, "utf8");
    return Number(/VmRSS:\s+(\d+) kB/.exec(status)?.[1] ?? 0) * 1024;
  }
}

export function treeMemory(rootPid) {
  const inTree = [rootPid, ...descendants(rootPid)];
  // Only the tree's own processes are measured: reading another process's page map takes its
  // memory lock and would slow down whatever it is doing.
  let sum = 0;
  for (const pid of inTree) {
    try {
      sum += proportionalSize(pid);
    } catch {
      // The process ended while being read.
    }
  }
  return sum;
}

export function pidWithArgument(text) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const cmdline = readFileSync(`/proc/${entry}/cmdline`, "utf8");
      if (cmdline.includes(text) && !cmdline.includes("--type=")) return Number(entry);
    } catch {}
  }
  return null;
}

// Samples the tree's memory every `ms` until stopped; resolves to the highest value seen.
export function samplePeak(rootPid, ms = 250) {
  let peak = treeMemory(rootPid);
  const timer = setInterval(() => {
    peak = Math.max(peak, treeMemory(rootPid));
  }, ms);
  return () => {
    clearInterval(timer);
    return Math.max(peak, treeMemory(rootPid));
  };
}
