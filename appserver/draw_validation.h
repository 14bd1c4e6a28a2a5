#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "appserver/schedule.h"
#include "draws/draw_record.h"

// Checks of draws an operator records (import, add) before they reach the store.

namespace sscplan::appserver {

// What is wrong with one draw, or the empty text when nothing is: the date is YYYYMMDD,
// the period 001 ... 120, the draw time YYYY-MM-DD HH:MM:SS on the draw's date (period
// 120, drawn at midnight, may fall on the next one), the numbers five digits, the seed
// non-zero. A period given with fewer than three digits is written with three.
std::string checkDraw(DrawRecord& draw);

// What is wrong with recording `draw` (a checked one) when this machine's clock reads
// `now`, or the empty text when nothing is: a result can be known at the earliest one
// period before its timetable time, the period being the time from the draw before it.
// A draw further ahead is a typing slip (a wrong year) and would announce a next draw
// years away.
std::string checkNotAhead(const DrawRecord& draw, LocalSeconds now);

struct CheckedDraws {
    bool ok = false;
    DrawHistory draws;               // file order, every one checked, no period twice
    std::vector<std::size_t> lines;  // the line each draw came from
    std::string error;               // "line N: what is wrong" when not ok
};

// Reads a draws-file text and checks every draw, naming the line of the first fault.
CheckedDraws checkDrawsText(std::string_view text);

}  // namespace sscplan::appserver
