/*
 * Runs the notice traffic as coroutines: answers are fetched and parsed into the observable lists,
 * the banner takes its notice from the unread list, and read marks go back by POST. The banner
 * store is read lazily, and it is changed and saved under one FIFO lock, so callers get at it
 * through lockStore(). Lists and banner change in memory before the matching POST or save is
 * awaited, so listeners don't wait for the network or the disk.
 */
#include "services/notices/notice_service.h"

#include "services/backend/backend_request.h"
#include "services/config/app_paths.h"
#include "services/config/app_version.h"
#include "services/config/private_file.h"
#include "services/device/device_service.h"
#include "toolkit/process_reset.h"
#include "toolkit/tasks.h"

#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <exception>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto kStoreFile = "notice_banner_shows";
// A silent or endless server ends the request like any other backend call.
const backend::Limits kNoticeLimits{10s, 20s, 20s, 60s};

// The caller passes "&" when the path already has a query and "?" when this is its first
// parameter. Percent-encoding keeps a character such as "&" in the id from splitting the query.
QString deviceQuery(const char *separator)
{
    const std::optional<QString> &id = DeviceService::instance().deviceId();
    // Without a device id the request still goes out, just without the parameter.
    if (!id)
        return {};
    return QString::fromLatin1(separator) + QStringLiteral("deviceId=")
           + QString::fromLatin1(QUrl::toPercentEncoding(*id));
}

}  // namespace

namespace {
NoticeService *made = nullptr;  // by instance(); never destroyed
[[maybe_unused]] const bool noticeResets = toolkit::onProcessResetOnceMade("NoticeService", made);
}  // namespace

NoticeService &NoticeService::instance()
{
    static NoticeService *service = made = new NoticeService();
    return *service;
}

NoticeService::NoticeService() = default;

void NoticeService::resetForTesting()
{
    state_ = {};
}

// None covers both a failed request and an answer that can't be used. An empty list is a real
// answer, and the callers publish it.
QCoro::Task<std::optional<QList<Notice>>> NoticeService::fetch(bool includeRead)
{
    QString path = QStringLiteral("/api/quorvel/c/notices?");
    if (includeRead)
        path += QStringLiteral("includeRead=true&");
    path +=
        QStringLiteral("platform=%1&build=%2").arg(QString::fromLatin1(app_version::kPlatform)).arg(app_version::kBuild);
    path += deviceQuery("&");
    try {
        backend::Request request = backend::Request::get(path, kNoticeLimits);
        request.maxBody = 1024 * 1024;  // a list of short notices
        const backend::Response response = co_await backend::send(std::move(request));
        co_return noticesFromAnswer(response.status, response.body);
    } catch (const std::exception &) {
        co_return std::nullopt;  // notices are a nicety: a failure changes nothing and says nothing
    }
}

QCoro::Task<> NoticeService::refresh()
{
    // Set before the first suspension, so a throttled call arriving while this one waits sees the
    // new time and does nothing.
    state_.lastRefresh = QDateTime::currentDateTime();
    {
        // The guard ends with this block: the store has been read before the fetch starts, but the
        // lock isn't held during the request.
        auto guard = co_await lockStore();
    }
    if (std::optional<QList<Notice>> fetched = co_await fetch(false))
        notices.setValue(std::move(*fetched));
}

QCoro::Task<> NoticeService::refreshThrottled()
{
    if (shouldRefresh(state_.lastRefresh, QDateTime::currentDateTime()))
        co_await refresh();
}

QCoro::Task<> NoticeService::refreshAll()
{
    if (std::optional<QList<Notice>> fetched = co_await fetch(true))
        allNotices.setValue(std::move(*fetched));
}

void NoticeService::startAutoRefresh()
{
    if (state_.autoRefresh)
        return;
    state_.autoRefresh = std::make_unique<QTimer>();
    QTimer *timer = state_.autoRefresh.get();
    timer->setInterval(300s);
    // The tick still passes the 60 s throttle. If the application came to the foreground at 290 s
    // and refreshed then, the tick at 300 s finds 10 s gone and skips.
    connect(timer, &QTimer::timeout, this, [this] { toolkit::startDetached(refreshThrottled(), "notice refresh"); });
    timer->start();
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, timer, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                toolkit::startDetached(refreshThrottled(), "notice refresh");
        });
}

