#pragma once
// The pure rules of the embedded WeChat sign-in page: the page that wraps WeChat's authorisation
// page in an iframe, the iframe's address with our compact style, the view's size by window
// width, and what to do with each navigation the page starts.

#include <QSize>
#include <QString>

namespace wechat_auth {

// The whole HTML document: a UTF-8 head with the filling style and one iframe of `iframeUrl`
// (escaped for the attribute: the address comes from a backend answer).
QString wrapperHtml(const QString &iframeUrl);

// The authorisation address without "#wechat_redirect", asking for the embedded form of the page
// with our style sheet (narrow or wide) as a data address.
QString iframeUrl(const QString &authUrl, bool narrow);

struct ViewSize {
    QSize size;
    bool narrow = false;
};
// 220 x 300 in a window at least 480 wide; otherwise min(width - 72, 320) x 400, narrow.
ViewSize viewSizeFor(int windowWidth);

enum class Navigation {
    handToSystem,  // WeChat's own app link: open it outside, stay on the page
    completing,    // the backend's callback: the sign-in is being completed
    allow,         // the wrapper page itself, the authorisation page's site, WeChat's sign-in pages
    refuse,        // anywhere else
};
// What to do with a navigation of the page that signs in at `authUrl` inside `wrapperPage` (the
// HTML of wrapperHtml). The callback counts only on the site of the address's redirect_uri (else
// of the address itself); a "data:" address only when it holds the wrapper page.
Navigation classify(const QString &url, const QString &authUrl, const QString &wrapperPage);

}  // namespace wechat_auth
