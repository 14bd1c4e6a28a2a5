/*
 * Connects the program's platform ports to Qt. Message boxes run modally over the active window,
 * pending events are processed on demand, and plan text goes into a plain text box. Web addresses
 * are checked before they reach the desktop browser. isWebAddress and QtUrlOpener::open parse the
 * same encoded bytes the same way, so the address that is opened is the one that was checked.
 */
#include "app/qt_ports.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QUrl>

namespace sscplan {
namespace {

QMessageBox::StandardButton askUser(const std::string& text, QMessageBox::StandardButtons buttons) {
    // Parented to the active window, or to none when the program has no active window; exec()
    // blocks until a button is pressed and returns that button.
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kMessageCaption),
                    QString::fromStdString(text), buttons, QApplication::activeWindow());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QUrl encodedAddress(const std::string& url) {
    // The bytes are taken as already percent-encoded and are not encoded again; StrictMode leaves
    // malformed input as an invalid URL.
    return QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
}

}  // namespace

void QtMessageBoxes::inform(const std::string& text) { askUser(text, QMessageBox::Ok); }

bool QtMessageBoxes::confirm(const std::string& text) {
    return askUser(text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void QtEventPump::runPending() { QCoreApplication::processEvents(); }

bool isWebAddress(const std::string& url) {
    const QUrl parsed = encodedAddress(url);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void QtUrlOpener::open(const std::string& url) {
    if (!isWebAddress(url)) return;
    QDesktopServices::openUrl(encodedAddress(url));
}

void QtPlanBox::setText(const std::string& text) {
    // The plan text ends its lines with "\r\n"; the box shows one line per "\n".
    QString shown = QString::fromStdString(text);
    // Done before setPlainText, so "a\r\nb" shows as the two lines "a" and "b" with no stray
    // carriage return.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    box_.setPlainText(shown);
}

void QtPlanBox::placeCaretAtEnd() { box_.moveCursor(QTextCursor::End); }

}  // namespace sscplan
