// Loopback servers standing in for a remote tool site and for the local engine. Each records the
// requests it receives; Sec-Fetch-Dest tells a probe ("empty") from a frame navigation ("iframe").
import { readFileSync } from "node:fs";
import { createServer } from "node:http";

// How a stand-in answers:
//   up    200 with a small page naming the stand-in
//   error 500 with the same page
//   slow  200, but only after 4 s (longer than the page's 3.5 s probe limit)
//   down  nothing listens on the port: connections are refused
export const SLOW_ANSWER_MS = 4000;

// Servers that listen on port 0 get a port from the kernel's ephemeral range. A stand-in takes
// its port from below that range instead, so that while it is down no server of a test running
// beside it can be given the same port: its address stays refused, and free when it comes back.
const PORTS_BELOW = Number(readFileSync("/proc/sys/net/ipv4/ip_local_port_range", "utf8").split(/\s+/)[0]);
const LOWEST_PORT = 20000;

export class StandIn {
  static async start(name, mode = "up") {
    const standIn = new StandIn(name);
    await standIn.listenOnAFreePort();
    await standIn.setMode(mode);
    return standIn;
  }

  constructor(name) {
    this.name = name;
    this.mode = "up";
    this.requests = [];
    this.abandoned = [];
    this.timers = new Set();
    this.server = null;
    this.port = 0;
  }

  get url() {
    return `http://127.0.0.1:${this.port}/`;
  }

  probes() {
    return this.requests.filter((r) => r.dest === "empty");
  }
  navigations() {
    return this.requests.filter((r) => r.dest === "iframe");
  }

  async setMode(mode) {
    if (!["up", "error", "slow", "down"].includes(mode)) throw new Error(`unknown mode ${mode}`);
    if (mode === "down" && this.server) await this.close();
    if (mode !== "down" && !this.server) await this.listen(this.port);
    this.mode = mode;
  }

  async listenOnAFreePort() {
    // A machine whose ephemeral range starts low leaves no room below it.
    if (PORTS_BELOW - LOWEST_PORT < 1000) return this.listen(0);
    for (let attempt = 0; attempt < 100; attempt++) {
      const port = LOWEST_PORT + Math.floor(Math.random() * (PORTS_BELOW - LOWEST_PORT));
      try {
        return await this.listen(port);
      } catch (error) {
        if (error.code !== "EADDRINUSE") throw error;
      }
    }
    throw new Error(`${this.name}: no free port between ${LOWEST_PORT} and ${PORTS_BELOW}`);
  }

  listen(port) {
    const server = createServer((request, response) => this.answer(request, response));
    return new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(port, "127.0.0.1", () => {
        this.server = server;
        this.port = server.address().port;
        resolve();
      });
    });
  }

  answer(request, response) {
    this.requests.push({ path: request.url, dest: request.headers["sec-fetch-dest"] ?? null, at: Date.now() });
    const body =
      `<!DOCTYPE html><html lang="es"><head><meta charset="UTF-8"><title>${this.name}</title></head>` +
      `<body><p>${this.name}</p></body></html>`;
    const send = (status) => {
      if (response.destroyed) return;
      response.writeHead(status, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store" });
      response.end(body);
    };
    if (this.mode === "slow") {
      // A probe the page gave up on closes its connection before the answer: the moment the
      // page's limit ran out, as this side sees it.
      response.once("close", () => {
        if (!response.writableFinished) this.abandoned.push(request.url);
      });
      const timer = setTimeout(() => {
        this.timers.delete(timer);
        send(200);
      }, SLOW_ANSWER_MS);
      this.timers.add(timer);
    } else {
      send(this.mode === "error" ? 500 : 200);
    }
  }

  async close() {
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    const server = this.server;
    this.server = null;
    if (!server) return;
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  }
}
