/*
 * Helpers for GUI tests: run in a temporary current directory, reach the Qt windows of a program,
 * note main-window show events, and read or write files, GBK encoded for settings.
 */
#include "gui_support.h"

#include <QApplication>
#include <QDir>
#include <fstream>
#include <sstream>

#include "common/text.h"
#include "desktop/program_parts.h"

// previous_ is captured in the initializer, before the switch, so the destructor can restore it.
ScopedWorkDirectory::ScopedWorkDirectory() : previous_(QDir::currentPath()) {
    QDir::setCurrent(directory_.path());
}

ScopedWorkDirectory::~ScopedWorkDirectory() { QDir::setCurrent(previous_); }

sscplan::QtMainWindow* mainWindow(const sscplan::Program& program) {
    // Gives nullptr when the program has no window or it is not a Qt main window.
    return dynamic_cast<sscplan::QtMainWindow*>(program.window());
}

sscplan::QtLoadingWindow& qtLoading(sscplan::ProgramParts& parts) {
    return dynamic_cast<sscplan::QtLoadingWindow&>(*parts.loading);
}

ShowWatcher::ShowWatcher(sscplan::ProgramParts& parts) : parts_(parts) {
    qApp->installEventFilter(this);
}

ShowWatcher::~ShowWatcher() { qApp->removeEventFilter(this); }

bool ShowWatcher::eventFilter(QObject* watched, QEvent* event) {
    // Matches by QObject identity against the parts' window; at that moment it notes whether the
    // loading window still exists.
    if (event->type() == QEvent::Show && watched == dynamic_cast<QObject*>(parts_.window.get())) {
        ++mainWindowShows;
        loadingOpenWhenShown = qtLoading(parts_).window() != nullptr;
    }
    // Returning false lets every event go on to its target unchanged.
    return false;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeGbkFile(const std::string& path, const std::string& utf8) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << gbk(utf8);
}

// Text that cannot be converted yields an empty string, so writeGbkFile then writes an empty file.
std::string gbk(const std::string& utf8) { return sscplan::utf8ToGbk(utf8).value_or(""); }
