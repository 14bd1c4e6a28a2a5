// Runs the web panel's script against a stand-in page, a hand-driven clock and timers and
// a scripted server: it asks for the data document only once the announced draw is due,
// then every few seconds until a newer draw is there, and puts that draw into the table
// and the chart in place. The stand-in window is an old browser engine's: XMLHttpRequest,
// and no fetch, Promise or any other later global. With --es5 it checks instead that the
// script parses as ES5, with the acorn module in ACORN_MODULE_DIR.
// Usage: node panel_script_test.js PANEL_SCRIPT_TEXT_PROGRAM [--es5 ACORN_MODULE_DIR]
"use strict";
const assert = require("assert");
const { execFileSync } = require("child_process");
const vm = require("vm");

const script = execFileSync(process.argv[2], { encoding: "utf8" });

// What an engine without ES2015 lacks; the stand-in window loses all of it.
const laterGlobals = ["Promise", "fetch", "Symbol", "Map", "Set", "WeakMap", "WeakSet", "Proxy",
                      "Reflect", "queueMicrotask"];
const laterMethods = [["Object", "assign"], ["Array", "from"], ["Array", "of"],
                      ["Array.prototype", "find"], ["Array.prototype", "findIndex"],
                      ["Array.prototype", "includes"], ["Array.prototype", "fill"],
                      ["String.prototype", "includes"], ["String.prototype", "startsWith"],
                      ["String.prototype", "endsWith"], ["String.prototype", "repeat"],
                      ["String.prototype", "padStart"], ["Number", "isFinite"],
                      ["Number", "isNaN"]];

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

// The stand-in XMLHttpRequest: each request waits in `clock.pending` until the test
// answers it, as a server does a moment later.
function requestClass(clock) {
  return function XMLHttpRequest() {
    const request = this;
    request.readyState = 0;
    request.status = 0;
    request.responseText = "";
    request.headers = {};
    request.open = (method, address, async) => {
      Object.assign(request, { method, address, async, readyState: 1 });
    };
    request.setRequestHeader = (name, value) => { request.headers[name] = value; };
    request.send = (body) => {
      assert.strictEqual(request.readyState, 1, "send after open");
      if (clock.refuseSend) throw new Error("the engine refuses the request");
      request.body = body;
      request.at = clock.now;
      clock.asked.push(request);
      clock.pending.push(request);
    };
  };
}

// Ends a request as a browser does: status and text, then readyState 4 reported.
function answer(request, status, text) {
  request.status = status;
  request.responseText = text;
  request.readyState = 4;
  if (request.onreadystatechange) request.onreadystatechange();
}

// One panel page with its script started; `serve` answers each request for the document
// with a document, or null for a refusal.
function startPanel(initial, serve, nowMs) {
  const page = {
    "panel-data": Object.assign(element("script"), { textContent: JSON.stringify(initial) }),
    draws: table(),
    "chart-title": element("h2"),
    chart: chart(),
    none: element("p"),
    distribution: element("div"),
  };
  const clock = { now: nowMs, timers: [], asked: [], pending: [], serve };
  const sandbox = {
    document: { getElementById: (id) => page[id] || null },
    Date: { now: () => clock.now },
    setTimeout: (fn, delay) => clock.timers.push({ fn, delay }),
    XMLHttpRequest: requestClass(clock),
  };
  sandbox.window = sandbox;
  const context = vm.createContext(sandbox);
  for (const name of laterGlobals) vm.runInContext("delete globalThis." + name, context);
  for (const [owner, name] of laterMethods) vm.runInContext("delete " + owner + "." + name, context);
  assert.strictEqual(vm.runInContext("typeof Promise + typeof fetch + typeof [].includes", context),
                     "undefinedundefinedundefined", "the stand-in window is an old engine's");
  vm.runInContext(script, context);
  return { page, clock };
}

// Lets the one pending timer run and answers the request it made, if any.
function fireTimer(clock) {
  assert.strictEqual(clock.timers.length, 1, "exactly one pending timer");
  const { fn, delay } = clock.timers.shift();
  clock.now += delay;
  fn();
  while (clock.pending.length) {
    const doc = clock.serve();
    if (doc === null) answer(clock.pending.shift(), 503, "");
    else answer(clock.pending.shift(), 200, JSON.stringify(doc));
  }
  return delay;
}

