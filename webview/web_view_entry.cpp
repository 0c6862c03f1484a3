// The web module's entry: an off-the-record web view whose page asks the caller before every
// navigation and reports how its loading ended.

#include "toolkit/web_view_contract.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

#include <type_traits>

namespace {

// The web engine's own sandbox refuses to start for root; there it runs without it.
void allowEngineStart()
{
    static const bool done = [] {
        if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return true;
    }();
    (void)done;
}

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile *profile, std::function<bool(const QUrl &)> accept, QObject *parent)
        : QWebEnginePage(profile, parent), accept_(std::move(accept))
    {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override { return accept_ && accept_(url); }

private:
    std::function<bool(const QUrl &)> accept_;
};

}  // namespace

extern "C" Q_DECL_EXPORT QWidget *quorvel_web_view_create(const toolkit::WebViewRequest *request)
{
    static_assert(std::is_same_v<decltype(&quorvel_web_view_create), toolkit::WebViewFactory>);
    if (!request || request->abiVersion != toolkit::kWebViewAbiVersion)
        return nullptr;
    allowEngineStart();
    auto *view = new QWebEngineView(request->parent);
    // No storage name: an off-the-record profile that keeps nothing on disk. A child of the
    // caller's widget made after the view, so that the view and its page go before the profile.
    auto *profile = new QWebEngineProfile(request->parent);
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    auto *page = new Page(profile, request->acceptNavigation, view);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    QObject::connect(page, &QWebEnginePage::loadingChanged, view,
                     [loaded = request->loaded, failed = request->failed](const QWebEngineLoadingInfo &info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
                             if (loaded)
                                 loaded();
                         } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && failed) {
                             const bool http = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
                             failed(http ? info.errorCode() : 0, info.errorString());
                         }
                     });
    view->setContent(request->html, QStringLiteral("text/html;charset=UTF-8"));
    return view;
}
