/*
 * Computes a balloon tip's geometry from its measures: the screen rectangle centred over the stem
 * tip, the seven-vertex outline and the body rectangle above the stem.
 */
#include "desktop/balloon_shape.h"

namespace sscplan {

Rect balloonRect(Point stemTip, int textWidth, int textHeight, const BalloonMeasures& measures) {
    const int width = textWidth + 2 * measures.paddingX;
    const int height = textHeight + 2 * measures.paddingY + measures.stemHeight;
    // Integer halving sends the odd pixel of the width to the right: a width of 101 starts 50
    // pixels left of the tip.
    return Rect{stemTip.x - width / 2, stemTip.y - height, width, height};
}

std::vector<Point> balloonOutline(int width, int height, const BalloonMeasures& measures) {
    const int right = width - 1;
    const int body = height - 1 - measures.stemHeight;
    const int middle = width / 2;
    return {Point{0, 0},           Point{right, 0},
            Point{right, body},    Point{middle + measures.stemHalfWidth, body},
            Point{middle, height}, Point{middle - measures.stemHalfWidth, body},
            Point{0, body}};
}

Rect balloonBody(int width, int height, const BalloonMeasures& measures) {
    return Rect{0, 0, width, height - measures.stemHeight};
}

}  // namespace sscplan
