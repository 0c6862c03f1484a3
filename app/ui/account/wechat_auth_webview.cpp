/*
 * Shows the WeChat authorisation page in a web view under a cover that carries the spinner, the
 * error or the completing text. The first show event queues startView(), which checks the frame's
 * address and then has showPage() create the view. The view's callbacks and the load timer set
 * loaded_, error_ and completing_, and refreshCover() derives the cover from these three. The web
 * view can be missing at any time, whereas the cover exists from the constructor on.
 */
#include "ui/account/wechat_auth_webview.h"
#include "ui/kit/theme.h"

#include "services/backend/public_fetch.h"
#include "services/desktop/url_opener.h"
#include "toolkit/tasks.h"
#include "ui/account/wechat_auth_page.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/spinner.h"
#include "ui/kit/web_module.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int kLoadLimitMs = 15000;

}  // namespace

WechatAuthWebView::WechatAuthWebView(const QString &authUrl, QWidget *parent) : QWidget(parent), authUrl_(authUrl)
{
    setObjectName(QStringLiteral("wechatAuthView"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    loadTimer_.setSingleShot(true);
    loadTimer_.setInterval(kLoadLimitMs);
    connect(&loadTimer_, &QTimer::timeout, this, &WechatAuthWebView::onLoadTimeout);

    cover_ = new QWidget(this);
    cover_->setObjectName(QStringLiteral("wechatCover"));
    cover_->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(cover_);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    spinner_ = new Spinner(24, cover_);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    coverText_ = kit::label(QString(), 13, theme::Role::mutedText);
    coverText_->setObjectName(QStringLiteral("wechatCoverText"));
    coverText_->setAlignment(Qt::AlignCenter);
    coverText_->setWordWrap(true);
    column->addWidget(coverText_);
    openButton_ = new kit::ActionButton(QStringLiteral("在浏览器中打开"), kit::ActionButton::Look::filled, cover_);
    openButton_->setObjectName(QStringLiteral("wechatOpenInBrowser"));
    openButton_->setIcon(makeIcon(Icon::openInNew, theme::Role::onAccent, 32, 4));
    openButton_->setIconSize(QSize(16, 16));
    connect(openButton_, &QPushButton::clicked, this, [this] {
        toolkit::startDetached([](QString url) -> QCoro::Task<> { co_await openExternalUrl(url); }(authUrl_),
                               "open sign-in page");
    });
    column->addWidget(openButton_, 0, Qt::AlignHCenter);

    // The limit runs from construction, so it covers the check of the address as well as the
    // loading of the page.
    loadTimer_.start();
    refreshCover();
}

WechatAuthWebView::~WechatAuthWebView()
{
    // Before this object's members go: the page may still report while it is taken down.
    delete view_;
}

bool WechatAuthWebView::narrow() const
{
    // Without a window the width counts as 1000, which selects the wide form.
    return wechat_auth::viewSizeFor(window() ? window()->width() : 1000).narrow;
}

QSize WechatAuthWebView::sizeHint() const
{
    return wechat_auth::viewSizeFor(window() ? window()->width() : 1000).size;
}

void WechatAuthWebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The size depends on the window's width, so it is fixed on show and not in the constructor.
    setFixedSize(sizeHint());
    // The web view is made once the view is on screen, so that its size rule sees the window.
    if (!view_)
        QTimer::singleShot(0, this, &WechatAuthWebView::startView);
}

void WechatAuthWebView::startView()
{
    // Several show events can queue this call more than once. checking_ keeps a second check from
    // starting beside the first, and a set error_ means that showing the view again does not
    // retry.
    if (view_ || checking_ || !error_.isEmpty())
        return;
    checking_ = true;
    toolkit::startDetached(checkPageThenShow(this), "微信登录页");
}

QCoro::Task<> WechatAuthWebView::checkPageThenShow(QPointer<WechatAuthWebView> self)
{
    // The web view reports the HTTP status of the wrapper page alone, never of the frame inside
    // it: a frame that answers an error would show the backend's raw answer. So the frame's
    // address is asked first, and the page's error rule applies to it.
    const QString address = wechat_auth::iframeUrl(self->authUrl_, self->narrow());
    // The address above is built before the first wait, while self is still known to exist; after
    // the wait self has to be checked again.
    std::optional<QString> failure;
    try {
        const int status = co_await publicUrlStatus(address);
        // Only 400 and above count as failures, so a redirect status such as 302 lets the page
        // load.
        if (status >= 400)
            failure = QStringLiteral("授权页加载失败：HTTP ") + QString::number(status);
    } catch (const std::exception &error) {
        failure = QStringLiteral("授权页加载失败：") + QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    self->checking_ = false;
    if (failure)
        self->onFailed(*failure);
    else
        self->showPage(address);
}

void WechatAuthWebView::showPage(const QString &frameAddress)
{
    if (view_)
        return;  // a page that comes after the load limit still shows
    const web_module::Module &module = web_module::shared();
    // The web component may be unavailable; its own description of the problem then goes on the
    // cover, beside the button for the browser.
    if (!module.create) {
        onFailed(QStringLiteral("微信登录页无法显示：") + module.problem);
        return;
    }
    const QPointer<WechatAuthWebView> self(this);
    // Kept as a member because onNavigation() compares data addresses with it, and set before the
    // view is created so that the first navigation already finds it.
    page_ = wechat_auth::wrapperHtml(frameAddress);
    // The callbacks hold a guarded pointer, so a report that comes after this widget is gone does
    // nothing, and a navigation is then refused.
    const toolkit::WebViewRequest request{
        toolkit::kWebViewAbiVersion,
        this,
        page_.toUtf8(),
        [self](const QUrl &url) { return self && self->onNavigation(url.toString()); },
        [self] {
            if (self)
                self->onLoaded();
        },
        [self](int httpStatus, const QString &error) {
            if (!self)
                return;
            // A status of 0 means there was no HTTP answer to name, so the error text is used.
            const QString cause = httpStatus ? QStringLiteral("HTTP ") + QString::number(httpStatus) : error;
            self->onFailed(QStringLiteral("授权页加载失败：") + cause);
        },
    };
    view_ = module.create(&request);
    if (!view_) {
        onFailed(QStringLiteral("微信登录页无法显示：网页组件版本不符"));
        return;
    }
    view_->setObjectName(QStringLiteral("wechatWebView"));
    view_->setGeometry(rect());
    view_->show();
    // A new child lies above its siblings, so the web view would hide the cover while still
    // loading.
    cover_->raise();
}

void WechatAuthWebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The web view and the cover are in no layout and have to follow the size by hand.
    if (view_)
        view_->setGeometry(rect());
    cover_->setGeometry(rect());
    // Rounded corners of 12 on a white ground.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    // The mask clips the child widgets too, so the web view also gets the round corners.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void WechatAuthWebView::onLoaded()
{
    loadTimer_.stop();
    // Later loads inside the page change nothing; only the first one lifts the cover.
    if (loaded_)
        return;
    loaded_ = true;
    // The load limit may have set an error before a slow page arrived; it is cleared so the page
    // counts as loaded.
    error_.clear();
    refreshCover();
}

void WechatAuthWebView::onFailed(const QString &text)
{
    loadTimer_.stop();
    // Once a page has been shown, a later failure does not cover it again.
    if (loaded_)
        return;
    error_ = text;
    refreshCover();
}

void WechatAuthWebView::onLoadTimeout()
{
    if (loaded_)
        return;
    // Only the cover changes. A check or load under way goes on, and its success still replaces
    // this message.
    error_ = QStringLiteral("授权页加载超时");
    refreshCover();
}

// Answers whether the web view may follow the address. App links are opened outside and refused
// inside, so the page stays where it is.
bool WechatAuthWebView::onNavigation(const QString &url)
{
    switch (wechat_auth::classify(url, authUrl_, page_)) {
    case wechat_auth::Navigation::handToSystem:
        toolkit::startDetached([](QString link) -> QCoro::Task<> { co_await openProviderAppLink(link); }(url),
                               "WeChat app link");
        return false;
    case wechat_auth::Navigation::completing:
        // The callback may navigate more than once; the cover is changed the first time only.
        // Nothing here resets the flag, so the cover then stays up.
        if (!completing_) {
            completing_ = true;
            refreshCover();
        }
        // The navigation must go through, since this request is what brings the sign-in to the
        // backend.
        return true;
    case wechat_auth::Navigation::allow:
        break;
    case wechat_auth::Navigation::refuse:
        return false;
    }
    return true;
}

// Completing outranks the rest: it covers a loaded page again and hides an earlier error.
// Otherwise a loaded page is uncovered, an error shows its text with the browser button, and no
// error shows the spinner.
void WechatAuthWebView::refreshCover()
{
    const bool covered = !loaded_ || completing_;
    cover_->setVisible(covered);
    if (!covered)
        return;
    cover_->raise();
    const bool waiting = completing_ || error_.isEmpty();
    spinner_->setVisible(waiting);
    openButton_->setVisible(!waiting);
    coverText_->setText(completing_ ? QStringLiteral("正在完成登录…") : waiting ? QStringLiteral("正在加载…") : error_);
}
