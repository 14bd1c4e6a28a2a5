// Runs the web panel's script against a stand-in page, a hand-driven clock and timers and
// a scripted server: it asks for the data document only once the announced draw is due,
// then every few seconds until a newer draw is there, and puts that draw into the table
// and the chart in place. Usage: node panel_script_test.js PANEL_SCRIPT_TEXT_PROGRAM
"use strict";
const assert = require("assert");
const { execFileSync } = require("child_process");
const vm = require("vm");

const script = execFileSync(process.argv[2], { encoding: "utf8" });

function element(tag) {
  return {
    tag, textContent: "", className: "", hidden: false, attributes: {}, children: [],
    setAttribute(name, value) { this.attributes[name] = String(value); },
  };
}

function table() {
  const t = element("table");
  t.rows = [element("tr")];  // the header row
  t.deleteRow = (i) => t.rows.splice(i, 1);
  t.insertRow = () => {
    const row = element("tr");
    row.cells = [];
    row.insertCell = () => { const cell = element("td"); row.cells.push(cell); return cell; };
    t.rows.push(row);
    return row;
  };
  return t;
}

function chart() {
  const c = element("svg");
  c.rects = [];
  c.labels = [];
  for (let i = 0; i < 50; i++) {
    const rect = element("rect");
    rect.firstChild = element("title");
    rect.firstChild.textContent = "万位 " + (i % 10) + "：0次";
    c.rects.push(rect);
    c.labels.push(element("text"));
  }
  c.getElementsByTagName = (tag) => (tag === "rect" ? c.rects : []);
  c.querySelectorAll = (selector) => (selector === "text.c" ? c.labels : []);
  return c;
}

function documentFor(latest, nextUnix, firstNumbers) {
  const cells = [];
  for (let p = 0; p < 5; p++) {
    const row = [];
    for (let d = 0; d < 10; d++) row.push([p * 10 + d, "hsl(0,75%," + (40 + d) + "%)", d < 5 ? "#fff" : "#333"]);
    cells.push(row);
  }
  return {
    latest,
    next: nextUnix === null ? null : { period: "next", time: "t", unix: nextUnix },
    draws: [[latest, firstNumbers], ["20261211-040", "11111"]],
    counted: 100,
    cells,
  };
}

// One panel page with its script started; `serve` answers each request for the document.
function startPanel(initial, serve, nowMs) {
  const page = {
    "panel-data": Object.assign(element("script"), { textContent: JSON.stringify(initial) }),
    draws: table(),
    "chart-title": element("h2"),
    chart: chart(),
    none: element("p"),
    distribution: element("div"),
  };
  const clock = { now: nowMs, timers: [], asked: [] };
  const sandbox = {
    document: { getElementById: (id) => page[id] || null },
    JSON,
    Math,
    Date: { now: () => clock.now },
    setTimeout: (fn, delay) => clock.timers.push({ fn, delay }),
    fetch: (address, options) => {
      clock.asked.push({ address, options, at: clock.now });
      const doc = serve();
      return Promise.resolve({ ok: doc !== null, json: () => Promise.resolve(doc) });
    },
  };
  sandbox.window = sandbox;
  vm.runInNewContext(script, sandbox);
  return { page, clock };
}

// Lets the one pending timer run and the promise chain it starts settle.
async function fireTimer(clock) {
  assert.strictEqual(clock.timers.length, 1, "exactly one pending timer");
  const { fn, delay } = clock.timers.shift();
  clock.now += delay;
  fn();
  for (let i = 0; i < 10; i++) await Promise.resolve();
  return delay;
}

