/*
 * Works out addresses, markup, sizes and navigation decisions for the embedded sign-in page,
 * without keeping any state. The narrow flag of viewSizeFor() picks the style that iframeUrl()
 * adds to the authorisation address; wrapperHtml() then frames that address. classify() later
 * needs the same authorisation address and the exact wrapper text to judge where the page wants to
 * go.
 */
#include "ui/account/wechat_auth_page.h"

#include "services/desktop/url_opener.h"

#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace wechat_auth {

namespace {

// For the 400 high view, with a 240 wide code.
const char kNarrowStyle[] =
    ".impowerBox .qrcode{width:240px;margin-top:14px}.impowerBox .title{font-size:15px;padding-top:14px}"
    ".impowerBox .info{width:100%}.impowerBox .status_browser p{margin:3px 0}"
    ".impowerBox .status{text-align:center;padding:8px 6px}.impowerBox .status_txt h4{font-size:14px;margin:0}"
    ".impowerBox .status_txt p{font-size:12px;margin:0}.impowerBox .status_txt{text-align:left}"
    ".impowerBox .status_icon{width:32px;height:32px;background-size:32px 32px}.js_quick_login{padding-top:70px}";

// For the 220 by 300 view: a 180 wide code and tighter spacing, so the page fits without scrolling
// bars.
const char kWideStyle[] =
    ".impowerBox .qrcode{width:180px;margin-top:10px}.impowerBox .title{font-size:14px;padding-top:12px}"
    ".impowerBox .info{width:100%}.impowerBox .status_browser p{margin:2px 0}"
    ".impowerBox .status{text-align:center;padding:6px 4px}.impowerBox .status_txt h4{font-size:13px;margin:0}"
    ".impowerBox .status_txt p{font-size:11px;margin:0}.impowerBox .status_txt{text-align:left}"
    ".impowerBox .status_icon{width:28px;height:28px;background-size:28px 28px}.js_quick_login{padding-top:55px}";

}  // namespace

QString wrapperHtml(const QString &iframeUrl)
{
    return QStringLiteral("<!DOCTYPE html>\n"
                          "<html>\n"
                          "<head>\n"
                          "<meta charset=\"utf-8\">\n"
                          "<style>\n"
                          "html,body{height:100%;margin:0;padding:0;overflow:hidden;background:#fff}\n"
                          "iframe{display:block;border:0;width:100%;height:100%}\n"
                          "</style>\n"
                          "</head>\n"
                          "<body>\n"
                          "<iframe src=\"")
           + iframeUrl.toHtmlEscaped()
           + QStringLiteral("\" scrolling=\"no\"></iframe>\n"
                            "</body>\n"
                            "</html>\n");
}

// Turns "x?a=1#wechat_redirect" into "x?a=1&login_type=jssdk&self_redirect=true&href=…". The
// fragment has to go first, as parameters added after a "#" would not be part of the query.
QString iframeUrl(const QString &authUrl, bool narrow)
{
    QString address = authUrl;
    const QString fragment = QStringLiteral("#wechat_redirect");
    if (const qsizetype at = address.indexOf(fragment); at >= 0)
        address.remove(at, fragment.size());
    const QByteArray style = QByteArray(narrow ? kNarrowStyle : kWideStyle);
    const QString styleUrl = QStringLiteral("data:text/css;base64,") + QString::fromLatin1(style.toBase64());
    // encodeURIComponent: everything but letters, digits and - _ . ! ~ * ' ( ) is escaped.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(styleUrl, "!~*'()"));
    return address + (address.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"))
           + QStringLiteral("login_type=jssdk&self_redirect=true&href=") + encoded;
}

ViewSize viewSizeFor(int windowWidth)
{
    if (windowWidth >= 480)
        return {QSize(220, 300), false};
    // A window 360 wide gives 288 by 400; one 400 wide would give 328 and is held at 320.
    return {QSize(std::min(windowWidth - 72, 320), 400), true};
}

namespace {

bool isWebPage(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

// Scheme, host and port must all agree, and a subdomain is another site. port(-1) yields -1 when
// no port is written, so a port written out differs from one left out.
bool sameSite(const QUrl &a, const QUrl &b)
{
    return isWebPage(a) && isWebPage(b) && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

// The content of a "data:" address, or none when it is no such address.
std::optional<QByteArray> dataContent(const QString &url)
{
    if (!url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    // 5 skips "data:". In "data:text/html;base64,SGk=" the comma is at 21, the header is
    // "text/html;base64" and the content "Hi".
    const QString header = url.mid(5, comma - 5);
    // Percent escapes are undone first, since they may cover characters of the base64 text.
    const QByteArray payload = QByteArray::fromPercentEncoding(url.mid(comma + 1).toUtf8());
    if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return QByteArray::fromBase64(payload);
    return payload;
}

bool isWechatSignInPage(const QUrl &url)
{
    const QString host = url.host().toLower();
    // The leading dot makes the suffix match whole labels only: "open.weixin.qq.com" passes and
    // "notweixin.qq.com" does not.
    return isWebPage(url) && url.scheme().toLower() == QLatin1String("https")
           && (host == QLatin1String("weixin.qq.com") || host.endsWith(QLatin1String(".weixin.qq.com")));
}

}  // namespace

// The first rule that fits decides, so their order matters; what fits none is refused.
Navigation classify(const QString &url, const QString &authUrl, const QString &wrapperPage)
{
    // Tested before the web rules, which would refuse a link that is not a web page.
    if (isProviderAppLink(url))
        return Navigation::handToSystem;
    const QUrl target(url);
    const QUrl auth(authUrl);
    // The wrapper page itself, loaded as content; no other page of our own making: a framed page
    // could send its frame to one with a script of its choosing.
    if (const std::optional<QByteArray> content = dataContent(url))
        return content == wrapperPage.toUtf8() ? Navigation::allow : Navigation::refuse;
    if (url == QLatin1String("about:blank"))
        return Navigation::allow;
    // The parameter is itself an escaped address and must be fully decoded before it can be read
    // as one.
    const QString redirect = QUrlQuery(auth).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QUrl callbackSite = redirect.isEmpty() ? auth : QUrl(redirect);
    // Tested before the general site rule, which would merely allow a callback on the
    // authorisation site, and the completion would go unnoticed.
    if (target.path().contains(QLatin1String("/quorvel/auth/oauth/callback/")))
        return sameSite(target, callbackSite) ? Navigation::completing : Navigation::refuse;
    if (sameSite(target, auth) || isWechatSignInPage(target))
        return Navigation::allow;
    return Navigation::refuse;
}

}  // namespace wechat_auth
