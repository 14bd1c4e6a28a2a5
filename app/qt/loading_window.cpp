/*
 * Builds the loading window from a list of control specs. Each spec's kind picks whether it sets
 * up the window itself, a picture or the text label, and its name and rectangle become the
 * objectName and geometry. A close asked for from outside reaches the callback, while close
 * deletes the widget without one.
 */
#include "app/qt/loading_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include "desktop/window_layout.h"

namespace sscplan {
namespace {

class LoadingWidget final : public QWidget {
  public:
    explicit LoadingWidget(std::function<void()> onUserClose)
        : onUserClose_(std::move(onUserClose)) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (onUserClose_) onUserClose_();
    }

  private:
    std::function<void()> onUserClose_;
};

QString nameOf(const ControlSpec& spec) {
    return QString::fromUtf8(spec.name.data(), static_cast<qsizetype>(spec.name.size()));
}

void place(QWidget* widget, const ControlSpec& spec) {
    widget->setObjectName(nameOf(spec));
    widget->setGeometry(spec.rect.left, spec.rect.top, spec.rect.width, spec.rect.height);
}

}  // namespace

QtLoadingWindow::QtLoadingWindow(std::string caption, std::function<void()> onUserClose)
    : caption_(std::move(caption)), onUserClose_(std::move(onUserClose)) {}

QtLoadingWindow::~QtLoadingWindow() { delete window_; }

bool QtLoadingWindow::show(const std::string& text) {
    if (window_) return false;
    // The window exists before the loop runs, so picture and label specs can become its children
    // whatever their order in the list.
    auto* window = new LoadingWidget(onUserClose_);
    for (const ControlSpec& spec : loadingWindowControls()) {
        switch (spec.kind) {
            case ControlKind::kWindow:
                window->setObjectName(nameOf(spec));
                window->setWindowTitle(QString::fromStdString(caption_));
                window->setFixedSize(spec.rect.width, spec.rect.height);
                window->move(spec.rect.left, spec.rect.top);
                window->setAutoFillBackground(true);
                // The selector uses the window's own objectName, so the background applies to the
                // window and not to its child labels.
                window->setStyleSheet(
                    QStringLiteral("QWidget#%1 { background: #fbf4ea; }").arg(nameOf(spec)));
                break;
            case ControlKind::kPicture: {
                auto* picture = new QLabel(window);
                place(picture, spec);
                picture->setPixmap(QPixmap(QStringLiteral(":/images/loading.png")));
                break;
            }
            case ControlKind::kLabel: {
                // The label says what start-up is doing.
                auto* label = new QLabel(window);
                place(label, spec);
                label->setAlignment(Qt::AlignCenter);
                label->setText(QString::fromStdString(text));
                break;
            }
            // Specs of any other kind create nothing.
            default:
                break;
        }
    }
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
