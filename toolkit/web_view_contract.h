#pragma once
// The contract between the App library and its web module (libWebView.so), the one part of the
// program built on Qt WebEngine. The App library does not link the module: it loads it the first
// time a web page is needed, resolves kWebViewSymbol and calls it for each page.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace toolkit {

struct WebViewRequest {
    int abiVersion;   // kWebViewAbiVersion of the caller
    QWidget *parent;  // the view is its child and goes with it
    QByteArray html;  // the page, loaded as UTF-8 HTML
    // Whether the page may go to `url`; asked before every navigation.
    std::function<bool(const QUrl &url)> acceptNavigation;
    // The page loaded.
    std::function<void()> loaded;
    // The page failed to load: the HTTP status of an error answer (0 for other failures) and the
    // web engine's description of the failure.
    std::function<void(int httpStatus, const QString &error)> failed;
};

inline constexpr int kWebViewAbiVersion = 1;
inline constexpr const char *kWebViewSymbol = "quorvel_web_view_create";

// Makes the view (off the record: it keeps nothing on disk), starts loading the page and returns
// the view; nullptr when the request's ABI version is not the module's.
using WebViewFactory = QWidget *(*)(const WebViewRequest *request);

}  // namespace toolkit
