/*
 * Starts the server program as a child process on a loopback port the system picks, with its draw
 * store in the given directory, and learns its base address from the line it prints once
 * listening. baseUrl_ stays unset when the process does not start, exits, or prints no such line
 * within 15 s. The destructor stops the process. deadEndpoint builds an init address where nothing
 * is expected to answer.
 */
#include "app_server.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include "tests/support/free_port.h"

namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;

}  // namespace

AppServer::AppServer(const QString& storeDirectory, const QStringList& extraArguments) {
    // Merged channels, so the listening line is found whichever output stream the server writes it
    // to.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("serve"), QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                          storeDirectory + QStringLiteral("/draws.sqlite")};
    arguments += extraArguments;
    process_.start(QStringLiteral(SSC_SERVER_PATH), arguments);
    if (!process_.waitForStarted(kStartTimeoutMs)) return;

    static const QRegularExpression listening(
        QStringLiteral("listening on (http://[0-9.]+:[0-9]+)"));
    QByteArray seen;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kStartTimeoutMs && process_.state() == QProcess::Running) {
        // Waits at most 200 ms for output, then rechecks the time budget and process state, so a
        // process that exits ends the loop early.
        if (!process_.canReadLine() && !process_.waitForReadyRead(200)) continue;
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine());
            const auto match = listening.match(line);
            if (match.hasMatch()) {
                baseUrl_ = match.captured(1);
                return;
            }
        }
    }
}

AppServer::~AppServer() { stop(); }

void AppServer::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // terminate asks the process to quit; kill follows only if it has not finished within 5 s.
    if (!process_.waitForFinished(kStopTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(kStopTimeoutMs);
    }
}

std::string deadEndpoint() {
    // A port free a moment ago: nothing listens there afterwards.
    const int found = sscplan::testing::freeLoopbackPort();
    // Falls back to a fixed port when the lookup returns zero or less.
    const int port = found > 0 ? found : 9;
    return "http://127.0.0.1:" + std::to_string(port) + "/appinit.php";
}
