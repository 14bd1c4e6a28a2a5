#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/win32/picture.h"
#include "app/win32/ui_font.h"
#include "desktop/main_window_surface.h"

namespace sscplan {

class Win32Balloon;
class Win32WebPanel;

// What the main window reports: one handler for each event the shared main-window code
// decides on (the front end binds them to MainWindowLogic).
struct Win32WindowEvents {
    std::function<void(int)> betBarMoved;
    std::function<void()> betEditLostFocus;
    std::function<void()> confirmBetCount;
    std::function<void()> switchFormulaPeriods;
    std::function<void()> cleanPlan;
    std::function<void()> copyPlan;
    std::function<void()> minimise;
    std::function<void()> drawTimer;
    // Every way out: the close button, Alt+F4 and the system's close, the session's end.
    std::function<void()> closed;
};

// Makes the web panel in the window at a place in device pixels; nullptr when there is none
// (no HTML engine): the window goes on without one.
using Win32WebPanelFactory =
    std::function<std::unique_ptr<Win32WebPanel>(HWND parent, int controlId, const RECT& place)>;

// The frameless main window built from mainWindowControls(): each control a child window
// whose control ID is its ControlId, placed at the window's DPI.
class Win32MainWindow : public MainWindowSurface {
  public:
    Win32MainWindow(Win32WindowEvents events, const Win32WebPanelFactory& makeWebPanel);
    ~Win32MainWindow() override;
    Win32MainWindow(const Win32MainWindow&) = delete;
    Win32MainWindow& operator=(const Win32MainWindow&) = delete;

    HWND window() const { return window_; }
    // The child window of a control; nullptr for the timer and the balloon.
    HWND control(ControlId id) const;
    // The balloon tip's own popup window.
    HWND balloon() const;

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

  private:
    struct Control {
        const ControlSpec* spec;
        HWND window = nullptr;
        HWND spinButtons = nullptr;  // the spin edit's up-down control
        Rect rect;                   // the current place, in layout pixels
        bool white = false;          // a canvas painted white
    };

    template <typename Owner>
    friend LRESULT CALLBACK ownedWindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK canvasProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK buttonProcedure(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                            DWORD_PTR self);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    bool handleCommand(int id, int code);
    void createControls(const Win32WebPanelFactory& makeWebPanel);
    HWND createControl(Control& control, HWND parent, const Win32WebPanelFactory& makeWebPanel);
    void layOut();
    void place(Control& control);
    void applyFonts();
    void drawItem(const DRAWITEMSTRUCT& item);
    // What lies under a control: the canvas's white or the window's picture.
    void paintUnder(HDC dc, HWND control, const RECT& area) const;
    // Reports the bet bar's position when it differs from the last one reported.
    void reportBarPosition();
    Control* find(ControlId id);
    const Control* find(ControlId id) const;
    HWND windowOf(ControlId id, ControlKind kind) const;
    // The window of a control that has a text (labels, buttons, the edits).
    HWND textWindow(ControlId id) const;

    Win32WindowEvents events_;
    HWND window_ = nullptr;
    int dpi_ = 96;
    std::vector<Control> controls_;
    Picture background_;
    Picture closePicture_;
    Picture minimisePicture_;
    FontCache fonts_;
    HBRUSH white_ = nullptr;
    HWND hovered_ = nullptr;
    int barPosition_ = 0;
    bool closed_ = false;
    int timerPeriod_ = 0;
    std::unique_ptr<Win32Balloon> balloon_;
    std::unique_ptr<Win32WebPanel> webPanel_;
};

}  // namespace sscplan
