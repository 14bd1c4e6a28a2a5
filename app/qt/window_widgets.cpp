#include "app/qt/window_widgets.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <optional>

#include "common/text.h"
#include "desktop/plan_box_input.h"

namespace {

// The character a key press types, the shortcuts as their control codes (3 copy, 22 paste,
// 24 cut); nothing for the keys that move the caret, select or edit, which the read-only
// box handles itself.
std::optional<unsigned> typedCharacter(const QKeyEvent& event) {
    if (event.matches(QKeySequence::Copy)) return 3;
    if (event.matches(QKeySequence::Paste)) return 22;
    if (event.matches(QKeySequence::Cut)) return 24;
    // Other keys held with Ctrl, Alt or Meta are commands (select all), not typing.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return std::nullopt;
    }
    const QString text = event.text();
    if (text.isEmpty() || !text.front().isPrint()) return std::nullopt;
    return text.front().unicode();
}

}  // namespace

PlanTextEdit::PlanTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    // Read-only keeps typing, pasting, dropping and input-method text out; selection and
    // copying stay possible.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::NoContextMenu);
    setUndoRedoEnabled(false);
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void PlanTextEdit::keyPressEvent(QKeyEvent* event) {
    const std::optional<unsigned> typed = typedCharacter(*event);
    if (!typed) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // What the box lets through of the typed characters is copying.
    if (sscplan::planBoxCharacter(*typed)) copy();
    event->accept();
}

void PlanTextEdit::inputMethodEvent(QInputMethodEvent* event) { event->accept(); }

bool PlanTextEdit::canInsertFromMimeData(const QMimeData*) const { return false; }

void PlanTextEdit::insertFromMimeData(const QMimeData*) {}

BetCountEdit::BetCountEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
}

void BetCountEdit::setLimits(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    update();
}

void BetCountEdit::setText(const QString& text) { lineEdit()->setText(text); }

void BetCountEdit::stepBy(int steps) {
    const int current = sscplan::textToInt(text().toStdString());
    const long long next = static_cast<long long>(current) + steps;
    const long long low = std::min(lower_, upper_);
    const long long high = std::max(lower_, upper_);
    setText(QString::number(std::clamp(next, low, high)));
    selectAll();
}

QValidator::State BetCountEdit::validate(QString&, int&) const { return QValidator::Acceptable; }

QAbstractSpinBox::StepEnabled BetCountEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

void BetCountEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    if (focusLost_) focusLost_();
}
