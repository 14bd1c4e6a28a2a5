/*
 * Renders the panel and history pages as complete HTML strings. pageStart writes the shared head
 * and styles, drawRows writes table rows, and digitCounts feeds cellShade and digitChart for the
 * heat map. Every text taken from draws, titles or addresses passes through escapeHtml, while the
 * panel's data document passes through embeddedJson instead. The panel script looks up the
 * elements written here by id ("none", "draws", "distribution", "chart-title", "chart") and relies
 * on the chart's rect and text.c order, so renaming or reordering them stops live updates.
 */
#include "appserver/pages.h"

#include "appserver/panel_feed.h"
#include "appserver/schedule.h"

#include <algorithm>
#include <cstdio>

namespace sscplan::appserver {
namespace {

// Row labels, first position first; they also begin each cell's tooltip, whose trailing count the
// panel script rewrites.
constexpr const char* kPositionNames[5] = {"万位", "千位", "百位", "十位", "个位"};

// Replaces the five characters that matter in element text and quoted attribute values, byte by
// byte; every other byte, including each byte of a UTF-8 sequence, is copied as is, so the result
// is never shorter than the input.
std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Returns the document up to the opening body tag, and callers close body and html themselves.
// Neither argument is escaped; both callers pass fixed literals.
std::string pageStart(const char* title, const char* extraStyle) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\">";
    html += "<title>";
    html += title;
    html +=
        "</title><style>"
        "body{margin:0;padding:4px;font:12px/1.4 sans-serif;color:#222;background:#fff}"
        "h1,h2{font-size:13px;margin:6px 0 4px;color:#b00}"
        "table{border-collapse:collapse;width:100%}"
        "td,th{border-bottom:1px solid #eee;padding:2px 3px;text-align:left}"
        "th{background:#f6f6f6;font-weight:normal;color:#666}"
        ".n{font-family:monospace;font-size:13px;letter-spacing:2px;color:#b00}"
        "a{color:#06c}";
    html += extraStyle;
    html += "</style></head><body>\n";
    return html;
}

enum class DrawTimeColumn { kLeftOut, kShown };

// Writes the first min(count, draws.size()) records in the order given, and nothing for an empty
// history; the cells must match the caller's header row, so kShown goes with a three-column
// header.
std::string drawRows(const DrawHistory& draws, std::size_t count, DrawTimeColumn timeColumn) {
    std::string html;
    for (std::size_t i = 0; i < std::min(count, draws.size()); ++i) {
        const DrawRecord& draw = draws[i];
        html += "<tr><td>" + escapeHtml(displayPeriod(draw)) + "</td>";
        if (timeColumn == DrawTimeColumn::kShown)
            html += "<td>" + escapeHtml(draw.drawTime) + "</td>";
        html += "<td class=\"n\">" + escapeHtml(draw.numbers) + "</td></tr>\n";
    }
    return html;
}

// A heat map: one row per position, one column per digit, each cell shaded by how often
// the digit came up there and labelled with the count. The cells' counts carry class "c".
std::string digitChart(const DigitCounts& counts, std::size_t drawsCounted) {
    // Pixel layout with a 34-pixel strip for position names and a 16-pixel strip for the digit
    // header: width = 34 + 10 × 21 = 244 and height = 16 + 5 × 20 = 116. Each cell is drawn one
    // pixel smaller than its pitch, which leaves a gap.
    constexpr int kLabel = 34, kCell = 21, kRow = 20, kTop = 16;
    const int width = kLabel + 10 * kCell;
    const int height = kTop + 5 * kRow;

    char buffer[256];
    std::snprintf(
        buffer, sizeof buffer,
        "<svg id=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" "
        "height=\"%d\" viewBox=\"0 0 %d %d\" role=\"img\" "
        "aria-label=\"近%zu期各位号码出现次数\" font-size=\"11\" font-family=\"sans-serif\">",
        width, height, width, height, drawsCounted);
    std::string svg = buffer;
    for (int digit = 0; digit < 10; ++digit) {
        std::snprintf(buffer, sizeof buffer,
                      "<text x=\"%d\" y=\"12\" text-anchor=\"middle\" fill=\"#666\">%d</text>",
                      kLabel + digit * kCell + kCell / 2, digit);
        svg += buffer;
    }
    for (int position = 0; position < 5; ++position) {
        const int y = kTop + position * kRow;
        std::snprintf(buffer, sizeof buffer, "<text x=\"0\" y=\"%d\" fill=\"#444\">%s</text>",
                      y + 14, kPositionNames[position]);
        svg += buffer;
        for (int digit = 0; digit < 10; ++digit) {
            const int count = counts[position][digit];
            // The shade depends on the largest of all fifty counts, so one new draw can recolour
            // every cell, which is why the data document carries every cell again.
            const CellShade shade = cellShade(count, counts);
            // One rect and then one text.c per cell, position by position: the script pairs the
            // i-th rect and i-th label with cells[i / 10][i % 10] and replaces the tooltip's
            // trailing "：N次", so both that order and that suffix must stay.
            std::snprintf(buffer, sizeof buffer,
                          "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
                          "fill=\"%s\"><title>%s %d：%d次</title></rect>"
                          "<text class=\"c\" x=\"%d\" y=\"%d\" text-anchor=\"middle\" "
                          "fill=\"%s\">%d</text>",
                          kLabel + digit * kCell, y, kCell - 1, kRow - 1, shade.fill.c_str(),
                          kPositionNames[position], digit, count,
                          kLabel + digit * kCell + kCell / 2, y + 14, shade.textFill.c_str(),
                          count);
            svg += buffer;
        }
    }
    svg += "</svg>";
    return svg;
}

// The page's data document inside a script element. Every "<" is written as its JSON
// escape, so no text of the document can end the element or open a comment in it.
std::string embeddedJson(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (const char c : json) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// The largest count starts at 1, so an all-zero chart divides by 1 and every cell gets 96%. With a
// largest count of 20, a count of 10 gives 96 − 510 / 20 = 71 with text #333, and a count of 20
// gives 45 with white text.
CellShade cellShade(int count, const DigitCounts& counts) {
    int most = 1;
    for (const auto& row : counts) most = std::max(most, *std::max_element(row.begin(), row.end()));
    // Lightness from 96% (never) down to 45% (the most frequent).
    const int lightness = 96 - (51 * count) / most;
    return {"hsl(0,75%," + std::to_string(lightness) + "%)", lightness < 65 ? "#fff" : "#333"};
}

// Only the first min(kChartDraws, draws.size()) records are looked at. A record failing
// isDrawNumbers still uses up one of those slots, and the "counted" figure shown includes it. The
// digit index relies on that check having passed.
DigitCounts digitCounts(const DrawHistory& draws) {
    DigitCounts counts{};
    for (std::size_t i = 0; i < std::min(kChartDraws, draws.size()); ++i) {
        if (!isDrawNumbers(draws[i].numbers)) continue;
        for (int position = 0; position < 5; ++position) {
            ++counts[position][draws[i].numbers[position] - '0'];
        }
    }
    return counts;
}

std::string panelPage(const DrawHistory& draws, const std::string& historyUrl,
                      const PanelLive& live) {
    std::string html = pageStart("开奖信息", "body{width:251px}.note{color:#666}");
    html += "<h1>最新开奖</h1>\n";
    // Every part is there even without draws, so that the script can fill them in later.
    const char* hidden = draws.empty() ? " hidden" : "";
    if (draws.empty()) html += "<p id=\"none\">暂无开奖数据</p>\n";
    html +=
        std::string("<table id=\"draws\"") + hidden + "><tr><th>期号</th><th>开奖号码</th></tr>\n";
    html += drawRows(draws, kPanelDraws, DrawTimeColumn::kLeftOut);
    html += "</table>\n";
    // This is the same figure as panelData's "counted", so the title that the script writes
    // matches the one rendered here.
    const std::size_t counted = std::min(kChartDraws, draws.size());
    html += std::string("<div id=\"distribution\"") + hidden + "><h2 id=\"chart-title\">近" +
            std::to_string(counted) + "期号码分布</h2>\n";
    html += digitChart(digitCounts(draws), counted);
    html += "</div>\n<p class=\"note\">开奖号码随机产生，任何计划都无法预测";
    html += live.simulated ? "；本站开奖数据为模拟数据。" : "。";
    html += "</p>\n";
    html += "<p><a href=\"" + escapeHtml(historyUrl) + "\">更多开奖历史 »</a></p>\n";
    // The data element comes before the script, so when the script runs it already finds
    // "panel-data" in the document.
    if (!live.data.empty()) {
        html += "<script type=\"application/json\" id=\"panel-data\">" + embeddedJson(live.data) +
                "</script>\n<script>" + panelScript() + "</script>\n";
    }
    html += "</body></html>\n";
    return html;
}

std::string historyPage(const std::string& title, const DrawHistory& draws,
                        const std::vector<std::string>& days, const std::string& historyUrl) {
    std::string html = pageStart("开奖历史", "body{max-width:640px}");
    html += "<h1>" + escapeHtml(title) + "</h1>\n";
    if (draws.empty()) {
        html += "<p>暂无开奖数据</p>\n";
    } else {
        html += "<table><tr><th>期号</th><th>开奖时间</th><th>开奖号码</th></tr>\n";
        html += drawRows(draws, draws.size(), DrawTimeColumn::kShown);
        html += "</table>\n";
    }
    html += "<h2>按日期查看</h2>\n<p>";
    html += "<a href=\"" + escapeHtml(historyUrl) + "\">最新</a>";
    // Each day becomes historyUrl plus "?date=" and the day, HTML-escaped but not URL-encoded,
    // after a "最新" link to the plain address.
    for (const std::string& day : days) {
        html += " · <a href=\"" + escapeHtml(historyUrl) + "?date=" + escapeHtml(day) + "\">" +
                escapeHtml(day) + "</a>";
    }
    html += "</p>\n</body></html>\n";
    return html;
}

}  // namespace sscplan::appserver
