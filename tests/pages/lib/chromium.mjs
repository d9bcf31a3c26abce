// Debian's Chromium, headless, on a profile folder of the caller's, with nothing running in the
// background that would reach for the network.
import { chromium } from "playwright-core";

export function launchChromium(profile, { viewport, args = [] }) {
  return chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    viewport,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      ...args,
    ],
  });
}