function asksOnlyOnceTheDrawIsDueThenUpdatesInPlace() {
  const start = 1797000000000;
  const due = start / 1000 + 30;
  let served = documentFor("20261211-041", due, "12345");
  const { page, clock } = startPanel(served, () => served, start);

  assert.deepStrictEqual(clock.asked, [], "nothing is asked at load");
  assert.ok(clock.timers[0].delay >= 30000, "the first ask waits for the announced time");
  fireTimer(clock);
  assert.strictEqual(clock.asked.length, 1);
  assert.strictEqual(clock.asked[0].method, "GET");
  assert.strictEqual(clock.asked[0].address, "/panel/data");
  assert.strictEqual(clock.asked[0].async, true);
  assert.strictEqual(clock.asked[0].headers["Cache-Control"], "no-cache");
  assert.ok(clock.asked[0].timeout > 0 && clock.asked[0].timeout <= 60000, "a bounded wait");
  assert.ok(clock.asked[0].at >= due * 1000, "asked after the draw was due");
  assert.strictEqual(page.draws.rows.length, 1, "the same draw changes nothing");

  assert.strictEqual(fireTimer(clock), 5000, "every few seconds while the draw is late");
  served = documentFor("20261211-042", due + 600, "98765");
  fireTimer(clock);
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
    const delay = fireTimer(clock);
    assert.ok(delay <= 60000, "no wait is longer than a minute, " + delay);
  }
  assert.strictEqual(clock.asked[asked].at, (due + 600) * 1000 + 1000,
                     "then quiet until the next draw is due, and a second more");
}

// A "next" years ahead (a mistyped year), far in the past or unreadable: the timers wait at
// most a minute, and the asking keeps its pace: once a minute, or every few seconds only
// while a believable draw is late.
function keepsItsPaceWhateverTheAnnouncedTime() {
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
      const delay = fireTimer(clock);
      assert.ok(delay >= 5000 && delay <= 60000, c.next + ": waited " + delay);
    }
    assert.ok(clock.asked.length >= 10, c.next + ": it keeps asking");
    for (let i = 1; i < clock.asked.length; i++) {
      assert.ok(clock.asked[i].at - clock.asked[i - 1].at >= c.fastest,
                c.next + ": asked again after " + (clock.asked[i].at - clock.asked[i - 1].at));
    }
  }
}

function slowsDownWhenNoDrawComes() {
  const start = 1797000000000;
  const served = documentFor("20261211-041", start / 1000 - 1, "12345");
  const { clock } = startPanel(served, () => served, start);
  const delays = [];
  for (let i = 0; i < 30; i++) delays.push(fireTimer(clock));
  assert.strictEqual(delays[1], 5000);
  assert.strictEqual(delays[23], 5000);
  assert.strictEqual(delays[24], 60000, "once a minute after two minutes of asking");

  const quiet = startPanel(documentFor("20261211-041", null, "12345"), () => null, start);
  assert.strictEqual(quiet.clock.timers[0].delay, 60000, "no announced draw: once a minute");
  fireTimer(quiet.clock);
  assert.strictEqual(quiet.clock.timers[0].delay, 60000, "a refused answer changes nothing");
}

// However an ask ends (no connection, a server error, a body that is no JSON or not of the
// document's shape, a request the engine refuses to start), the table keeps its rows and
// exactly one next ask is planned.
function everyFailedAskPlansTheNextOne() {
  const start = 1797000000000;
  const first = documentFor("20261211-041", start / 1000 - 1, "12345");
  const newer = documentFor("20261211-042", start / 1000 - 1, "98765");
  const endings = [
    { name: "no connection", end: (request) => answer(request, 0, "") },
    { name: "server error", end: (request) => answer(request, 500, "{}") },
    { name: "not JSON", end: (request) => answer(request, 200, "<html>") },
    { name: "wrong shape", end: (request) => answer(request, 200, '{"latest":"20261211-043"}') },
    { name: "refused start", refuse: true },
  ];
  for (const ending of endings) {
    const { page, clock } = startPanel(first, () => newer, start);
    fireTimer(clock);
    assert.strictEqual(page.draws.rows[1].cells[1].textContent, "98765", ending.name);
    clock.refuseSend = Boolean(ending.refuse);
    clock.timers.shift().fn();
    if (!ending.refuse) {
      assert.strictEqual(clock.pending.length, 1, ending.name);
      ending.end(clock.pending.shift());
    }
    assert.strictEqual(clock.timers.length, 1, ending.name + ": one next ask planned");
    assert.strictEqual(page.draws.rows.length, 3, ending.name + ": the table keeps its rows");
    assert.strictEqual(page.draws.rows[1].cells[1].textContent, "98765", ending.name);
  }
}

function parsesAsEs5(acornDirectory) {
  const acorn = require(acornDirectory);
  acorn.parse(script, { ecmaVersion: 5 });
  assert.throws(() => acorn.parse("let x = () => 1;", { ecmaVersion: 5 }),
                "the parser holds later syntax out");
}

if (process.argv[3] === "--es5") {
  parsesAsEs5(process.argv[4]);
  console.log("panel script: parses as ES5");
} else {
  asksOnlyOnceTheDrawIsDueThenUpdatesInPlace();
  slowsDownWhenNoDrawComes();
  keepsItsPaceWhateverTheAnnouncedTime();
  everyFailedAskPlansTheNextOne();
  console.log("panel script: all checks passed");
}
