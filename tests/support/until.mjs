// Waiting for a state in tests: the one poller of the page, end-to-end and bench scripts.

// Polls `probe` (plain or async) until it gives a truthy value, and resolves with that value;
// fails after `timeout` ms with an error that names `what` it waited for.
export async function until(what, probe, { timeout = 20000, interval = 100 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}
