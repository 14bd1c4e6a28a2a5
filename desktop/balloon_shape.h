#pragma once

#include <vector>

#include "desktop/window_layout.h"

namespace sscplan {

// The balloon tip's measures: the space around its text and the stem under its middle.
// BalloonMeasures{} are those at 96 DPI; a front end that draws in physical pixels scales
// each one.
struct BalloonMeasures {
    int paddingX = 10;
    int paddingY = 6;
    int stemHeight = 10;
    int stemHalfWidth = 8;
};

// How long a popped-up balloon stays unless clicked.
inline constexpr int kBalloonShownMs = 4000;

// The balloon's window on the screen for a single line of text of that size: the tip of its
// stem, just below the middle of its bottom edge, stands on `stemTip`, so the body stands
// above that point.
Rect balloonRect(Point stemTip, int textWidth, int textHeight, const BalloonMeasures& measures);

// The balloon's outline in its own coordinates (its top-left corner at 0,0), for a window
// of `width` x `height`: the body's corners from the top left clockwise, with the stem
// between the bottom corners; the stem's tip (width / 2, height) is the lowest vertex.
std::vector<Point> balloonOutline(int width, int height, const BalloonMeasures& measures);

// The body, where the text stands centred, in the balloon's own coordinates.
Rect balloonBody(int width, int height, const BalloonMeasures& measures);

}  // namespace sscplan
