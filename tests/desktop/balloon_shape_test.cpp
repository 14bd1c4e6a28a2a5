// The balloon tip's place and shape, which both front ends draw from the same figures.
#include "desktop/balloon_shape.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sscplan {
namespace {

struct BalloonCase {
    const char* name;
    Point stemTip;
    int textWidth;
    int textHeight;
    BalloonMeasures measures;
};

// At 96 DPI and doubled, an even and an odd width, a point near the screen's corner.
const BalloonCase kCases[] = {
    {"copy button at 96 DPI", {485, 622}, 84, 16, BalloonMeasures{}},
    {"odd width", {300, 200}, 85, 17, BalloonMeasures{}},
    {"doubled measures", {970, 1244}, 168, 32, BalloonMeasures{20, 12, 20, 16}},
    {"near the corner", {5, 3}, 40, 12, BalloonMeasures{}},
};

TEST(BalloonShapeTest, TheStemTipStandsOnThePointAndTheBodyAboveIt) {
    for (const BalloonCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const BalloonMeasures& m = c.measures;
        const Rect shown = balloonRect(c.stemTip, c.textWidth, c.textHeight, m);
        // Room for the text with its padding, plus the stem.
        EXPECT_EQ(shown.width, c.textWidth + 2 * m.paddingX);
        EXPECT_EQ(shown.height, c.textHeight + 2 * m.paddingY + m.stemHeight);
        // The middle of the bottom edge is the point: the balloon ends just above it.
        EXPECT_EQ(shown.left + shown.width / 2, c.stemTip.x);
        EXPECT_EQ(shown.top + shown.height, c.stemTip.y);

        const std::vector<Point> outline = balloonOutline(shown.width, shown.height, m);
        ASSERT_EQ(outline.size(), 7u);
        const auto lowest = std::max_element(outline.begin(), outline.end(),
                                             [](Point a, Point b) { return a.y < b.y; });
        EXPECT_EQ(*lowest, (Point{shown.width / 2, shown.height}));
        EXPECT_EQ((Point{shown.left + lowest->x, shown.top + lowest->y}), c.stemTip);
        const Rect body = balloonBody(shown.width, shown.height, m);
        for (const Point& vertex : outline) {
            EXPECT_GE(vertex.x, 0);
            EXPECT_LT(vertex.x, shown.width);
            // Every vertex but the stem's tip bounds the body, inside the window.
            if (&vertex != &*lowest) {
                EXPECT_GE(vertex.y, 0);
                EXPECT_LT(vertex.y, body.top + body.height);
            }
        }
        // The stem's base is centred under the body, narrower than it.
        EXPECT_EQ(outline[3].x - outline[4].x, m.stemHalfWidth);
        EXPECT_EQ(outline[4].x - outline[5].x, m.stemHalfWidth);
        EXPECT_EQ(outline[3].y, outline[5].y);
        EXPECT_LT(outline[3].x, outline[2].x);
        EXPECT_GT(outline[5].x, outline[6].x);

        // The body holds the text with its padding and leaves the stem below it.
        EXPECT_EQ(body, (Rect{0, 0, shown.width, shown.height - m.stemHeight}));
        EXPECT_GE(body.height, c.textHeight + 2 * m.paddingY);
    }
}

}  // namespace
}  // namespace sscplan
