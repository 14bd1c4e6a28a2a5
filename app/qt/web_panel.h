#pragma once

#include <string>

class QWidget;

namespace sscplan {

class NavigationRule;

// The web panel: a browser view whose every navigation and new-window request goes through
// `rule` (which outlives the panel).
QWidget* createWebPanel(QWidget* parent, NavigationRule& rule);

// Starts loading `url` in a panel made by createWebPanel.
void setWebPanelAddress(QWidget* panel, const std::string& url);

}  // namespace sscplan
