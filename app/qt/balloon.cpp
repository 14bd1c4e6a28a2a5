#include "app/qt/balloon.h"

#include <QPainter>
#include <QTimer>

namespace {

constexpr int kPaddingX = 10;
constexpr int kPaddingY = 6;
constexpr int kStemHeight = 10;
constexpr int kStemHalfWidth = 8;
constexpr int kShownMs = 4000;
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
    const QSize size(textSize.width() + 2 * kPaddingX,
                     textSize.height() + 2 * kPaddingY + kStemHeight);
    setGeometry(stemTip.x() - size.width() / 2, stemTip.y() - size.height(), size.width(),
                size.height());
    // The shape itself, not a transparent background: without a compositor the corners
    // would show black.
    setMask(QRegion(outline()));
    show();
    raise();
    update();
    hideTimer_->start(kShownMs);
}

QPolygon Balloon::outline() const {
    const int right = width() - 1;
    const int body = height() - 1 - kStemHeight;
    const int middle = width() / 2;
    return QPolygon({QPoint(0, 0), QPoint(right, 0), QPoint(right, body),
                     QPoint(middle + kStemHalfWidth, body), QPoint(middle, height()),
                     QPoint(middle - kStemHalfWidth, body), QPoint(0, body)});
}

void Balloon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(kBorder);
    painter.setBrush(kFill);
    painter.drawPolygon(outline());
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(QRect(0, 0, width(), height() - kStemHeight), Qt::AlignCenter, text_);
}

void Balloon::mousePressEvent(QMouseEvent*) { hide(); }
