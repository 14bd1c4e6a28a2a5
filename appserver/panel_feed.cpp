/*
 * Produces the panel's live data. panelData builds the JSON document that the page embeds and that
 * is served at kPanelDataPath, and panelScript returns the ES5 script that polls it. The document
 * repeats what panelPage renders, with the same kPanelDraws rows and the same digitCounts and
 * cellShade cells, so the script can swap in new values without reloading; ordered_json keeps the
 * keys in insertion order. The script keeps the last accepted document as its state and replaces
 * it only when a well-formed one names a different, non-empty "latest" period.
 */
#include "appserver/panel_feed.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "appserver/pages.h"
#include "appserver/schedule.h"

namespace sscplan::appserver {

using Json = nlohmann::ordered_json;

// "latest" is empty when there are no draws, and take() in the script ignores a document with an
// empty latest, so an empty store never clears what the panel shows. "next" is filled only when
// there is also a draw, and its "unix" stays null when the time text cannot be parsed, which
// untilDue treats as no announced draw.
std::string panelData(const DrawHistory& recent, const std::optional<DrawRecord>& next) {
    Json doc;
    doc["latest"] = recent.empty() ? std::string() : displayPeriod(recent.front());
    doc["next"] = nullptr;
    if (next && !recent.empty()) {
        Json announced;
        announced["period"] = displayPeriod(*next);
        announced["time"] = next->drawTime;
        announced["unix"] = nullptr;
        if (const auto local = parseDateTimeText(next->drawTime))
            announced["unix"] = toUnix(*local);
        doc["next"] = std::move(announced);
    }
    doc["draws"] = Json::array();
    for (std::size_t i = 0; i < std::min(kPanelDraws, recent.size()); ++i) {
        doc["draws"].push_back(Json::array({displayPeriod(recent[i]), recent[i].numbers}));
    }
    doc["counted"] = std::min(kChartDraws, recent.size());
    const DigitCounts counts = digitCounts(recent);
    // Five rows of ten, by position like the rendered chart, because the script maps its i-th rect
    // to cells[i / 10][i % 10]; each entry is [count, fill, textFill].
    doc["cells"] = Json::array();
    for (const auto& row : counts) {
        Json cells = Json::array();
        for (const int count : row) {
            const CellShade shade = cellShade(count, counts);
            cells.push_back(Json::array({count, shade.fill, shade.textFill}));
        }
        doc["cells"].push_back(std::move(cells));
    }
    // Numbers from a store edited by hand may hold any bytes; replace what is not UTF-8.
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The raw string ends with "})(", and the concatenation after it appends the quoted kPanelDataPath
// and ");". The function therefore runs at once with that path as feed, and the path is inserted
// unescaped.
std::string panelScript() {
    // A worked timing example: with the announced draw 30 s ahead, untilDue gives 31000 ms and
    // wait() gives min(31000, 60000), so the first ask comes about a second after the due time.
    // After that, each ask plans the next one: five seconds apart while asked < 24, which is about
    // two minutes, then every 60 s, and a new draw resets asked. A due time more than nine hours
    // off counts as none and gives 60 s waits. Each request times out after SOON × 4 = 20 s.
    return R"JS((function (feed) {
  var own = document.getElementById("panel-data");
  if (!own || !window.XMLHttpRequest || !window.JSON) return;
  var state = JSON.parse(own.textContent);
  var asked = 0;
  var SOON = 5000, LATER = 60000, PATIENT = 24, LONGEST_PAUSE = 9 * 3600 * 1000;

  function show(doc) {
    var table = document.getElementById("draws");
    while (table.rows.length > 1) table.deleteRow(1);
    doc.draws.forEach(function (draw) {
      var row = table.insertRow(-1);
      row.insertCell(-1).textContent = draw[0];
      var numbers = row.insertCell(-1);
      numbers.className = "n";
      numbers.textContent = draw[1];
    });
    document.getElementById("chart-title").textContent = "近" + doc.counted + "期号码分布";
    var chart = document.getElementById("chart");
    var rects = chart.getElementsByTagName("rect");
    var labels = chart.querySelectorAll("text.c");
    for (var i = 0; i < rects.length && i < 50; i++) {
      var cell = doc.cells[Math.floor(i / 10)][i % 10];
      rects[i].setAttribute("fill", cell[1]);
      var title = rects[i].firstChild;
      title.textContent = title.textContent.replace(/：\d+次$/, "：" + cell[0] + "次");
      labels[i].setAttribute("fill", cell[2]);
      labels[i].textContent = cell[0];
    }
    var none = document.getElementById("none");
    if (none && doc.draws.length) none.hidden = true;
    table.hidden = !doc.draws.length;
    document.getElementById("distribution").hidden = !doc.draws.length;
  }

  // Milliseconds until a second after the announced draw's time; null without an
  // announced draw or with one further off than the timetable's longest pause, as such a
  // time is wrong and must not stop the asking.
  function untilDue() {
    var due = state.next && state.next.unix;
    if (typeof due !== "number" || !isFinite(due)) return null;
    var left = due * 1000 + 1000 - Date.now();
    return left > LONGEST_PAUSE ? null : left;
  }

  // Never longer than a minute, so that a clock put forward or a machine waking from sleep
  // is noticed in time.
  function wait() {
    var left = untilDue();
    if (left === null) return LATER;
    if (left > 0) return Math.min(left, LATER);
    return asked < PATIENT ? SOON : LATER;
  }

  function tick() {
    var left = untilDue();
    if (left !== null && left > 0) {
      setTimeout(tick, wait());
    } else {
      ask();
    }
  }

  // Whether `doc` has everything show() reads, checked before the table is touched.
  function wellFormed(doc) {
    if (!doc || typeof doc.latest !== "string" || !Array.isArray(doc.draws)) return false;
    if (!Array.isArray(doc.cells) || doc.cells.length !== 5) return false;
    for (var row = 0; row < 5; row++) {
      if (!Array.isArray(doc.cells[row]) || doc.cells[row].length !== 10) return false;
    }
    return true;
  }

  function take(text) {
    var doc = JSON.parse(text);
    if (wellFormed(doc) && doc.latest && doc.latest !== state.latest) {
      state = doc;
      asked = 0;
      show(doc);
    }
  }

  // Plain XMLHttpRequest, which every browser engine the panel may live in has. However
  // the request ends (an answer, an error, the time limit, a refusal to start), the next
  // ask is planned exactly once.
  function ask() {
    asked++;
    var request = new XMLHttpRequest();
    var done = false;
    function finish(answered) {
      if (done) return;
      done = true;
      try {
        if (answered && request.status === 200) take(request.responseText);
      } catch (e) {
        // A document that is no JSON or not of our shape: the table stays as it is.
      }
      setTimeout(tick, wait());
    }
    request.onreadystatechange = function () {
      if (request.readyState === 4) finish(true);
    };
    try {
      request.open("GET", feed, true);
      request.setRequestHeader("Cache-Control", "no-cache");
      request.timeout = SOON * 4;
      request.send(null);
    } catch (e) {
      finish(false);
    }
  }

  setTimeout(tick, wait());
})()JS" + std::string("\"") +
           kPanelDataPath + "\");";
}

}  // namespace sscplan::appserver
