/*
 * Shows the cloud records in a list that grows page by page, and runs the requests behind it as
 * coroutines. The first load replaces the records and rebuilds the body; further loads append to
 * the model and leave the rows in place. Requests go through fetchFor, and when it brings nothing
 * the coroutine ends without touching a member, since the dialog may be gone. The one "加载更多"
 * button moves between the dialog and the list's last row, and must be taken back before that row
 * is dropped. A chosen record leaves as the answer of the dialog's route.
 */
#include "ui/cloud/game_history_dialog.h"
#include "ui/kit/dialog_title.h"
#include "ui/kit/theme.h"

#include "services/account/auth_service.h"
#include "services/records/game_record_service.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/cloud/cloud_fetch.h"
#include "ui/cloud/game_history_list.h"
#include "ui/cloud/game_share_dialog.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/buttons.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/labels.h"
#include "ui/kit/row_list_view.h"
#include "ui/kit/spinner.h"

#include <algorithm>

#include <QLabel>
#include <QModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

using cloud_ui::CloudStep;

// The widgets and the model are made before loadFirst starts, because it calls rebuild before its
// first wait and rebuild uses them. onDeleted may be empty; it is tested before the call.
GameHistoryDialog::GameHistoryDialog(std::function<void(qint64)> onDeleted, QWidget *parent)
    : QWidget(parent), onDeleted_(std::move(onDeleted))
{
    setObjectName(QStringLiteral("gameHistoryDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(10);
    DialogTitle head = dialogTitle(Icon::history, QStringLiteral("对局历史"), QStringLiteral("点某局进入复盘"));
    head.close->setObjectName(QStringLiteral("historyClose"));
    connect(head.close, &QToolButton::clicked, this, [this] { kit::closeDialog(this); });
    layout->addLayout(head.layout);
    layout->addWidget(kit::divider());
    // As tall as its rows (at most 620): a short history leaves no empty band under its rows.
    setMaximumHeight(620);
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_, 1);
    model_ = new GameHistoryModel(this);
    list_ = new RowListView(new GameHistoryRowDelegate, body_);
    list_->setObjectName(QStringLiteral("historyList"));
    list_->setModel(model_);
    list_->hide();
    connect(list_, &RowListView::controlActivated, this, &GameHistoryDialog::rowPressed);
    // Parented to the dialog and kept out of its layout: updateMore puts it into the list once
    // there is a further page.
    more_ = kit::textButton(QString(), false, this);
    more_->setObjectName(QStringLiteral("historyMore"));
    more_->hide();
    connect(more_, &QPushButton::clicked, this, [this] { toolkit::startDetached(loadMore(), "cloud history"); });
    rebuild();
    toolkit::startDetached(loadFirst(), "cloud history");
}

const QList<GameRecordSummary> &GameHistoryDialog::items() const
{
    return model_->records();
}

// Shows one of four bodies, tested in this order: spinner, error, empty note, list. Run it after a
// change of loading_ or error_, or when the records become or stop being empty. An error hides
// records that are still in the model.
void GameHistoryDialog::rebuild()
{
    // The list stays (with the place it was scrolled to); what else the body showed goes.
    bodyLayout_->removeWidget(list_);
    list_->hide();
    kit::clearLayout(bodyLayout_);
    // The spinner, an error or the empty note sit in the middle of a body of some height.
    body_->setMinimumHeight(loading_ || error_ || items().isEmpty() ? 240 : 0);
    auto centred = [this](QWidget *widget) {
        bodyLayout_->addStretch(1);
        bodyLayout_->addWidget(widget, 0, Qt::AlignCenter);
    };
    if (loading_) {
        centred(new Spinner(24));
        bodyLayout_->addStretch(1);
        return;
    }
    if (error_) {
        auto *text = kit::label(*error_, 14, theme::Role::onSurface);
        text->setObjectName(QStringLiteral("historyError"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        centred(text);
        auto *retry = kit::textButton(QStringLiteral("重试"));
        retry->setObjectName(QStringLiteral("historyRetry"));
        connect(retry, &QPushButton::clicked, this, [this] { toolkit::startDetached(loadFirst(), "cloud history"); });
        bodyLayout_->addWidget(retry, 0, Qt::AlignCenter);
        bodyLayout_->addStretch(1);
        return;
    }
    if (items().isEmpty()) {
        auto *text = kit::label(QStringLiteral("还没有云端对局。\n登录后下完一局会自动保存到这里。"), 14,
                                theme::Role::mutedText);
        text->setObjectName(QStringLiteral("historyEmpty"));
        text->setAlignment(Qt::AlignCenter);
        centred(text);
        bodyLayout_->addStretch(1);
        return;
    }
    bodyLayout_->addWidget(list_);
    list_->show();
    updateMore();
}

// The view deletes a row's widget together with the row, and the button would go with it as its
// child. Back under the dialog it lives on for the next page.
void GameHistoryDialog::takeBackMore()
{
    more_->hide();
    more_->setParent(this);
}

void GameHistoryDialog::updateMore()
{
    // Pages count from 0: with 3 pages in all, page 1 gives 2 < 3 and there is more, page 2 gives
    // 3 < 3 and there is not.
    const bool more = page_ + 1 < totalPages_;
    // Before setHasMore(false), which removes the row holding the button.
    if (!more && model_->moreRow().isValid())
        takeBackMore();
    model_->setHasMore(more);
    more_->setText(loadingMore_ ? QStringLiteral("加载中…") : QStringLiteral("加载更多"));
    // True when the row is new or a model reset dropped its widget. Otherwise the button is
    // already in place and only its text changes.
    if (more && !list_->indexWidget(model_->moreRow())) {
        // Under the last record, scrolled with the rows.
        list_->setIndexWidget(model_->moreRow(), historyMoreRow(more_));
        more_->show();
        list_->remeasure();
    }
}

void GameHistoryDialog::rowPressed(const QModelIndex &index, int control)
{
    const GameRecordSummary *pressed = model_->record(index);
    if (!pressed)
        return;
    // Copied, since the pointer leads into the model's list, which a reload or a deletion can
    // change while the request is awaited.
    const GameRecordSummary record = *pressed;
    switch (control) {
    case GameHistoryRowDelegate::open:
        if (!opening_)
            toolkit::startDetached(open(record), "open cloud record");
        break;
    case GameHistoryRowDelegate::share:
        toolkit::startDetached(share(record), "share cloud record");
        break;
    case GameHistoryRowDelegate::remove:
        toolkit::startDetached(remove(record), "delete cloud record");
        break;
    default:
        break;
    }
}

// Also serves the retry button and the reload after sharing. On failure the old records and page
// numbers stay in the model, behind the error.
QCoro::Task<> GameHistoryDialog::loadFirst()
{
    loading_ = true;
    error_.reset();
    rebuild();
    auto request = GameRecordService::instance().list(0);
    const auto fetched = co_await cloud_ui::fetchFor(this, std::move(request), CloudStep::historyFirstPage);
    if (!fetched)
        co_return;
    if (const auto &page = fetched->value) {
        // setRecords resets the model, and with a reset the view drops its row widgets.
        takeBackMore();
        model_->setRecords(page->items);
        page_ = 0;
        totalPages_ = page->totalPages;
    }
    // Empty after a success, so the same line sets or clears the error.
    error_ = fetched->failure;
    loading_ = false;
    rebuild();
}

QCoro::Task<> GameHistoryDialog::loadMore()
{
    // Ignores a second press while a page is on its way, and a press with no page left.
    if (loadingMore_ || page_ + 1 >= totalPages_)
        co_return;
    // Pressed by the keyboard (the ring is on it): the keyboard goes on to the page it brings. A
    // click leaves the list where it was scrolled.
    const bool fromMore = more_->hasFocus() && focus_ring::ringedControl() == more_;
    loadingMore_ = true;
    updateMore();
    // The page holding the first record not yet listed: after a deletion the backend's pages
    // have moved up, and asking for page_ + 1 would skip a record.
    const int wanted = int(items().size()) / GameRecordService::kPageSize;
    auto request = GameRecordService::instance().list(wanted);
    const auto fetched = co_await cloud_ui::fetchFor(this, std::move(request), CloudStep::historyFurtherPage);
    if (!fetched)
        co_return;
    const std::optional<GameRecordPage> &page = fetched->value;
    const std::optional<QString> &failure = fetched->failure;
    // Only after the check above: for this step, nothing brought means that the dialog is gone.
    loadingMore_ = false;
    if (page) {
        // Added under the rows shown, which stay, with the place the list was scrolled to.
        QList<GameRecordSummary> fresh;
        // Catches a record that comes twice within this page; contains() catches those already
        // listed. The page can overlap the list: if pages held 20 and one of 40 records was
        // deleted, 39 / 20 asks for page 1 again, and only its unlisted records are added.
        QSet<qint64> taken;
        for (const GameRecordSummary &item : page->items)
            if (!model_->contains(item.id) && !taken.contains(item.id)) {
                taken.insert(item.id);
                fresh.append(item);
            }
        // Read before the append: with 40 records listed, the first new one lands in row 40.
        const int firstNew = int(items().size());
        model_->append(fresh);
        // A reply that names a lower page than the one asked for doesn't set page_ back behind it.
        // After deletions, wanted itself may be lower than the old page_.
        page_ = std::max(page->pageNumber, wanted);
        totalPages_ = page->totalPages;
        updateMore();
        // On to the first record the page brought; with none new, back on 加载更多 while it stays.
        if (fromMore && !fresh.isEmpty())
            list_->focusControl(model_->index(firstNew), GameHistoryRowDelegate::open);
        else if (fromMore && more_->isVisible())
            more_->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    showAppToast(QStringLiteral("加载失败：") + *failure, AppToastKind::error);
    // Brings back the button's normal text; page_ is unchanged, so another press asks again.
    updateMore();
    if (fromMore && more_->isVisible())
        more_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> GameHistoryDialog::open(GameRecordSummary record)
{
    if (opening_)
        co_return;
    // Stays set after a success, as the dialog is closing, so no second record can be opened. Only
    // a failure clears it.
    opening_ = true;
    auto request = GameRecordService::instance().detailSgf(record.id);
    const auto fetched = co_await cloud_ui::fetchFor(this, std::move(request), CloudStep::openRecord);
    if (!fetched)
        co_return;
    const std::optional<QString> &sgf = fetched->value;
    const std::optional<QString> &failure = fetched->failure;
    if (sgf) {
        kit::closeDialog(this, QVariant::fromValue(GameHistoryPick{*sgf, record.id, record.humanColor}));
        co_return;
    }
    opening_ = false;
    showAppToast(QStringLiteral("打开失败：") + *failure, AppToastKind::error);
}

QCoro::Task<> GameHistoryDialog::share(GameRecordSummary record)
{
    // fetchFor's own check doesn't cover the share dialog's wait, during which this dialog may be
    // destroyed.
    QPointer<GameHistoryDialog> self(this);
    const bool changed = co_await showGameShareDialog(this, record);
    if (!self || !changed)
        co_return;
    // Starts again from the first page, so further pages loaded before are dropped and the shared
    // record may no longer be listed.
    co_await loadFirst();
    // The reload rebuilt the rows: the keyboard goes back to this record's 分享, else the first row.
    if (!self)
        co_return;
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(this);
    // Another dialog may have opened on top meanwhile, or the reload may have ended in an error or
    // an empty list: the focus is then left alone.
    if (!navigator || navigator->topRoute() != this || !list_->isVisible())
        co_return;
    const QList<GameRecordSummary> &shown = items();
    const auto at = std::find_if(shown.cbegin(), shown.cend(),
                                 [&record](const GameRecordSummary &item) { return item.id == record.id; });
    if (at != shown.cend())
        list_->focusControl(model_->index(int(at - shown.cbegin())), GameHistoryRowDelegate::share);
    else
        list_->focusControl(model_->index(0), GameHistoryRowDelegate::open);
}

// The row goes only after the request succeeds; until then a failure or an expired login leaves
// the list as it was.
QCoro::Task<> GameHistoryDialog::remove(GameRecordSummary record)
{
    QPointer<GameHistoryDialog> self(this);
    const bool sure =
        co_await kit::confirm(this, QStringLiteral("删除这局？"), QStringLiteral("删除后云端不再保留这局棋谱。"),
                              QStringLiteral("取消"), QStringLiteral("删除"), true);
    if (!sure || !self)
        co_return;
    // fetchFor stores a value of the request's type, which can't be void, so the deletion is
    // wrapped to bring a bool. The id is a parameter and so is kept in the coroutine's own frame.
    auto deleting = [](qint64 id) -> QCoro::Task<bool> {
        co_await GameRecordService::instance().deleteRecord(id);
        co_return true;
    };
    auto request = deleting(record.id);
    const auto fetched = co_await cloud_ui::fetchFor(this, std::move(request), CloudStep::deleteRecord);
    // Also the way out when the sign-in opened over this dialog: the record stays listed.
    if (!fetched)
        co_return;
    if (const std::optional<QString> &failure = fetched->failure) {
        showAppToast(QStringLiteral("删除失败：") + *failure, AppToastKind::error);
        co_return;
    }
    // Takes out one row without a reload, so further pages stay listed. page_ isn't adjusted;
    // loadMore works out its page from the number of records left.
    model_->removeRecord(record.id);
    if (onDeleted_)
        onDeleted_(record.id);
    showAppToast(QStringLiteral("已删除"), AppToastKind::success);
    if (items().isEmpty())
        rebuild();
}

QCoro::Task<std::optional<GameHistoryPick>> showGameHistoryDialog(QWidget *context,
                                                                  std::function<void(qint64)> onDeleted)
{
    // The sign-in is awaited before the context is used again, and the context may be destroyed in
    // that time.
    QPointer<QWidget> at(context);
    if (!AuthService::instance().isLoggedIn()) {
        const bool signedIn =
            co_await showLoginDialog(context, cloud_ui::expiredLoginAnswer(CloudStep::historyFirstPage).hint);
        if (!signedIn || !at)
            co_return std::nullopt;
    }
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(at);
    if (!navigator)
        co_return std::nullopt;
    const QVariant answer = co_await navigator->push(new GameHistoryDialog(std::move(onDeleted)));
    // Only open() closes the dialog with a pick. The close button gives no such value and ends as
    // none.
    if (answer.canConvert<GameHistoryPick>())
        co_return answer.value<GameHistoryPick>();
    co_return std::nullopt;
}
