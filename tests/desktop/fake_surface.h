/*
 * Stands in for the main window with an in-memory map from ControlId to a Control record, filled
 * from mainWindowControls() when the surface is built. Each override looks the control up.
 * Kind-specific operations act only when the control has the expected kind, so a call on an
 * unknown id or on a control of another kind does nothing, and the getters then return an empty or
 * zero value. Window-wide calls (caption, timer period, clipboard, balloons, web addresses, show,
 * minimise) go into public fields that tests read directly. moveWindow and control() exist only
 * for tests, and onShown lets the fake front end observe the moment the window is shown.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/main_window_surface.h"
#include "desktop/window_layout.h"

namespace sscplan::testing {

// The main window as the shared code sees it, kept in memory: each control starts with the
// rect and text of mainWindowControls() and remembers what it is told, with the few rules a
// real control adds (the combo's items, the slider's clamping, rows inserted at the top).
class FakeSurface final : public MainWindowSurface {
  public:
    // One record serves every kind of control. selected applies to combo boxes,
    // minimum/maximum/position to sliders, spinLower/spinUpper to spin edits, rows to report lists
    // and caretAtEnd to the plan edit.
    struct Control {
        ControlKind kind = ControlKind::kWindow;
        Rect rect;
        std::string text;
        bool shown = false;
        bool white = false;
        // -1 means nothing is selected; selectedItemText then returns an empty string.
        int selected = -1;
        int minimum = 0;
        int maximum = 0;
        int position = 0;
        int spinLower = 0;
        int spinUpper = 0;
        std::vector<std::pair<std::string, std::string>> rows;  // top row first
        bool caretAtEnd = false;
    };
    struct Balloon {
        std::string text;
        Point stemTip;
    };

    // Only ids listed by mainWindowControls() get an entry; any other id stays unknown to every
    // getter and setter.
    FakeSurface() {
        for (const ControlSpec& spec : mainWindowControls()) {
            Control& control = controls_[spec.id];
            control.kind = spec.kind;
            control.rect = spec.rect;
            control.text = std::string(spec.text);
            // Every control is shown with the window but the bet-count panel.
            control.shown = spec.id != ControlId::kBetPanel;
        }
    }

    void setCaption(const std::string& text) override { caption = text; }
    void setText(ControlId id, const std::string& text) override {
        if (Control* c = find(id)) c->text = text;
    }
    std::string text(ControlId id) const override {
        const Control* c = find(id);
        return c ? c->text : std::string();
    }
    void setRect(ControlId id, Rect rect) override {
        if (Control* c = find(id)) c->rect = rect;
    }
    Rect rect(ControlId id) const override {
        const Control* c = find(id);
        return c ? c->rect : Rect{};
    }
    void showControl(ControlId id) override {
        if (Control* c = find(id)) c->shown = true;
    }
    void paintWhite(ControlId id) override {
        if (Control* c = find(id, ControlKind::kCanvas)) c->white = true;
    }
    void reloadBackground() override { ++backgroundReloads; }

    void selectItem(ControlId id, int index) override {
        Control* c = find(id, ControlKind::kComboBox);
        if (!c) return;
        // Every combo box is given the items of formulaPeriodItems(). An index below 0, or at or
        // past the item count, clears the selection to -1 instead of being clamped.
        const int items = static_cast<int>(formulaPeriodItems().size());
        c->selected = index >= 0 && index < items ? index : -1;
    }
    std::string selectedItemText(ControlId id) const override {
        const Control* c = find(id, ControlKind::kComboBox);
        if (!c || c->selected < 0) return {};
        // The cast is in range because selected is either -1, which returns above, or an index
        // that selectItem accepted.
        return std::string(formulaPeriodItems()[static_cast<std::size_t>(c->selected)]);
    }

    void setRange(ControlId id, int minimum, int maximum) override {
        Control* c = find(id, ControlKind::kSlider);
        if (!c) return;
        c->minimum = minimum;
        // A maximum below the minimum is raised to it, so the range is never inverted. The current
        // position is then re-clamped: a slider at 0 that is given 25..70 moves to 25.
        c->maximum = std::max(minimum, maximum);
        moveSlider(*c, c->position);
    }
    // Positions are clamped as a real slider would: 100 on a 25..70 bar ends at 70.
    void setPosition(ControlId id, int position) override {
        if (Control* c = find(id, ControlKind::kSlider)) moveSlider(*c, position);
    }
    int position(ControlId id) const override {
        const Control* c = find(id, ControlKind::kSlider);
        return c ? c->position : 0;
    }
    // The limits are only recorded; setText on the same control is not held to them.
    void setSpinLimits(ControlId id, int lower, int upper) override {
        Control* c = find(id, ControlKind::kSpinEdit);
        if (!c) return;
        c->spinLower = lower;
        c->spinUpper = upper;
    }

    void clearRows(ControlId id) override {
        if (Control* c = find(id, ControlKind::kReportList)) c->rows.clear();
    }
    void insertTopRow(ControlId id, const std::string& first, const std::string& second) override {
        Control* c = find(id, ControlKind::kReportList);
        // Each row goes in above the others, so after adding 001 and then 002, row 0 is 002.
        if (c) c->rows.insert(c->rows.begin(), {first, second});
    }

    // Any period is stored as given; the view's tests read back 100 while the countdown runs and 0
    // once it is stopped.
    void setTimerPeriod(int milliseconds) override { timer = milliseconds; }
    int timerPeriod() const override { return timer; }

    void placeCaretAtEnd(ControlId id) override {
        if (Control* c = find(id, ControlKind::kPlanEdit)) c->caretAtEnd = true;
    }
    void copyToClipboard(const std::string& text) override { clipboard = text; }
    void popBalloon(const std::string& text, Point stemTip) override {
        balloons.push_back({text, stemTip});
    }
    void setWebAddress(const std::string& url) override { webAddresses.push_back(url); }

    Point windowPosition() const override { return position_; }
    // shown is set before onShown runs, so the callback sees a shown window; activations counts
    // every call.
    void showAndActivate() override {
        shown = true;
        ++activations;
        if (onShown) onShown();
    }
    void minimise() override { minimised = true; }

    // The window moved on the screen, as the user drags it.
    void moveWindow(Point to) { position_ = to; }
    // Unlike text() and rect(), an unknown id throws std::out_of_range here.
    const Control& control(ControlId id) const { return controls_.at(id); }
    // The five digit labels' texts, joined.
    std::string digits() const {
        std::string joined;
        // Labels 1 to 5 in order; a label missing from the map adds an empty string.
        for (int k = 1; k <= 5; ++k) joined += text(digitLabel(k));
        return joined;
    }

    std::string caption;
    int timer = 0;
    std::string clipboard;
    std::vector<Balloon> balloons;
    std::vector<std::string> webAddresses;
    int backgroundReloads = 0;
    bool shown = false;
    int activations = 0;
    bool minimised = false;
    // FakeFrontEnd sets this, when it creates the window, to record whether the loading window was
    // still open at the moment of showing.
    std::function<void()> onShown;

  private:
    Control* find(ControlId id) {
        const auto it = controls_.find(id);
        return it == controls_.end() ? nullptr : &it->second;
    }
    const Control* find(ControlId id) const {
        const auto it = controls_.find(id);
        return it == controls_.end() ? nullptr : &it->second;
    }
    // A control of that kind only: the operation does nothing on any other.
    Control* find(ControlId id, ControlKind kind) {
        Control* c = find(id);
        // A kind mismatch yields nullptr, so paintWhite on a control that is not a canvas changes
        // nothing.
        return c && c->kind == kind ? c : nullptr;
    }
    const Control* find(ControlId id, ControlKind kind) const {
        const Control* c = find(id);
        return c && c->kind == kind ? c : nullptr;
    }
    static void moveSlider(Control& slider, int position) {
        // std::clamp needs minimum <= maximum, which setRange keeps; before any setRange both are
        // 0, so every position clamps to 0.
        slider.position = std::clamp(position, slider.minimum, slider.maximum);
    }

    std::map<ControlId, Control> controls_;
    // The window starts at the top-left corner of kMainWindowRect and reports that point until
    // moveWindow is called.
    Point position_{kMainWindowRect.left, kMainWindowRect.top};
};

}  // namespace sscplan::testing
