/*
 * Supplies the Qt implementations behind the front-end interface: each create call returns a newly
 * owned window, and the message loop and quit go to the application's event loop.
 */
#include "app/qt/front_end.h"

#include <QCoreApplication>
#include <QDir>

#include "app/qt/loading_window.h"
#include "app/qt/main_window.h"

namespace sscplan {

std::unique_ptr<LoadingWindow> QtFrontEnd::createLoadingWindow(std::string caption,
                                                               std::function<void()> onUserClose) {
    return std::make_unique<QtLoadingWindow>(std::move(caption), std::move(onUserClose));
}

std::unique_ptr<MainWindowSurface> QtFrontEnd::createMainWindow(MainWindowLogic& logic) {
    return std::make_unique<QtMainWindow>(logic);
}

std::string QtFrontEnd::currentDirectory() { return QDir::currentPath().toStdString(); }

// Blocks until quit ends the event loop.
void QtFrontEnd::runMessageLoop() { QCoreApplication::exec(); }

void QtFrontEnd::quit() { QCoreApplication::quit(); }

}  // namespace sscplan
