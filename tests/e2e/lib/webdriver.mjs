// A small W3C WebDriver client over fetch: just what our end-to-end tests use.
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverError extends Error {
  constructor(method, path, status, body) {
    super(`${method} ${path} -> ${status}: ${body?.value?.error ?? ""} ${body?.value?.message ?? ""}`);
    this.status = status;
    this.error = body?.value?.error;
  }
}

export class Session {
  constructor(baseUrl, id) {
    this.baseUrl = baseUrl;
    this.id = id;
  }

  // `timeout` bounds the wait for the driver's answer: a driver asked to attach to an address
  // where nothing listens may never answer.
  static async create(baseUrl, capabilities, { timeout } = {}) {
    const signal = timeout === undefined ? undefined : AbortSignal.timeout(timeout);
    const body = await request(baseUrl, "POST", "/session", { capabilities }, signal);
    return new Session(baseUrl, body.value.sessionId);
  }

  cmd(method, path, payload) {
    return request(this.baseUrl, method, `/session/${this.id}${path}`, payload).then((b) => b.value);
  }

  title() {
    return this.cmd("GET", "/title");
  }
  url() {
    return this.cmd("GET", "/url");
  }
  windowRect() {
    return this.cmd("GET", "/window/rect");
  }
  execute(script, ...args) {
    return this.cmd("POST", "/execute/sync", { script, args });
  }
  executeAsync(script, ...args) {
    return this.cmd("POST", "/execute/async", { script, args });
  }
  setTimeouts(t) {
    return this.cmd("POST", "/timeouts", t);
  }
  screenshot() {
    return this.cmd("GET", "/screenshot").then((b64) => Buffer.from(b64, "base64"));
  }
  closeWindow() {
    return this.cmd("DELETE", "/window");
  }
  delete() {
    return request(this.baseUrl, "DELETE", `/session/${this.id}`).catch(() => undefined);
  }

  async find(css) {
    const found = await this.cmd("POST", "/element", { using: "css selector", value: css });
    return new Element(this, found[ELEMENT]);
  }
  async findAll(css) {
    const found = await this.cmd("POST", "/elements", { using: "css selector", value: css });
    return found.map((f) => new Element(this, f[ELEMENT]));
  }
  switchToFrame(element) {
    return this.cmd("POST", "/frame", { id: element ? { [ELEMENT]: element.id } : null });
  }
  switchToParent() {
    return this.cmd("POST", "/frame/parent", {});
  }

  // Polls a predicate script until it returns a truthy value.
  async waitFor(script, { timeout = 20000, interval = 100, args = [] } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const value = await this.execute(script, ...args);
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for: ${script}`);
      await new Promise((r) => setTimeout(r, interval));
    }
  }
}

export class Element {
  constructor(session, id) {
    this.session = session;
    this.id = id;
  }
  click() {
    return this.session.cmd("POST", `/element/${this.id}/click`, {});
  }
  text() {
    return this.session.cmd("GET", `/element/${this.id}/text`);
  }
  attribute(name) {
    return this.session.cmd("GET", `/element/${this.id}/attribute/${name}`);
  }
  sendKeys(text) {
    return this.session.cmd("POST", `/element/${this.id}/value`, { text });
  }
}

async function request(baseUrl, method, path, payload, signal) {
  const response = await fetch(baseUrl + path, {
    method,
    signal,
    headers: payload === undefined ? {} : { "Content-Type": "application/json" },
    body: payload === undefined ? undefined : JSON.stringify(payload),
  });
  const text = await response.text();
  const body = text ? JSON.parse(text) : {};
  if (!response.ok) throw new WebDriverError(method, path, response.status, body);
  return body;
}