QCoro::Task<toolkit::FifoLock::Guard> NoticeService::lockStore()
{
    toolkit::FifoLock::Guard guard = co_await storeLock_.acquire();
    if (!state_.storeLoaded) {
        // Set before the file is awaited, so a failed read isn't tried again; the store then stays
        // empty and counting starts from there.
        state_.storeLoaded = true;  // read once per process, whatever happens
        try {
            const QString path = co_await AppPaths::file(QString::fromLatin1(kStoreFile));
            if (const auto content = private_file::read(path, private_file::kDocumentFile))
                state_.store = BannerStore::parse(*content);
        } catch (const std::exception &) {}
    }
    co_return guard;
}

// Call it while holding the guard from lockStore(); it takes no lock itself. The whole store is
// written each time, so counts missed by a failed write go out with the next one.
QCoro::Task<> NoticeService::saveStore()
{
    try {
        private_file::write(co_await AppPaths::file(QString::fromLatin1(kStoreFile)), state_.store.content());
    } catch (const std::exception &) {}
}

// The guard lives until the coroutine ends, so choosing, counting and saving happen as one step. A
// notice shown 4 times is still chosen and its count becomes 5, after which it is passed over.
QCoro::Task<> NoticeService::maybeShowOnBanner()
{
    if (banner.value())
        co_return;
    auto guard = co_await lockStore();
    if (banner.value())
        co_return;  // another caller put one up while this one waited for the store
    const std::optional<Notice> chosen = chooseBannerNotice(notices.value(), state_.store);
    if (!chosen)
        co_return;
    banner.setValue(chosen);
    state_.store.addShow(QString::number(chosen->id));
    co_await saveStore();
}

// The notice is taken by value because the coroutine needs it after suspending, when a caller's
// reference might be gone.
QCoro::Task<> NoticeService::handleBanner(Notice notice)
{
    // Compared by id, since another notice may have taken the banner meanwhile; that one stays up,
    // and the given one is still recorded as handled.
    if (banner.value() && banner.value()->id == notice.id)
        banner.setValue(std::nullopt);
    auto guard = co_await lockStore();
    state_.store.addHandled(QString::number(notice.id));
    co_await saveStore();
}

void NoticeService::dismissBanner()
{
    banner.setValue(std::nullopt);
}

QCoro::Task<> NoticeService::postRead(int id)
{
    try {
        backend::Request request;
        request.method = "POST";
        request.path = QStringLiteral("/api/quorvel/c/notices/%1/read").arg(id) + deviceQuery("?");
        request.limits = kNoticeLimits;
        request.maxBody = 64 * 1024;  // an acknowledgement
        co_await backend::send(std::move(request));
    } catch (const std::exception &) {}
}

// The notice leaves the unread list but keeps its place in the full list, flagged as read. The
// lists aren't rolled back when the POST fails, and the banner store isn't touched.
QCoro::Task<> NoticeService::markRead(Notice notice)
{
    QList<Notice> unread;
    for (const Notice &n : notices.value())
        if (n.id != notice.id)
            unread.append(n);
    notices.setValue(unread);
    QList<Notice> all = allNotices.value();
    for (Notice &n : all)
        if (n.id == notice.id)
            n = n.asRead();
    allNotices.setValue(all);
    if (banner.value() && banner.value()->id == notice.id)
        dismissBanner();
    co_await postRead(notice.id);
}

QCoro::Task<> NoticeService::markAllRead()
{
    // A copy, because the list is emptied next and the ids are still needed for the POSTs.
    const QList<Notice> unread = notices.value();
    if (unread.isEmpty())
        co_return;
    notices.setValue({});
    QList<Notice> all = allNotices.value();
    for (Notice &n : all)
        n = n.asRead();
    allNotices.setValue(all);
    if (banner.value())
        dismissBanner();
    // Every POST at once, then wait for them all.
    std::vector<QCoro::Task<>> posts;
    for (const Notice &n : unread)
        posts.push_back(postRead(n.id));
    // A QCoro task starts running when it is called, so the requests are already under way here.
    // postRead() swallows its exceptions, so one failure doesn't keep the rest from being awaited.
    for (QCoro::Task<> &post : posts)
        co_await std::move(post);
}
