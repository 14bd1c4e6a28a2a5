/*
 * Writes the draw data into the bound MainWindowSurface and reads the settings controls back from
 * it. Each method first checks that a window is bound: with none, writes are skipped and reads
 * return 0. showCurrentDraw writes the period label, then spreads the digit string over five digit
 * labels.
 */
#include "desktop/main_view.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "desktop/main_window_surface.h"

namespace sscplan {

void MainView::showDrawTime(const std::string& text) {
    if (!window_) return;
    window_->setText(ControlId::kCountdown, text);
}

void MainView::addHistoryRow(const std::string& period, const std::string& numbers) {
    if (!window_) return;
    window_->insertTopRow(ControlId::kHistory, period, numbers);
}

void MainView::showCurrentDraw(const std::string& period, const std::string& digits) {
    if (!window_) return;
    window_->setText(ControlId::kPeriod, period);
    // Every label from 1 to 5 is written. With digits "123", labels 1 to 3 show 1, 2 and 3, and
    // labels 4 and 5 show whatever textToInt makes of an empty string.
    const std::vector<std::string> characters = splitCharacters(digits);
    for (int k = 1; k <= 5; ++k) {
        const std::string character =
            k <= static_cast<int>(characters.size()) ? characters[k - 1] : std::string();
        window_->setText(digitLabel(k), std::to_string(textToInt(character)));
    }
}

void MainView::setCountdownStopped(bool stopped) {
    if (!window_) return;
    if (stopped) {
        // On the surface, a period of 0 stops the countdown timer.
        window_->setTimerPeriod(0);
    } else if (window_->timerPeriod() != kCountdownPeriodMs) {
        // A running timer keeps its phase: only a stopped or different one starts anew.
        window_->setTimerPeriod(kCountdownPeriodMs);
    }
}

std::int32_t MainView::formulaPeriodChoice() const {
    if (!window_) return 0;
    const std::string chosen = window_->selectedItemText(ControlId::kFormulaCombo);
    // An empty selection returns 0 without being parsed.
    if (chosen.empty()) return 0;
    return textToInt(chosen);
}

std::int32_t MainView::betCount() const {
    if (!window_) return 0;
    return textToInt(window_->text(ControlId::kBetEdit));
}

void MainView::setBetCount(std::int32_t n) {
    if (!window_) return;
    window_->setText(ControlId::kBetEdit, std::to_string(n));
}

}  // namespace sscplan
