#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class QTimer;

// A balloon tip: a rounded box with a stem under its middle. Popped up at a screen point,
// the tip of the stem (the middle of the balloon's bottom edge) stands on that point, so
// the box stands above it. It hides itself after a few seconds or when clicked.
class Balloon final : public QWidget {
  public:
    explicit Balloon(QWidget* parent);

    void popUp(const QString& text, QPoint stemTip);
    QString text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QPolygon outline() const;

    QString text_;
    QTimer* hideTimer_ = nullptr;
};
