import { ViewerPage } from "./lib/viewer-page.mjs";
const viewer = await ViewerPage.open({ viewport: { width: 1400, height: 800 } });
const page = viewer.page;
try {
  await viewer.choose("tests/fixtures/samples/Ifc4_SampleHouse.ifc");
  console.log(await viewer.loadEnd("Ifc4_SampleHouse.ifc"));
  await page.click("#structure-toggle");
  await page.waitForSelector('[role="treeitem"]');
  await page.waitForTimeout(1500);
  console.log(await page.evaluate(() => [...document.querySelectorAll('[role="treeitem"]')].map(r => r.getAttribute("aria-level") + " " + r.textContent).join("\n")));
  await page.screenshot({ path: "/tmp/vn/shots/tree.png" });
  await viewer.press(await viewer.centre());
  await page.waitForSelector(".panel-extra", { timeout: 60000 }).catch(() => {});
  await page.screenshot({ path: "/tmp/vn/shots/pick.png" });
  console.log(JSON.stringify(await viewer.panel()).slice(0, 1500));
  console.log(await page.evaluate(() => [...document.querySelectorAll('.panel-extra')].map(r => r.textContent).join("\n")));
} finally {
  console.log("errors", viewer.pageErrors, viewer.consoleErrors.slice(0, 5));
  await viewer.close();
}
