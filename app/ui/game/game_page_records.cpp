// The game screen's cloud records: the upload of a finished game, of an unfinished one before it
// is replaced, and of the review summary; opening a record from the history for review.

#include "ui/game/game_page.h"

#include "controller/status_banner_model.h"
#include "services/device/device_service.h"
#include "services/records/game_record_service.h"
#include "services/records/game_resume_store.h"
#include "toolkit/tasks.h"
#include "ui/cloud/game_history_dialog.h"
#include "ui/cloud/game_record_upload.h"
#include "ui/kit/app_toast.h"

void GamePage::wireRecords()
{
    // A save of the unfinished game that fails (a full disk) keeps the older file: the player is
    // told once, when it starts failing.
    toolkit::ObservableValue<bool> &savesFailing = GameResumeStore::instance().savesFailing;
    connect(&savesFailing, &toolkit::ChangeNotifier::changed, this, [this, &savesFailing] {
        if (savesFailing.value())
            toast(QStringLiteral("磁盘写入失败：未完成的对局没能保存，退出后可能无法继续"), AppToastKind::error);
    });
    // Games queued while signed out wait when the queue cannot be rewritten: sent then, they would
    // stay queued and go up again at every start. (The service, which starts the uploads, is made
    // after the first frame.)
    whenFramed([this] {
        toolkit::ObservableValue<bool> &flushHeld = GameRecordService::instance().flushHeld;
        connect(&flushHeld, &toolkit::ChangeNotifier::changed, this, [this, &flushHeld] {
            if (flushHeld.value())
                toast(QStringLiteral("数据文件夹无法写入（磁盘已满或只读）：暂存的对局先不上传，以免重复；"
                                     "腾出空间后，下次登录或启动时自动补传"),
                      AppToastKind::error);
        });
    });
    GameController::Hooks hooks = c_->hooks();
    hooks.beforeGameChange = [self = QPointer<GamePage>(this)]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The game being left goes up in the background: the next game never waits for the network.
        GameController *c = self->c_;
        if (record_upload::shouldUpload(*c, false, c->cloudUploaded())) {
            GameRecordUpload record = record_upload::gameRecord(*c, false, c->cloudGameId());
            c->setCloudRecord(c->game().get(), c->cloudGameId(), true);
            auto upload = [](QPointer<GameController> c, std::weak_ptr<const GoGame> left,
                             GameRecordUpload record) -> QCoro::Task<> {
                const std::optional<qint64> id = co_await GameRecordService::instance().upload(std::move(record));
                // Still held when the change did not happen after all: its next upload updates this record.
                if (c && id)
                    c->setCloudRecord(left.lock().get(), id, true);
            };
            toolkit::startDetached(upload(c, c->game(), std::move(record)), "离开的对局上传");
        }
    };
    c_->setHooks(std::move(hooks));
}

QCoro::Task<> GamePage::uploadGameRecord(bool finished)
{
    if (!record_upload::shouldUpload(*c_, finished, c_->cloudUploaded()))
        co_return;
    // The id and the flag belong to this game, which a mode switch may put aside meanwhile.
    const std::weak_ptr<const GoGame> game = c_->game();
    const GameRecordUpload record = record_upload::gameRecord(*c_, finished, c_->cloudGameId());
    c_->setCloudRecord(c_->game().get(), c_->cloudGameId(),
                       true);  // also when the upload fails: an unfinished game is tried once
    QPointer<GamePage> self(this);
    const std::optional<qint64> id = co_await GameRecordService::instance().upload(record);
    if (self && id)
        c_->setCloudRecord(game.lock().get(), id, true);
}

void GamePage::uploadReviewSummary()
{
    if (std::optional<GameRecordUpload> summary = record_upload::reviewSummary(*c_, c_->cloudGameId()))
        toolkit::startDetached([](GameRecordUpload s)
                                   -> QCoro::Task<> { co_await GameRecordService::instance().upload(s); }(*summary),
                               "复盘摘要上传");
}

namespace {

// What the history does when a record is deleted there: the record open on the board leaves the
// board for a new game, as it was deleted.
std::function<void(qint64)> whenRecordDeleted(const QPointer<GamePage> &self)
{
    return [self](qint64 id) {
        if (!self || self->controller()->cloudGameId() != id || !self->controller()->isRecord())
            return;
        self->controller()->setCloudRecord(self->controller()->game().get(), std::nullopt, true);
        auto leave = [](QPointer<GamePage> page) -> QCoro::Task<> {
            if (page && page->controller()->reviewing())
                co_await page->controller()->exitReview();
            if (page)
                co_await page->controller()->newGame();
        };
        toolkit::startDetached(leave(self), "已删除的棋谱");
    };
}

}  // namespace

void GamePage::openHistory()
{
    auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
        const std::function<void(qint64)> onDeleted = whenRecordDeleted(self);
        const std::optional<GameHistoryPick> pick = co_await showGameHistoryDialog(self, onDeleted);
        if (!pick || !self)
            co_return;
        std::optional<Stone> focus;
        if (pick->humanColor == QLatin1String("black"))
            focus = Stone::black;
        else if (pick->humanColor == QLatin1String("white"))
            focus = Stone::white;
        try {
            co_await self->c_->importSgf(pick->sgf, focus, true);
        } catch (const std::exception &error) {
            if (self)
                toast(QStringLiteral("打开失败：") + QString::fromUtf8(error.what()), AppToastKind::error);
            co_return;
        }
        if (!self)
            co_return;
        self->c_->setCloudRecord(self->c_->game().get(), pick->id, true);
        toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("review_enter")), "复盘事件");
        co_await self->c_->enterReview();
        if (!self)
            co_return;
        if (!self->c_->reviewing() && self->c_->errorMessage())
            toast(fullError(*self->c_->errorMessage()), AppToastKind::error);
        else
            self->uploadReviewSummary();
    };
    toolkit::startDetached(run(this), "对局历史");
}
