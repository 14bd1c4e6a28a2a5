#pragma once

#include <windows.h>

#include <nlohmann/json.hpp>

// What the window probe reads of another process's windows, as JSON. Every message sent to
// the other process waits a bounded time: a program busy in a long call answers nothing,
// and the probe then says so instead of hanging.

namespace sscplan::probe {

// The process's visible and hidden top-level windows, each with its handle, class, caption,
// screen rect [left, top, width, height], visibility and the IDs of its direct children.
nlohmann::json topLevelWindows(DWORD processId);

// Every control below `window` (children of children too): ID, parent's ID, class, text,
// rect relative to the parent's client area, visibility (and "kept", the kept text, for
// a control that did not answer); sliders add their range and
// position, combo boxes their items and selection, list views their row count, tree views
// the state image (the tick) of each root item.
nlohmann::json controls(HWND window);

// The rows of the list view, each a list of its column texts, read through memory lent by
// the list's own process (a list view takes its item buffer by address).
nlohmann::json listRows(HWND list, HANDLE process);

// The message boxes (dialog class "#32770") the process shows: caption, text, buttons.
nlohmann::json messageBoxes(DWORD processId);

// The clipboard's Unicode text; null when it holds none.
nlohmann::json clipboardText();

// The control's text; null when its window did not answer in time.
nlohmann::json controlText(HWND control);

// The text the system keeps for the window, read without a message: a busy program's
// labels and buttons still tell theirs (an edit box keeps its text to itself).
nlohmann::json keptText(HWND window);

}  // namespace sscplan::probe
