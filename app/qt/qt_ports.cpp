#include "app/qt/qt_ports.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "client/web_address.h"

namespace sscplan {
namespace {

QMessageBox::StandardButton askUser(const std::string& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kMessageCaption),
                    QString::fromStdString(text), buttons, QApplication::activeWindow());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void QtMessageBoxes::inform(const std::string& text) { askUser(text, QMessageBox::Ok); }

bool QtMessageBoxes::confirm(const std::string& text) {
    return askUser(text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void QtEventPump::runPending() { QCoreApplication::processEvents(); }

void QtUrlOpener::open(const std::string& url) {
    if (!isWebPageAddress(url)) return;
    // Percent-encoded as the page gave it; a decoded address (a space, Chinese text) is no
    // valid one and goes nowhere.
    const QUrl encoded = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    if (!encoded.isValid()) return;
    QDesktopServices::openUrl(encoded);
}

}  // namespace sscplan