async function asksOnlyOnceTheDrawIsDueThenUpdatesInPlace() {
  const start = 1797000000000;
  const due = start / 1000 + 30;
  let served = documentFor("20261211-041", due, "12345");
  const { page, clock } = startPanel(served, () => served, start);

  assert.deepStrictEqual(clock.asked, [], "nothing is asked at load");
  assert.ok(clock.timers[0].delay >= 30000, "the first ask waits for the announced time");
  await fireTimer(clock);
  assert.strictEqual(clock.asked.length, 1);
  assert.strictEqual(clock.asked[0].address, "/panel/data");
  assert.strictEqual(clock.asked[0].options.cache, "no-store");
  assert.ok(clock.asked[0].at >= due * 1000, "asked after the draw was due");
  assert.strictEqual(page.draws.rows.length, 1, "the same draw changes nothing");

  assert.strictEqual(await fireTimer(clock), 5000, "every few seconds while the draw is late");
  served = documentFor("20261211-042", due + 600, "98765");
  await fireTimer(clock);
  assert.strictEqual(page.draws.rows.length, 3, "header and the two rows of the new document");
  assert.strictEqual(page.draws.rows[1].cells[0].textContent, "20261211-042");
  assert.strictEqual(page.draws.rows[1].cells[1].textContent, "98765");
  assert.strictEqual(page.draws.rows[1].cells[1].className, "n");
  assert.strictEqual(page["chart-title"].textContent, "近100期号码分布");
  assert.strictEqual(page.chart.rects[13].attributes.fill, "hsl(0,75%,43%)");
  assert.strictEqual(page.chart.rects[13].firstChild.textContent, "万位 3：13次");
  assert.strictEqual(page.chart.labels[13].textContent, 13);
  assert.strictEqual(page.chart.labels[17].attributes.fill, "#333");
  assert.ok(page.none.hidden && !page.draws.hidden && !page.distribution.hidden);
  const asked = clock.asked.length;
  while (clock.asked.length === asked) {
    const delay = await fireTimer(clock);
    assert.ok(delay <= 60000, "no wait is longer than a minute, " + delay);
  }
  assert.strictEqual(clock.asked[asked].at, (due + 600) * 1000 + 1000,
                     "then quiet until the next draw is due, and a second more");
}

// A "next" years ahead (a mistyped year), far in the past or unreadable: the timers wait at
// most a minute, and the asking keeps its pace: once a minute, or every few seconds only
// while a believable draw is late.
async function keepsItsPaceWhateverTheAnnouncedTime() {
  const start = 1797000000000;
  const cases = [
    { next: start / 1000 + 366 * 86400, fastest: 60000 },
    { next: 1e300, fastest: 60000 },
    { next: "soon", fastest: 60000 },
    { next: start / 1000 - 366 * 86400, fastest: 5000 },
  ];
  for (const c of cases) {
    const served = documentFor("20261211-041", null, "12345");
    served.next = { period: "next", time: "t", unix: c.next };
    const { clock } = startPanel(served, () => served, start);
    for (let i = 0; i < 40; i++) {
      const delay = await fireTimer(clock);
      assert.ok(delay >= 5000 && delay <= 60000, c.next + ": waited " + delay);
    }
    assert.ok(clock.asked.length >= 10, c.next + ": it keeps asking");
    for (let i = 1; i < clock.asked.length; i++) {
      assert.ok(clock.asked[i].at - clock.asked[i - 1].at >= c.fastest,
                c.next + ": asked again after " + (clock.asked[i].at - clock.asked[i - 1].at));
    }
  }
}

async function slowsDownWhenNoDrawComes() {
  const start = 1797000000000;
  const served = documentFor("20261211-041", start / 1000 - 1, "12345");
  const { clock } = startPanel(served, () => served, start);
  const delays = [];
  for (let i = 0; i < 30; i++) delays.push(await fireTimer(clock));
  assert.strictEqual(delays[1], 5000);
  assert.strictEqual(delays[23], 5000);
  assert.strictEqual(delays[24], 60000, "once a minute after two minutes of asking");

  const quiet = startPanel(documentFor("20261211-041", null, "12345"), () => null, start);
  assert.strictEqual(quiet.clock.timers[0].delay, 60000, "no announced draw: once a minute");
  await fireTimer(quiet.clock);
  assert.strictEqual(quiet.clock.timers[0].delay, 60000, "a refused answer changes nothing");
}

(async () => {
  await asksOnlyOnceTheDrawIsDueThenUpdatesInPlace();
  await slowsDownWhenNoDrawComes();
  await keepsItsPaceWhateverTheAnnouncedTime();
  console.log("panel script: all checks passed");
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
