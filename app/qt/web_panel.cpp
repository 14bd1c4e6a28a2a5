#include "app/qt/web_panel.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "desktop/navigation_rule.h"

namespace sscplan {
namespace {

constexpr int kPanelCacheBytes = 4 * 1024 * 1024;

// Percent-encoded, as the page gave it: a decoded address (spaces, Chinese text) is no
// longer a valid one.
std::string encoded(const QUrl& url) { return url.toEncoded().toStdString(); }

NavigationOrigin originOf(QWebEnginePage::NavigationType type, bool isMainFrame) {
    // A typed navigation is the program's own load.
    if (type == QWebEnginePage::NavigationTypeTyped) return NavigationOrigin::kProgram;
    if (!isMainFrame && type != QWebEnginePage::NavigationTypeLinkClicked &&
        type != QWebEnginePage::NavigationTypeFormSubmitted) {
        return NavigationOrigin::kPageFrame;
    }
    return NavigationOrigin::kFollowed;
}

class WebPanelPage final : public QWebEnginePage {
  public:
    WebPanelPage(NavigationRule& rule, QObject* parent) : QWebEnginePage(parent), rule_(rule) {
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) {
                    if (rule_.decide(encoded(request.requestedUrl()),
                                     NavigationOrigin::kNewWindow) == NavigationDecision::kGo) {
                        request.openIn(this);
                    }
                });
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return rule_.decide(encoded(url), originOf(type, isMainFrame)) == NavigationDecision::kGo;
    }

  private:
    NavigationRule& rule_;
};

}  // namespace

QWidget* createWebPanel(QWidget* parent, NavigationRule& rule) {
    // The default profile is off the record: the panel keeps no cookies or cache on disk.
    // Its cache in memory is bounded: the panel shows one small page.
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setHttpCacheMaximumSize(kPanelCacheBytes);
    profile->setSpellCheckEnabled(false);
    auto* view = new QWebEngineView(parent);
    view->setPage(new WebPanelPage(rule, view));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    return view;
}

void setWebPanelAddress(QWidget* panel, const std::string& url) {
    static_cast<QWebEngineView*>(panel)->setUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace sscplan
