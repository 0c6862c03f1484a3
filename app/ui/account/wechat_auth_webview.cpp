#include "ui/account/wechat_auth_webview.h"

#include "services/desktop/url_opener.h"
#include "toolkit/tasks.h"
#include "ui/account/account_icons.h"
#include "ui/account/account_widgets.h"
#include "ui/kit/spinner.h"
#include "ui/account/wechat_auth_page.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace {

constexpr int kLoadLimitMs = 15000;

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

}  // namespace

// Asks the view before every navigation.
class WechatAuthWebView::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile *profile, WechatAuthWebView *owner) : QWebEnginePage(profile, owner), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return owner_ ? owner_->onNavigation(url.toString()) : false;
    }

private:
    QPointer<WechatAuthWebView> owner_;
};

WechatAuthWebView::WechatAuthWebView(const QString &authUrl, QWidget *parent) : QWidget(parent), authUrl_(authUrl)
{
    setObjectName(QStringLiteral("wechatAuthView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#wechatAuthView { background: white; border-radius: 12px; }"));
    loadTimer_.setSingleShot(true);
    loadTimer_.setInterval(kLoadLimitMs);
    connect(&loadTimer_, &QTimer::timeout, this, &WechatAuthWebView::onLoadTimeout);

    cover_ = new QWidget(this);
    cover_->setObjectName(QStringLiteral("wechatCover"));
    cover_->setAttribute(Qt::WA_StyledBackground);
    cover_->setStyleSheet(QStringLiteral("#wechatCover { background: white; border-radius: 12px; }"));
    auto *column = new QVBoxLayout(cover_);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    spinner_ = new Spinner(24, cover_);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    coverText_ = account_ui::label(QString(), 13, QColor(0x6b, 0x70, 0x6b));
    coverText_->setObjectName(QStringLiteral("wechatCoverText"));
    coverText_->setAlignment(Qt::AlignCenter);
    coverText_->setWordWrap(true);
    column->addWidget(coverText_);
    openButton_ = new account_ui::ActionButton(QStringLiteral("在浏览器中打开"), account_ui::ActionButton::Look::filled, cover_);
    openButton_->setObjectName(QStringLiteral("wechatOpenInBrowser"));
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        account_icons::openInNew(painter, QRectF(4, 4, 24, 24), Qt::white);
    }
    openButton_->setIcon(QIcon(icon));
    openButton_->setIconSize(QSize(16, 16));
    connect(openButton_, &QPushButton::clicked, this,
            [this] { toolkit::startDetached([](QString url) -> QCoro::Task<> { co_await openExternalUrl(url); }(authUrl_), "open sign-in page"); });
    column->addWidget(openButton_, 0, Qt::AlignHCenter);

    loadTimer_.start();
    refreshCover();
}

WechatAuthWebView::~WechatAuthWebView() = default;

bool WechatAuthWebView::narrow() const
{
    return wechat_auth::viewSizeFor(window() ? window()->width() : 1000).narrow;
}

QSize WechatAuthWebView::sizeHint() const
{
    return wechat_auth::viewSizeFor(window() ? window()->width() : 1000).size;
}

void WechatAuthWebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFixedSize(sizeHint());
    // The web view is made once the view is on screen, so that its size rule sees the window.
    if (!view_)
        QTimer::singleShot(0, this, &WechatAuthWebView::startView);
}

void WechatAuthWebView::startView()
{
    if (view_)
        return;
    allowEngineStart();
    // Made before the profile, so that the page (a child of the view) goes before the profile.
    view_ = new QWebEngineView(this);
    // No storage name: an off-the-record profile that keeps nothing on disk.
    auto *profile = new QWebEngineProfile(this);
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    view_->setObjectName(QStringLiteral("wechatWebView"));
    auto *page = new Page(profile, this);
    page->setParent(view_);
    view_->setPage(page);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
            onLoaded();
        } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
                onFailed(QStringLiteral("授权页加载失败：HTTP ") + QString::number(info.errorCode()));
            else
                onFailed(QStringLiteral("授权页加载失败：") + info.errorString());
        }
    });
    view_->setGeometry(rect());
    view_->show();
    cover_->raise();
    const QString html = wechat_auth::wrapperHtml(wechat_auth::iframeUrl(authUrl_, narrow()));
    view_->setContent(html.toUtf8(), QStringLiteral("text/html;charset=UTF-8"));
}

void WechatAuthWebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (view_)
        view_->setGeometry(rect());
    cover_->setGeometry(rect());
    // Rounded corners of 12 on a white ground.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void WechatAuthWebView::onLoaded()
{
    loadTimer_.stop();
    if (loaded_)
        return;
    loaded_ = true;
    error_.clear();
    refreshCover();
}

void WechatAuthWebView::onFailed(const QString &text)
{
    loadTimer_.stop();
    if (loaded_)
        return;
    error_ = text;
    refreshCover();
}

void WechatAuthWebView::onLoadTimeout()
{
    if (loaded_)
        return;
    error_ = QStringLiteral("授权页加载超时");
    refreshCover();
}

bool WechatAuthWebView::onNavigation(const QString &url)
{
    switch (wechat_auth::classify(url, authUrl_)) {
    case wechat_auth::Navigation::handToSystem:
        toolkit::startDetached([](QString link) -> QCoro::Task<> { co_await openProviderAppLink(link); }(url),
                               "WeChat app link");
        return false;
    case wechat_auth::Navigation::completing:
        if (!completing_) {
            completing_ = true;
            refreshCover();
        }
        return true;
    case wechat_auth::Navigation::allow:
        break;
    case wechat_auth::Navigation::refuse:
        return false;
    }
    return true;
}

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
