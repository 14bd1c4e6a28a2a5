#include "app/web_panel.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "platform/ports.h"

namespace sscplan {
namespace {

constexpr int kPanelCacheBytes = 4 * 1024 * 1024;

class WebPanelPage final : public QWebEnginePage {
  public:
    WebPanelPage(std::function<bool()> startupDone, UrlOpener& urls, QObject* parent)
        : QWebEnginePage(parent), startupDone_(std::move(startupDone)), urls_(urls) {
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) {
                    if (startupDone_()) {
                        openOutside(request.requestedUrl());
                    } else {
                        request.openIn(this);
                    }
                });
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // A typed navigation is the program's own load; its decision may come late.
        if (type == NavigationTypeTyped || !startupDone_()) return true;
        // Frames that a page loads by itself stay inside it; what the user follows leaves.
        if (!isMainFrame && type != NavigationTypeLinkClicked &&
            type != NavigationTypeFormSubmitted) {
            return true;
        }
        openOutside(url);
        return false;
    }

  private:
    // Percent-encoded, as the page gave it: a decoded address (spaces, Chinese text) is
    // no longer a valid one.
    void openOutside(const QUrl& url) { urls_.open(url.toEncoded().toStdString()); }

    std::function<bool()> startupDone_;
    UrlOpener& urls_;
};

}  // namespace

QWidget* createWebPanel(QWidget* parent, std::function<bool()> startupDone, UrlOpener& urls) {
    // The default profile is off the record: the panel keeps no cookies or cache on disk.
    // Its cache in memory is bounded: the panel shows one small page.
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setHttpCacheMaximumSize(kPanelCacheBytes);
    profile->setSpellCheckEnabled(false);
    auto* view = new QWebEngineView(parent);
    view->setPage(new WebPanelPage(std::move(startupDone), urls, view));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    return view;
}

void setWebPanelAddress(QWidget* panel, const std::string& url) {
    static_cast<QWebEngineView*>(panel)->setUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace sscplan
