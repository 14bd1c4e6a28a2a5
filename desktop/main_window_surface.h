#pragma once

#include <string>

#include "desktop/window_layout.h"

namespace sscplan {

// What the shared main-window code asks of a window toolkit: the main window's controls,
// addressed by their IDs. Each front end (Qt, Win32) implements it over its own widgets and
// holds nothing but drawing and event wiring. Texts are UTF-8; a call for a control of
// another kind than the operation serves does nothing (and reads give empty text or 0).
class MainWindowSurface {
  public:
    virtual ~MainWindowSurface() = default;

    // The window's caption (the title bar and task bar; the window draws no frame).
    virtual void setCaption(const std::string& text) = 0;
    // Labels, buttons, the plan box (its lines end in "\r\n" here) and the spin edit.
    virtual void setText(ControlId id, const std::string& text) = 0;
    // The text as the control shows it; the plan box's lines end in "\r\n".
    virtual std::string text(ControlId id) const = 0;

    // Places a control relative to its parent, in 96-DPI pixels (a front end scales them).
    virtual void setRect(ControlId id, Rect rect) = 0;
    virtual Rect rect(ControlId id) const = 0;
    virtual void showControl(ControlId id) = 0;
    // Canvases: the background colour white.
    virtual void paintWhite(ControlId id) = 0;
    // Sets the window's background picture again (to the picture it already has).
    virtual void reloadBackground() = 0;

    // Combo box: selects item `index` (from 0); -1 leaves none selected.
    virtual void selectItem(ControlId id, int index) = 0;
    // The selected item's text; empty when none is selected.
    virtual std::string selectedItemText(ControlId id) const = 0;

    // Slider: range and position; a position outside the range is clamped to the nearer end.
    virtual void setRange(ControlId id, int minimum, int maximum) = 0;
    virtual void setPosition(ControlId id, int position) = 0;
    virtual int position(ControlId id) const = 0;
    // Spin edit: the limits bind only the spin buttons; a typed text stays as typed.
    virtual void setSpinLimits(ControlId id, int lower, int upper) = 0;

    // Report list: no rows; a new top row with column texts.
    virtual void clearRows(ControlId id) = 0;
    virtual void insertTopRow(ControlId id, const std::string& first,
                              const std::string& second) = 0;

    // The countdown timer: a period in milliseconds; 0 stops it.
    virtual void setTimerPeriod(int milliseconds) = 0;
    virtual int timerPeriod() const = 0;

    // The plan box: the caret to the end of the text, scrolled into view.
    virtual void placeCaretAtEnd(ControlId id) = 0;
    // The clipboard's text, replaced.
    virtual void copyToClipboard(const std::string& text) = 0;
    // The balloon tip with `text` and no icon, its stem on `stemTip` (screen coordinates).
    virtual void popBalloon(const std::string& text, Point stemTip) = 0;
    // The web panel starts loading `url`; nothing waits for it.
    virtual void setWebAddress(const std::string& url) = 0;

    // The window's top-left corner on the screen.
    virtual Point windowPosition() const = 0;
    // Shows the window, raises and activates it.
    virtual void showAndActivate() = 0;
    virtual void minimise() = 0;
};

}  // namespace sscplan
