#include "ui/account/wechat_auth_page.h"

#include "services/desktop/url_opener.h"

#include <QUrl>

namespace wechat_auth {

namespace {

const char kNarrowStyle[] =
    ".impowerBox .qrcode{width:240px;margin-top:14px}.impowerBox .title{font-size:15px;padding-top:14px}"
    ".impowerBox .info{width:100%}.impowerBox .status_browser p{margin:3px 0}"
    ".impowerBox .status{text-align:center;padding:8px 6px}.impowerBox .status_txt h4{font-size:14px;margin:0}"
    ".impowerBox .status_txt p{font-size:12px;margin:0}.impowerBox .status_txt{text-align:left}"
    ".impowerBox .status_icon{width:32px;height:32px;background-size:32px 32px}.js_quick_login{padding-top:70px}";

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
                          "<iframe src=\"") +
           iframeUrl +
           QStringLiteral("\" scrolling=\"no\"></iframe>\n"
                          "</body>\n"
                          "</html>\n");
}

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
    return address + (address.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
           QStringLiteral("login_type=jssdk&self_redirect=true&href=") + encoded;
}

ViewSize viewSizeFor(int windowWidth)
{
    if (windowWidth >= 480)
        return {QSize(220, 300), false};
    return {QSize(std::min(windowWidth - 72, 320), 400), true};
}

Navigation classify(const QString &url)
{
    if (isProviderAppLink(url))
        return Navigation::handToSystem;
    if (url.contains(QLatin1String("/quorvel/auth/oauth/callback/")))
        return Navigation::completing;
    return Navigation::allow;
}

}  // namespace wechat_auth
