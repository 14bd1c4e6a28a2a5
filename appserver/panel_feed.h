#pragma once

#include <optional>
#include <string>

#include "draws/draw_record.h"

// What keeps the web panel current without navigating: a small JSON document of the
// latest draws, made once per new draw, and the page's script that fetches it once the
// announced next draw is due.

namespace sscplan::appserver {

inline constexpr const char* kPanelDataPath = "/panel/data";
inline constexpr const char* kPanelDataType = "application/json; charset=utf-8";

// The panel's data document for `recent` (newest first) and the announced `next` draw:
//   {"latest": "20261211-023" or "",
//    "next": {"period": "20261211-024", "time": "2026-12-11 10:10:00", "unix": 1796962200}
//            or null (no draw announced; "unix" is null when the time cannot be read),
//    "draws": [["20261211-023", "12345"], ...] (the panel's table, newest first),
//    "counted": the draws the chart counts,
//    "cells": five rows (万位 first) of ten [count, fill, textFill] (digit 0 first)}
std::string panelData(const DrawHistory& recent, const std::optional<DrawRecord>& next);

// The page's script. It reads the document the page was made from (the element
// "panel-data"), waits until the next draw is due, then asks for kPanelDataPath every few
// seconds until a newer draw is there (once a minute after two minutes of asking, and
// without an announced draw or with one more than nine hours ahead), and puts the new
// draws into the table and the chart. No wait of its timers is longer than a minute.
// Written in ES5 with XMLHttpRequest, so that the browser control an old system offers
// runs it as well as a current engine does.
std::string panelScript();

}  // namespace sscplan::appserver
