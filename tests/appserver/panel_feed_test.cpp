/*
 * Checks the panel document a DrawBoard publishes and the HTML page panelPage builds from a draw
 * history. The helpers make draws for one fixed day: `drawn` gives a record with numbers, and
 * `announced` gives a scheduled record used as the next draw. The DrawBoard tests call publish
 * with a newest-first history plus an optional announcement, then parse `current()->panelData` as
 * JSON. The page tests search the rendered HTML for its chart, notes, embedded JSON block and
 * hidden elements.
 */
#include "appserver/panel_feed.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "appserver/draw_board.h"
#include "appserver/pages.h"
#include "appserver/schedule.h"

namespace sscplan::appserver {
namespace {

// A scheduled record for `period` on one fixed day, with `numbers` and seed 7 filled in as if it
// had been drawn.
DrawRecord drawn(const std::string& period, const std::string& numbers) {
    const Slot slot{*parseDateText("20261211"), *parsePeriodText(period)};
    DrawRecord draw = scheduledRecord(slot);
    draw.numbers = numbers;
    draw.seedValue = 7;
    return draw;
}

// The same slot with no numbers set, standing for an announced draw that has not happened yet.
DrawRecord announced(const std::string& period) {
    return scheduledRecord(Slot{*parseDateText("20261211"), *parsePeriodText(period)});
}

nlohmann::json documentOf(const DrawBoard& board) {
    return nlohmann::json::parse(board.current()->panelData);
}

// Before any publish, the board already holds a document with an empty `latest` and a null `next`.
TEST(PanelData, FollowsEveryNewDraw) {
    DrawBoard board(StoreMode::kSimulated);
    EXPECT_EQ(documentOf(board)["latest"], "") << "before any draw";
    EXPECT_TRUE(documentOf(board)["next"].is_null());

    DrawHistory draws;
    // Twelve draws, periods 30 to 41, each pushed to the front so the history is newest first;
    // period 41 gives "12341" and period 31 also ends in 1.
    for (int period = 30; period <= 41; ++period) {
        draws.insert(draws.begin(),
                     drawn(std::to_string(period), "1234" + std::to_string(period % 10)));
    }
    board.publish(draws, announced("42"));
    const auto first = board.current();
    // A second read returns the same shared document, so the document is built once per publish
    // and not on every read.
    EXPECT_EQ(board.current(), first) << "one document per draw, not one per request";
    nlohmann::json doc = documentOf(board);
    EXPECT_EQ(doc["latest"], "20261211-041");
    EXPECT_EQ(doc["next"]["period"], "20261211-042");
    EXPECT_EQ(doc["next"]["time"], announced("42").drawTime);
    EXPECT_EQ(doc["next"]["unix"], toUnix(*parseDateTimeText(announced("42").drawTime)));
    // The `draws` list is capped at kPanelDraws, while `counted` below reports all 12 draws given.
    ASSERT_EQ(doc["draws"].size(), kPanelDraws);
    EXPECT_EQ(doc["draws"][0], nlohmann::json::array({"20261211-041", "12341"}));
    EXPECT_EQ(doc["counted"], 12);
    // cells is indexed [position][digit][0 count, 1 fill]; every number starts with 1, so position
    // 0 digit 1 counts 12.
    EXPECT_EQ(doc["cells"][0][1][0], 12) << "万位 1 in every draw";
    EXPECT_EQ(doc["cells"][4][1][0], 2) << "个位 1 in periods 031 and 041";

    // Publishing a new history rebuilds the document: 042 becomes latest and the first row, and
    // the counts now cover 13 draws.
    draws.insert(draws.begin(), drawn("42", "99999"));
    board.publish(draws, announced("43"));
    doc = documentOf(board);
    EXPECT_EQ(doc["latest"], "20261211-042");
    EXPECT_EQ(doc["next"]["period"], "20261211-043");
    EXPECT_EQ(doc["draws"][0], nlohmann::json::array({"20261211-042", "99999"}));
    EXPECT_EQ(doc["draws"][1][0], "20261211-041");
    EXPECT_EQ(doc["counted"], 13);
    // Only "99999" has a 9 in position 0, so that cell counts 1, and its fill must match cellShade
    // for count 1 over the same history.
    EXPECT_EQ(doc["cells"][0][9][0], 1);
    EXPECT_EQ(doc["cells"][0][9][1], cellShade(1, digitCounts(draws)).fill);
    // Position 0 digit 1 has the highest count (12 of 13 draws), so it gets the darkest fill.
    EXPECT_EQ(doc["cells"][0][1][1], "hsl(0,75%,45%)") << "the most frequent cell is the darkest";
}

// The 024 draw has malformed numbers and is dropped, so `latest` is 023 and one row is left;
// without an announcement `next` is null.
TEST(PanelData, WithoutAnnouncementHasNoNextAndLeavesOutBadBytes) {
    DrawBoard board;
    board.publish({drawn("24",
                         "12\xff\x34"
                         "5"),
                   drawn("23", "12345")},
                  std::nullopt);
    const nlohmann::json doc = documentOf(board);
    EXPECT_TRUE(doc["next"].is_null());
    EXPECT_EQ(doc["latest"], "20261211-023");
    EXPECT_EQ(doc["draws"].size(), 1u);
}

// The third argument to panelPage pairs a document with a flag telling whether the draws are
// simulated.
TEST(PanelPage, SaysTheDrawsAreRandomAndWhenTheyAreSimulated) {
    const DrawHistory draws = {drawn("41", "12345")};
    const std::string random = "开奖号码随机产生，任何计划都无法预测";
    const std::string simulatedNote = "本站开奖数据为模拟数据";
    const std::string official =
        panelPage(draws, "http://h/history", {panelData(draws, {}), false});
    const std::string simulated =
        panelPage(draws, "http://h/history", {panelData(draws, {}), true});
    for (const std::string* page : {&official, &simulated}) {
        // On both pages the randomness statement must come after the chart's closing svg tag.
        EXPECT_LT(page->find("</svg>"), page->find(random)) << "under the chart";
    }
    EXPECT_EQ(official.find(simulatedNote), std::string::npos);
    EXPECT_NE(simulated.find(simulatedNote), std::string::npos);
}

// Numbers of "</script><b>" would end the embedded JSON element early unless the page escapes
// them.
TEST(PanelPage, KeepsItsDocumentAndScriptInsideThePage) {
    DrawHistory draws = {drawn("41", "12345")};
    draws[0].numbers = "</script><b>";
    const std::string page = panelPage(draws, "http://h/history", {panelData(draws, {}), true});
    const std::size_t data = page.find("<script type=\"application/json\" id=\"panel-data\">");
    ASSERT_NE(data, std::string::npos);
    const std::size_t dataEnd = page.find("</script>", data);
    // 48 is the length of the opening tag searched for above, so `embedded` is the text between
    // that tag and the first closing tag.
    const std::string embedded = page.substr(data + 48, dataEnd - data - 48);
    EXPECT_EQ(nlohmann::json::parse(embedded)["draws"][0][1], "</script><b>")
        << "the text cannot end the element early: " << embedded;
    // The page must mention kPanelDataPath, and it must contain none of the markers that would
    // load an external resource.
    EXPECT_NE(page.find(kPanelDataPath), std::string::npos);
    for (const char* fetch : {"src=", "<link", "@import", "url("}) {
        EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
    }
    // With no document given, the page has no script element at all.
    EXPECT_EQ(panelPage(draws, "http://h/history").find("<script"), std::string::npos)
        << "no document, no script";
}

// With no draws, the "none" paragraph is shown and the table and chart keep the hidden attribute,
// leaving the script to reveal them.
TEST(PanelPage, WithoutDrawsKeepsTheTableAndChartHiddenForTheScript) {
    const std::string page = panelPage({}, "http://h/history", {panelData({}, {}), true});
    EXPECT_NE(page.find("<p id=\"none\">暂无开奖数据</p>"), std::string::npos);
    EXPECT_NE(page.find("<table id=\"draws\" hidden>"), std::string::npos);
    EXPECT_NE(page.find("<div id=\"distribution\" hidden>"), std::string::npos);
}

}  // namespace
}  // namespace sscplan::appserver
