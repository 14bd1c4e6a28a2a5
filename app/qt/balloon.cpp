/*
 * Draws a balloon tip whose geometry comes from the shared shape functions. popUp measures the
 * text as a single line, places the widget so the stem tip stands on the given point, masks the
 * widget to the outline and starts a single-shot hide timer. paintEvent fills and borders the same
 * outline and centres the text in the body rectangle.
 */
#include "app/qt/balloon.h"

#include <QPainter>
#include <QTimer>

#include "desktop/balloon_shape.h"

namespace {

// Qt scales logical pixels itself: the measures at 96 DPI are this widget's.
constexpr sscplan::BalloonMeasures kMeasures{};
const QColor kFill(255, 255, 225);
const QColor kBorder(118, 118, 118);

}  // namespace

Balloon::Balloon(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), hideTimer_(new QTimer(this)) {
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

void Balloon::popUp(const QString& text, QPoint stemTip) {
    text_ = text;
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, text_);
    const sscplan::Rect shown = sscplan::balloonRect({stemTip.x(), stemTip.y()}, textSize.width(),
                                                     textSize.height(), kMeasures);
    setGeometry(shown.left, shown.top, shown.width, shown.height);
    // The shape itself, not a transparent background: without a compositor the corners
    // would show black.
    setMask(QRegion(outline()));
    show();
    raise();
    update();
    // start on a running single-shot timer restarts it, so a new popUp gets its full showing time.
    hideTimer_->start(sscplan::kBalloonShownMs);
}

QPolygon Balloon::outline() const {
    QPolygon polygon;
    for (const sscplan::Point& vertex : sscplan::balloonOutline(width(), height(), kMeasures)) {
        polygon << QPoint(vertex.x, vertex.y);
    }
    return polygon;
}

void Balloon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(kBorder);
    painter.setBrush(kFill);
    painter.drawPolygon(outline());
    painter.setPen(palette().color(QPalette::ToolTipText));
    const sscplan::Rect body = sscplan::balloonBody(width(), height(), kMeasures);
    painter.drawText(QRect(body.left, body.top, body.width, body.height), Qt::AlignCenter, text_);
}

// A click anywhere on the balloon hides it before the timer does.
void Balloon::mousePressEvent(QMouseEvent*) { hide(); }
