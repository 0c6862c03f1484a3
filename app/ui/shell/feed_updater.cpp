/*
 * Fetches the appcast feed, compares it with the running version and build, and tells the user the
 * outcome in a dialog or a toast. The feed address is state of the one process-wide updater, so
 * setFeedUrl has to run before checkForUpdates; a check without an address ends like a failed
 * download. When a newer release is found, the dialog is pushed on the root navigator, and its
 * buttons pop it again, one of them after starting the browser.
 */
#include "ui/shell/feed_updater.h"

#include "services/backend/public_fetch.h"
#include "services/config/app_version.h"
#include "services/desktop/url_opener.h"
#include "toolkit/navigator_key.h"
#include "toolkit/process_reset.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr qint64 kMaxFeedBytes = 1024 * 1024;

}  // namespace

FeedUpdater &FeedUpdater::instance()
{
    static FeedUpdater updater;
    return updater;
}

void FeedUpdater::resetForTesting()
{
    feedUrl_.clear();
}

namespace {
// The registration is a side effect of initialising this constant; its value is not read, hence
// maybe_unused.
[[maybe_unused]] const bool feedResets =
    toolkit::onProcessReset("update feed address", [] { FeedUpdater::instance().resetForTesting(); });
}  // namespace

QCoro::Task<> FeedUpdater::setFeedUrl(QString url)
{
    feedUrl_ = std::move(url);
    co_return;
}

QCoro::Task<> FeedUpdater::setScheduledCheckInterval(int)
{
    // Checks run only when the application asks: nothing is scheduled here.
    co_return;
}

// Background mode silences the failure and up-to-date toasts, but a newer release still opens the
// dialog. Errors are rethrown in both modes, so the caller has to handle them even after the user
// has seen the toast.
QCoro::Task<> FeedUpdater::checkForUpdates(bool inBackground)
{
    std::optional<AppcastItem> release;
    try {
        // Thrown inside the try so that a missing address takes the same toast-and-rethrow path as
        // a failed fetch or parse.
        if (feedUrl_.isEmpty())
            throw std::runtime_error("没有设置更新地址");
        const QByteArray feed = co_await fetchPublicUrl(feedUrl_, kMaxFeedBytes);
        release = newerRelease(parseAppcast(feed), QString::fromLatin1(app_version::kVersion), app_version::kBuild);
    } catch (const std::exception &error) {
        if (!inBackground)
            showAppToast(QStringLiteral("检查更新失败：") + QString::fromUtf8(error.what()), AppToastKind::error);
        throw;
    }
    if (!release) {
        if (!inBackground)
            showAppToast(QStringLiteral("当前已是最新版本（v%1）").arg(QString::fromLatin1(app_version::kVersion)),
                         AppToastKind::success);
        co_return;
    }
    // Without a root navigator the release found is dropped silently and the check ends normally.
    if (toolkit::RootNavigator *navigator = toolkit::rootNavigatorKey.currentState())
        co_await navigator->push(new UpdateAvailableDialog(*release));
}

UpdateAvailableDialog::UpdateAvailableDialog(const AppcastItem &release, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("updateAvailableDialog"));
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    // A feed entry without a version is named by its build: build 42 gives "发现新版本 （build 42）".
    auto *title = new QLabel(QStringLiteral("发现新版本 %1")
                                 .arg(release.version.isEmpty() ? QStringLiteral("（build %1）").arg(release.build)
                                                                : release.version),
                             this);
    title->setObjectName(QStringLiteral("updateTitle"));
    title->setTextFormat(Qt::PlainText);  // the version is the feed's
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    auto *detail =
        new QLabel(QStringLiteral("当前版本 v%1。").arg(QString::fromLatin1(app_version::kVersion))
                       + (release.downloadPage.isEmpty() ? QString()
                                                         : QStringLiteral("点「前往下载」在浏览器里打开下载页面。")),
                   this);
    detail->setWordWrap(true);
    theme::setLook(detail, "muted");
    layout->addWidget(detail);
    // The feed's title gets its own line unless it would merely repeat the version shown above.
    if (!release.title.isEmpty() && release.title != release.version) {
        auto *name = new QLabel(release.title, this);
        name->setTextFormat(Qt::PlainText);  // from the feed
        name->setWordWrap(true);
        layout->addWidget(name);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *later = new QPushButton(QStringLiteral("以后再说"), this);
    later->setObjectName(QStringLiteral("updateLater"));
    later->setFlat(true);
    later->setCursor(Qt::PointingHandCursor);
    theme::setLook(later, "quiet");
    connect(later, &QPushButton::clicked, this, [this] {
        if (auto *navigator = toolkit::RootNavigator::of(this))
            navigator->popRoute(this);
    });
    buttons->addWidget(later);
    if (!release.downloadPage.isEmpty()) {
        auto *download = new QPushButton(QStringLiteral("前往下载"), this);
        download->setObjectName(QStringLiteral("updateDownload"));
        download->setCursor(Qt::PointingHandCursor);
        theme::setLook(download, "primary");
        // A copy, because release is a reference that need not outlive the constructor, while the
        // click comes later.
        const QString page = release.downloadPage;
        connect(download, &QPushButton::clicked, this, [this, page] {
            // The address is passed as a parameter, which the coroutine frame keeps; a capture
            // would die with this temporary lambda while the task is still waiting.
            toolkit::startDetached([](QString url) -> QCoro::Task<> { co_await openExternalUrl(url); }(page),
                                   "open download page");
            if (auto *navigator = toolkit::RootNavigator::of(this))
                navigator->popRoute(this);
        });
        buttons->addWidget(download);
    }
    layout->addLayout(buttons);
}
