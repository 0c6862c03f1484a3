// The game screen's part of the backend notices: the start-up refresh, putting a notice on the
// status banner once the banner is free (for at most two minutes after start), taking it down at
// the next move, and the banner's tap and close.

#include "ui/game/game_page.h"

#include "services/notices/notice_service.h"
#include "toolkit/tasks.h"
#include "ui/shell/notice_center_dialog.h"
#include "ui/shell/status_banner.h"

#include <QDeadlineTimer>

using namespace std::chrono_literals;

// Leads a notice from the service to the banner and away again. startNotices refreshes the
// service, pushNoticeBannerWhenFree waits for a free banner, and showBannerThenWatchFirstMove
// shows the notice and watches for a move. The last two share one connection, bannerWaiter_, which
// has to be cleared before a new one is stored. The notice itself stays in NoticeService, where
// tap and close look it up when they happen.
void GamePage::wireNotices()
{
    NoticeService &notices = NoticeService::instance();
    connect(&notices.banner, &toolkit::ChangeNotifier::changed, this, [this] { refresh(); });
    banner_->onNoticeClose = [this] {
        if (const std::optional<Notice> shown = NoticeService::instance().banner.value())
            toolkit::startDetached(NoticeService::instance().handleBanner(*shown), "notice closed");
    };
    banner_->onNoticeTap = [this] {
        if (const std::optional<Notice> shown = NoticeService::instance().banner.value())
            toolkit::startDetached(NoticeService::instance().handleBanner(*shown), "notice tapped");
        // Outside the check above: a tap opens the centre even if the notice has gone meanwhile.
        toolkit::startDetached(showNoticeCenterDialog(this), "notice centre");
    };
}

void GamePage::startNotices()
{
    auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
        co_await NoticeService::instance().refresh();
        if (self)
            self->whenFramed([self] {
                if (self)
                    self->pushNoticeBannerWhenFree();
            });
        // Not tied to the page: the service's periodic refresh starts even when the page is gone.
        NoticeService::instance().startAutoRefresh();
    };
    toolkit::startDetached(run(this), "notices");
}

// May be called with nothing waiting, as disconnecting an empty connection does nothing.
void GamePage::clearBannerWaiter()
{
    disconnect(bannerWaiter_);
    bannerWaiter_ = {};
}

void GamePage::pushNoticeBannerWhenFree()
{
    if (bannerFreeForNotice(buildModel().banner)) {
        showBannerThenWatchFirstMove();
        return;
    }
    // The two minutes run from this call and are tested only when the controller changes. A banner
    // found free after 1:50 gets its notice; a change at 2:10 ends the wait, even if the banner is
    // free then.
    const QDeadlineTimer deadline(2min);
    clearBannerWaiter();
    bannerWaiter_ = connect(c_, &toolkit::ChangeNotifier::changed, this, [this, deadline] {
        if (deadline.hasExpired()) {
            clearBannerWaiter();  // given up for this run
            return;
        }
        if (!bannerFreeForNotice(buildModel().banner))
            return;
        // Cleared before showing, or each later change would start another showing.
        clearBannerWaiter();
        showBannerThenWatchFirstMove();
    });
}

void GamePage::showBannerThenWatchFirstMove()
{
    auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
        co_await NoticeService::instance().maybeShowOnBanner();
        if (!self || !NoticeService::instance().banner.value())
            co_return;
        // Counted after the wait, so moves played meanwhile do not count. With 12 moves here, an
        // undo to 11 and a replay to 12 keep the notice; the 13th takes it down.
        const size_t moves = self->c_->game()->moves().size();
        self->clearBannerWaiter();
        // The raw page pointer is enough, since the page is also the context object and its
        // destruction ends the connection.
        self->bannerWaiter_ = connect(self->c_, &toolkit::ChangeNotifier::changed, self, [page = self.data(), moves] {
            if (!NoticeService::instance().banner.value()) {
                page->clearBannerWaiter();
                return;
            }
            if (page->c_->game()->moves().size() > moves) {
                page->clearBannerWaiter();
                NoticeService::instance().dismissBanner();
            }
        });
    };
    toolkit::startDetached(run(this), "notice banner");
}
