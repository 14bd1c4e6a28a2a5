#include "app/qt/toolkit.h"

#include <unistd.h>
#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTranslator>
#include <cstring>
#include <optional>

// The pictures live in a static library: their registration has to be pulled in by name,
// from the global namespace.
static void registerPictures() { Q_INIT_RESOURCE(app); }

namespace sscplan {
namespace {

// The filter that was in place before ours; ours hands every category to it first.
QLoggingCategory::CategoryFilter previousLogFilter = nullptr;

// The web engine prints its start-up settings ("GL Type", "Init Parameters") as debug and
// info messages of one category; its warnings and errors still go out.
void quietWebEngineStartup(QLoggingCategory* category) {
    if (previousLogFilter) previousLogFilter(category);
    if (std::strcmp(category->categoryName(), "qt.webenginecontext") == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

const char* const kGlIntegration = "QT_XCB_GL_INTEGRATION";
// Its value before prepareToolkit; nullopt when it was not set.
std::optional<QByteArray> savedGlIntegration;

// Without an OpenGL integration (see prepareToolkit) Qt and the web engine each say once
// that they found none; neither is a fault here, as nothing draws with OpenGL.
QtMessageHandler previousMessageHandler = nullptr;

bool expectedWithoutOpenGl(const QString& text) {
    return text.startsWith(
               QLatin1String("QXcbIntegration: Cannot create platform OpenGL context")) ||
           text.trimmed() == QLatin1String("No suitable graphics backend found");
}

void dropExpectedWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && expectedWithoutOpenGl(text)) return;
    previousMessageHandler(type, context, text);
}

// Qt's own texts (standard buttons "确定", "取消" ...) in Chinese, whatever the locale.
void loadChineseQtTexts() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), directory)) {
        qWarning("Qt's Chinese translation qtbase_zh_CN was not found in %s",
                 qPrintable(directory));
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}

}  // namespace

ToolkitArguments::ToolkitArguments(const char* programName) {
    texts_.emplace_back(programName && *programName ? programName : "sscplan");
    if (::geteuid() == 0) {
        texts_.emplace_back("--webEngineArgs");
        texts_.emplace_back("--no-sandbox");
        // The zygotes exist to fork sandboxed renderers; without the sandbox they only
        // hold memory (some 7 MB).
        texts_.emplace_back("--no-zygote");
    }
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
    argc_ = static_cast<int>(texts_.size());
}

void prepareToolkit() {
    // The web panel is a small page: Qt Quick's software renderer draws it without an
    // OpenGL context, so no GL driver (a software one, without a GPU) is loaded at all.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The web engine still makes an OpenGL context shared by every window when the
    // application starts. Without a GL integration of the X11 platform that context fails
    // at once; with one it would load the GL driver, on machines without a GPU a software
    // one with its shader compiler (some 35 MB). The platform reads the variable while the
    // QApplication is made; configureApplication puts back what was there.
    if (qEnvironmentVariableIsSet(kGlIntegration)) savedGlIntegration = qgetenv(kGlIntegration);
    qputenv(kGlIntegration, "none");
    previousLogFilter = QLoggingCategory::installFilter(quietWebEngineStartup);
    previousMessageHandler = qInstallMessageHandler(dropExpectedWarnings);
}

void configureApplication() {
    // Programs started from here (the browser, the updater) see the environment as it was.
    if (savedGlIntegration) {
        qputenv(kGlIntegration, *savedGlIntegration);
    } else {
        qunsetenv(kGlIntegration);
    }
    registerPictures();
    loadChineseQtTexts();
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    QApplication::setQuitOnLastWindowClosed(false);
}

}  // namespace sscplan
