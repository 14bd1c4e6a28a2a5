#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <map>

#include "desktop/main_window_surface.h"

class Balloon;
class QTimer;

namespace sscplan {

class MainWindowLogic;

// The program's main window in Qt: frameless, every control of mainWindowControls() made
// by its kind and named by its objectName. It draws and hands every event to the logic's
// handler; the logic decides. Created hidden.
class QtMainWindow final : public QWidget, public MainWindowSurface {
  public:
    explicit QtMainWindow(MainWindowLogic& logic);
    ~QtMainWindow() override;

    // The control with that ID (the window itself for kMainWindow); nullptr when the window
    // has none.
    QObject* control(ControlId id) const;
    template <typename T>
    T* controlAs(ControlId id) const {
        return dynamic_cast<T*>(control(id));
    }

    void setCaption(const std::string& text) override;
    void setText(ControlId id, const std::string& text) override;
    std::string text(ControlId id) const override;
    void setRect(ControlId id, Rect rect) override;
    Rect rect(ControlId id) const override;
    void showControl(ControlId id) override;
    void paintWhite(ControlId id) override;
    void reloadBackground() override;
    void selectItem(ControlId id, int index) override;
    std::string selectedItemText(ControlId id) const override;
    void setRange(ControlId id, int minimum, int maximum) override;
    void setPosition(ControlId id, int position) override;
    int position(ControlId id) const override;
    void setSpinLimits(ControlId id, int lower, int upper) override;
    void clearRows(ControlId id) override;
    void insertTopRow(ControlId id, const std::string& first, const std::string& second) override;
    void setTimerPeriod(int milliseconds) override;
    int timerPeriod() const override;
    void placeCaretAtEnd(ControlId id) override;
    void copyToClipboard(const std::string& text) override;
    void popBalloon(const std::string& text, Point stemTip) override;
    void setWebAddress(const std::string& url) override;
    Point windowPosition() const override;
    void showAndActivate() override;
    void minimise() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Every close request (the close button, or the window manager's: Alt+F4, the
    // taskbar, a logout) ends the program.
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void buildControls();
    QObject* makeControl(const ControlSpec& spec, QWidget* parent);
    void wireEvents();
    QWidget* widget(ControlId id) const;

    MainWindowLogic& logic_;
    QPixmap background_;
    QPoint dragOffset_;
    bool dragging_ = false;
    std::map<ControlId, QObject*> controls_;
    QTimer* drawTimer_ = nullptr;
};

}  // namespace sscplan
