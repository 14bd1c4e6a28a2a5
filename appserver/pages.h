#pragma once

#include <array>
#include <string>

#include "draws/draw_record.h"

// The HTML pages the server shows people: the desktop's web panel (259 pixels wide) and
// the fuller history it links to. Self-contained UTF-8 pages: styles and charts inline,
// nothing fetched from elsewhere.

namespace sscplan::appserver {

inline constexpr std::size_t kChartDraws = 100;
// Draws in the panel's table.
inline constexpr std::size_t kPanelDraws = 10;

// counts[position][digit]: how often `digit` came up at `position` (0 = first) over the
// first kChartDraws draws of `draws`; draws whose numbers are not five digits are skipped.
using DigitCounts = std::array<std::array<int, 10>, 5>;
DigitCounts digitCounts(const DrawHistory& draws);

// How the chart draws one cell: shaded by its count against the largest count of the
// chart, with a count label that stays readable on the shade.
struct CellShade {
    std::string fill;      // e.g. "hsl(0,75%,45%)"
    std::string textFill;  // "#fff" on dark shades, else "#333"
};
CellShade cellShade(int count, const DigitCounts& counts);

// What makes the panel live: its data document at load time (kept in the page, so the
// page's script knows the draw it shows and when the next is due) and whether the draws
// are simulated. An empty document gives a page without script.
struct PanelLive {
    std::string data;
    bool simulated = false;
};

// `draws` newest first. `historyUrl` is the address of the history page. Under the chart a
// plain line says that the draws are random and no plan predicts them (and, for simulated
// draws, that they are simulated).
std::string panelPage(const DrawHistory& draws, const std::string& historyUrl,
                      const PanelLive& live = {});

// The draws of one day (or the latest ones when `title` names no day), newest first,
// with links to the other days in `days` (YYYYMMDD texts, newest first).
std::string historyPage(const std::string& title, const DrawHistory& draws,
                        const std::vector<std::string>& days, const std::string& historyUrl);

}  // namespace sscplan::appserver
