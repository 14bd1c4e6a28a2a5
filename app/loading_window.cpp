/*
 * Shows a fixed-size start-up window holding a picture and one centred line of text, and passes a
 * close requested from outside to a callback. show builds the widget at most once until close
 * destroys it, and the destructor deletes whatever is still shown.
 */
#include "app/loading_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace sscplan {
namespace {

class LoadingWidget final : public QWidget {
  public:
    explicit LoadingWidget(std::function<void()> onUserClose)
        : onUserClose_(std::move(onUserClose)) {}

  protected:
    // Accepting lets the window go; the callback then runs. close() below deletes the widget
    // without sending a close event, so only a close asked for by the user or the window manager
    // reaches the callback.
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (onUserClose_) onUserClose_();
    }

  private:
    std::function<void()> onUserClose_;
};

}  // namespace

QtLoadingWindow::QtLoadingWindow(std::string caption, std::function<void()> onUserClose)
    : caption_(std::move(caption)), onUserClose_(std::move(onUserClose)) {}

QtLoadingWindow::~QtLoadingWindow() { delete window_; }

bool QtLoadingWindow::show(const std::string& text) {
    // A second show while a window is up returns false and leaves its text as it was.
    if (window_) return false;
    auto* window = new LoadingWidget(onUserClose_);
    window->setObjectName(QStringLiteral("加载窗口"));
    window->setWindowTitle(QString::fromStdString(caption_));
    window->setFixedSize(300, 184);
    window->move(50, 50);
    window->setAutoFillBackground(true);
    window->setStyleSheet(QStringLiteral("QWidget#加载窗口 { background: #fbf4ea; }"));

    auto* picture = new QLabel(window);
    picture->setObjectName(QStringLiteral("图片框1"));
    picture->setGeometry(0, 51, 300, 93);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/loading.png")));

    auto* label = new QLabel(window);
    label->setObjectName(QStringLiteral("标签1"));
    label->setGeometry(0, 144, 300, 40);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QString::fromStdString(text));

    window_ = window;
    window->show();
    // Paint the window before start-up blocks on the server.
    QCoreApplication::processEvents();
    return true;
}

bool QtLoadingWindow::close() {
    if (!window_) return false;
    // window_ is cleared before the delete, so a repeated close returns false instead of deleting
    // twice.
    QWidget* window = window_;
    window_ = nullptr;
    delete window;
    return true;
}

}  // namespace sscplan
