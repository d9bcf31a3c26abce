// Bytes through the real web view's bridge, both ways: calls and answers from just under one
// pipe's worth (64 KiB) to the size of a large converted model are kept by the blob cache and
// come back unchanged.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, statSync } from "node:fs";
import path from "node:path";
import { RunningApp } from "./lib/app.mjs";

const KiB = 1024;
const MiB = 1024 * KiB;

// Starts a round trip in the page; its outcome lands in window.__trips[key]. The bytes are a
// pseudo-random run, so that a shifted, cut or repeated chunk changes the digest.
const startTrip = `
  const [size, key] = arguments;
  window.__trips = window.__trips || {};
  window.__trips[key] = null;
  const hex = async (b) => [...new Uint8Array(await crypto.subtle.digest("SHA-256", b))]
    .map((v) => v.toString(16).padStart(2, "0")).join("");
  (async () => {
    const bytes = new Uint8Array(size);
    const words = new Uint32Array(bytes.buffer, 0, size >>> 2);
    let x = (0x9e3779b9 ^ size) >>> 0;
    for (let i = 0; i < words.length; i++) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; words[i] = x >>> 0; }
    for (let i = words.length * 4; i < size; i++) bytes[i] = i & 0xff;
    const sent = await hex(bytes);
    const cache = window.__TARVELA__.blobCache;
    await cache.put(key, "bridge-test", bytes);
    const back = await cache.get(key, "bridge-test");
    return { sent, back: back ? await hex(back) : null, length: back ? back.byteLength : -1 };
  })().then((r) => { window.__trips[key] = r; }, (e) => { window.__trips[key] = { error: String(e && e.message) }; });`;

test("bodies of any size up to a large model pass the bridge and come back unchanged", async (t) => {
  const app = await RunningApp.start();
  try {
    const { session } = app;
    await session.waitFor("return document.readyState === 'complete' && !!window.__TARVELA__?.blobCache");
    const models = path.join(app.dir, "cache", "com.tarvela.desktop", "models");
    for (const size of [64 * KiB - 1, 64 * KiB, 1 * MiB, 100 * MiB + 3]) {
      await t.test(`${size} bytes`, async () => {
        const key = `trip-${size}`;
        await session.execute(startTrip, size, key);
        const trip = await session.waitFor(`return window.__trips[${JSON.stringify(key)}]`, {
          timeout: 180000,
          interval: 250,
        });
        assert.equal(trip.error, undefined, trip.error);
        assert.equal(trip.length, size);
        assert.equal(trip.back, trip.sent);
        const [entry] = readdirSync(models).filter((name) => name.startsWith(key));
        assert.ok(entry, `an entry for ${key} in ${models}`);
        assert.ok(statSync(path.join(models, entry)).size > size, "the whole body reached the disk");
      });
    }
  } finally {
    await app.stop();
  }
});
