// The board a request reads, made from store rows that another tool may have written.

#include "appserver/draw_board.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "appserver/schedule.h"

namespace sscplan::appserver {
namespace {

DrawRecord storedDraw(int period, const std::string& numbers) {
    DrawRecord draw = scheduledRecord(Slot{*parseDateText("20261211"), period});
    draw.numbers = numbers;
    draw.seedValue = 7;
    return draw;
}

struct BadRow {
    const char* what;
    DrawRecord draw;
};

// Each row stands where the newest draw would be, above two good draws.
std::vector<BadRow> badRows() {
    const auto with = [](auto change) {
        DrawRecord draw = storedDraw(25, "13579");
        change(draw);
        return draw;
    };
    return {
        {"numbers not UTF-8", storedDraw(25,
                                         "12\xff\xfe"
                                         "5")},
        {"numbers of four digits", storedDraw(25, "1234")},
        {"numbers of six digits", storedDraw(25, "123456")},
        {"numbers with a letter", storedDraw(25, "12a45")},
        {"numbers empty", storedDraw(25, "")},
        {"date not UTF-8", with([](DrawRecord& d) {
             d.date =
                 "2026\xc3\x28"
                 "211";
         })},
        {"date not a date", with([](DrawRecord& d) { d.date = "20261311"; })},
        {"period 0", with([](DrawRecord& d) { d.periodNo = "0"; })},
        {"period 121", with([](DrawRecord& d) { d.periodNo = "121"; })},
        {"period not UTF-8", with([](DrawRecord& d) { d.periodNo = "\x80"; })},
        {"draw time not UTF-8", with([](DrawRecord& d) { d.drawTime = "\xed\xa0\x80"; })},
        {"draw time not a time", with([](DrawRecord& d) { d.drawTime = "soon"; })},
    };
}

TEST(DrawBoard, LeavesOutStoredDrawsThatCannotBeServedAndServesTheOthers) {
    const DrawHistory good = {storedDraw(24, "24680"), storedDraw(23, "11111")};
    const DrawRecord next = scheduledRecord(Slot{*parseDateText("20261211"), 26});
    for (const BadRow& row : badRows()) {
        SCOPED_TRACE(row.what);
        DrawBoard board;
        DrawHistory stored = good;
        stored.insert(stored.begin(), row.draw);
        stored.insert(stored.begin() + 2, row.draw);  // and once between the good ones
        ASSERT_NO_THROW(board.publish(stored, next));

        const auto snapshot = board.current();
        EXPECT_EQ(snapshot->recent, good);
        EXPECT_EQ(snapshot->tableRows(5), tableRow(good[0]) + "\r\n" + tableRow(good[1]));
        EXPECT_EQ(snapshot->latestPeriod, "20261211-024");
        const auto newest = nlohmann::json::parse(snapshot->newestData);
        EXPECT_TRUE(newest["data"].get<std::string>().starts_with("20261211| |024| |"));
        const auto panel = nlohmann::json::parse(snapshot->panelData);
        EXPECT_EQ(panel["latest"], "20261211-024");
        EXPECT_EQ(panel["draws"].size(), 2u);
    }
}

TEST(DrawBoard, WithOnlyUnservableDrawsServesNone) {
    DrawBoard board;
    DrawHistory stored;
    for (const BadRow& row : badRows()) stored.push_back(row.draw);
    ASSERT_NO_THROW(board.publish(stored, scheduledRecord(Slot{*parseDateText("20261211"), 26})));
    const auto snapshot = board.current();
    EXPECT_TRUE(snapshot->recent.empty());
    EXPECT_TRUE(snapshot->newestText.empty());
    EXPECT_EQ(nlohmann::json::parse(snapshot->panelData)["latest"], "");
}

}  // namespace
}  // namespace sscplan::appserver
