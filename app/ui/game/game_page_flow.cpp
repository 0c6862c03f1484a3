// The game screen's actions along a game: the resign confirmation, the AI judgement, the result
// dialog at the end, entering review, and opening and saving SGF files.

#include "ui/game/game_page.h"

#include "controller/game_flow_rules.h"
#include "controller/status_banner_model.h"
#include "services/account/auth_service.h"
#include "services/device/device_service.h"
#include "services/records/game_record_service.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/account/login_dialog.h"
#include "ui/game/flow_dialog.h"
#include "ui/game/sgf_files.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Carries a game from its end into the result dialog, review or a new game, and moves games in and
// out of SGF files. Its asynchronous actions are coroutines started detached, holding the page
// through a QPointer that is tested after a co_await before the page is used again. latchResult is
// the gate to showResult: it remembers which game objects have ended, so one ending opens one
// dialog. The dialogs only return an answer; the coroutine that opened them then acts on the
// controller, whose judge result, resigned colour and error message decide which dialog or toast
// comes next.
void report(const QString &event)
{
    toolkit::startDetached(DeviceService::instance().reportEvent(event), "使用统计");
}

// Reads the bytes of what() as UTF-8, so a message thrown in Chinese must be encoded that way to
// show correctly.
QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The result dialog's light green box that invites a sign-in. Its promise stands only while the
// offline queue keeps games: when this one could not be queued (a full disk) it says so instead.
QWidget *signInBox(FlowDialog *dialog)
{
    auto *box = new QWidget(dialog);
    box->setObjectName(QStringLiteral("resultSignInBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(10);
    auto *icon = new QLabel(box);
    row->addWidget(icon);
    auto *text = new QLabel(box);
    text->setObjectName(QStringLiteral("resultSignInText"));
    text->setWordWrap(true);
    // The reference leads to a member of the service singleton, not to a local, so the lambda
    // below may keep it after this function returns.
    const toolkit::ObservableValue<bool> &failing = GameRecordService::instance().queueFailing;
    const auto promise = [text, icon, &failing] {
        const bool kept = !failing.value();
        text->setText(kept ? QStringLiteral("登录后这盘棋会自动存入云端对局历史")
                           : QStringLiteral("磁盘写入失败：这盘棋没能暂存，登录后不会自动存入云端"));
        theme::setLook(text, kept ? "body" : "danger");
        icon->setPixmap(iconPixmap(kept ? Icon::cloudUpload : Icon::warning,
                                   theme::color(kept ? theme::Role::accent : theme::Role::danger), 22, 1));
    };
    // Run once by hand for the present state, since the signal only tells of later changes. With
    // the label as its context object, the connection ends when the dialog's widgets are
    // destroyed.
    promise();
    QObject::connect(&failing, &toolkit::ChangeNotifier::changed, text, promise);
    row->addWidget(text, 1);
    auto *go = new QPushButton(QStringLiteral("去登录"), box);
    go->setObjectName(QStringLiteral("resultSignIn"));
    go->setCursor(Qt::PointingHandCursor);
    theme::setLook(go, "secondary");
    QObject::connect(go, &QPushButton::clicked, dialog, [dialog] {
        // The navigator is looked up at the click, because this box is built before the dialog is
        // shown. Popping with "login" makes that string the dialog's answer, the same way the
        // buttons below give theirs, and showResult opens the sign-in from it.
        if (auto *navigator = toolkit::RootNavigator::of(dialog))
            navigator->popRoute(dialog, QStringLiteral("login"));
    });
    row->addWidget(go);
    return box;
}

// "终局": the result, with how it came about and the invitation to sign in for a game played
// here; closed with "关闭" ("close"), "复盘讲解" ("review") or "再来一局" ("again").
FlowDialog *resultDialog(const GameController &c, bool loadedResult)
{
    auto *dialog = new FlowDialog(QStringLiteral("终局"), Icon::trophy);
    dialog->setObjectName(QStringLiteral("resultDialog"));
    dialog->addText(c.resultText(), 17, true)->setObjectName(QStringLiteral("resultText"));
    // A loaded result has no resignation, judgement or count of this session to explain it, so
    // only the result text is shown.
    if (!loadedResult) {
        dialog->content()->addSpacing(6);
        dialog->addText(game_flow_rules::resultDetail(c.resignedColor().has_value(), c.judgeResult(), c.score()), 14)
            ->setObjectName(QStringLiteral("resultDetail"));
    }
    if (!loadedResult && !AuthService::instance().isLoggedIn()) {
        dialog->content()->addSpacing(6);
        dialog->content()->addWidget(signInBox(dialog));
    }
    // The third argument is the answer that showResult compares. "close" has no branch there, so
    // it just ends the flow; a new button needs a matching branch.
    dialog->addButton(QStringLiteral("关闭"), FlowDialog::ButtonStyle::text, QStringLiteral("close"),
                      QStringLiteral("resultClose"));
    dialog->addButton(QStringLiteral("复盘讲解"), FlowDialog::ButtonStyle::text, QStringLiteral("review"),
                      QStringLiteral("resultReview"));
    dialog->addButton(QStringLiteral("再来一局"), FlowDialog::ButtonStyle::filledGreen, QStringLiteral("again"),
                      QStringLiteral("resultAgain"));
    return dialog;
}

}  // namespace

void GamePage::confirmResign()
{
    // The lambda must capture nothing: its closure is gone once this method returns, while
    // parameters are copied into the coroutine frame and last until it finishes. The other flows
    // here follow the same rule.
    auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
        auto *dialog = new FlowDialog(QStringLiteral("确认认输？"));
        dialog->setObjectName(QStringLiteral("resignDialog"));
        dialog->addText(QStringLiteral("认输后本局立即结束，判对方获胜。"));
        dialog->addButton(QStringLiteral("再想想"), FlowDialog::ButtonStyle::text, false,
                          QStringLiteral("resignCancel"));
        dialog->addButton(QStringLiteral("认输"), FlowDialog::ButtonStyle::filledRed, true,
                          QStringLiteral("resignConfirm"));
        // An invalid QVariant converts to false, so an answer without a value leaves the game
        // running just as "再想想" does.
        const QVariant answer = co_await FlowDialog::run(self, dialog);
        if (self && answer.toBool())
            self->c_->resign();
    };
    toolkit::startDetached(run(this), "认输确认");
}

// Asks the controller for a judgement and reads the outcome from its state. Without a result it
// shows the error, if there is one; a decisive result may be accepted and end the game; an
// undecided one is dismissed and only explained.
void GamePage::runJudge()
{
    auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
        co_await self->c_->requestJudge();
        if (!self || !self->isVisible())
            co_return;
        GameController *c = self->c_;
        // No result and no error message ends the flow silently; only a message gives a toast.
        if (!c->judgeResult()) {
            if (c->errorMessage())
                showAppToast(fullError(*c->errorMessage()), AppToastKind::error, std::chrono::milliseconds(1600));
            co_return;
        }
        // A copy, not a reference into the controller: the undecided branch still builds its text
        // from it after dismissJudge has run.
        const BoardEval judged = *c->judgeResult();
        if (game_flow_rules::judgementDecisive(judged.blackWinrate)) {
            auto *dialog = new FlowDialog(QStringLiteral("AI 判定结果"), Icon::trophy);
            dialog->setObjectName(QStringLiteral("judgeDialog"));
            dialog->addText(game_flow_rules::judgementHeadline(judged), 20, true)
                ->setObjectName(QStringLiteral("judgeHeadline"));
            theme::setLook(dialog->addText(game_flow_rules::judgementWinrateLine(judged), 13), "muted");
            dialog->addText(QStringLiteral(
                "棋盘上已标出双方归属。接受即按此结果结束本局；若还有官子或死活没下完，可以继续下完再判。"));
            dialog->addButton(QStringLiteral("继续下棋"), FlowDialog::ButtonStyle::text, false,
                              QStringLiteral("judgeContinue"));
            dialog->addButton(QStringLiteral("接受结果，结束本局"), FlowDialog::ButtonStyle::filledGreen, true,
                              QStringLiteral("judgeAccept"));
            // Only the accept button carries true. An answer without a value counts as playing on
            // and dismisses the judgement.
            const QVariant answer = co_await FlowDialog::run(self, dialog);
            if (!self || !self->isVisible())
                co_return;
            if (answer.toBool())
                self->c_->acceptJudge();
            else
                self->c_->dismissJudge();
            co_return;
        }
        // Dismissed before the dialog opens, because there is nothing to accept: the dialog only
        // informs, and its answer is not read.
        c->dismissJudge();
        if (!self->isVisible())
            co_return;
        auto *dialog = new FlowDialog(QStringLiteral("胜负未定"));
        dialog->setObjectName(QStringLiteral("undecidedDialog"));
        dialog->addText(game_flow_rules::undecidedText(judged))->setObjectName(QStringLiteral("undecidedText"));
        dialog->addButton(QStringLiteral("继续下棋"), FlowDialog::ButtonStyle::filledGreen, true,
                          QStringLiteral("undecidedOk"));
        co_await FlowDialog::run(self, dialog);
    };
    toolkit::startDetached(run(this), "AI 判定");
}

// Settles the score, starts the upload, then shows the dialog and follows its answer. The order
// matters: the dialog text is built from the controller's result, so a count still to be made has
// to come first.
void GamePage::showResult()
{
    auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
        GameController *c = self->c_;
        report(QStringLiteral("game_over"));
        // A strong reference held across the count keeps the ended game alive, so no new game can
        // take its address and pass for it in the comparison below.
        const std::shared_ptr<const GoGame> ended = c->game();
        // A loaded record that carries its result was not played here: that result stands, nothing
        // is counted and nothing goes up as a game of this player.
        const bool loadedResult = c->isRecord() && c->recordResult().has_value();
        // The engine counts only when nothing else has settled the game: a resignation, an
        // accepted judgement or a record's own result each make the count needless.
        if (!loadedResult && !c->resignedColor() && !c->judgeResult()) {
            toast(QStringLiteral("正在用 AI 数子…"));
            try {
                // An exception here is logged and the flow goes on, so a failed count still leads
                // to the result dialog. The page and game checks after it run in both cases, as
                // time has passed either way.
                co_await c->ensureFinalScore();
            } catch (const std::exception &error) {
                // Without the engine's count the area count stands.
                qDebug().noquote() << "终局数子失败（已忽略）：" + errorText(error);
            }
            if (!self || !self->isVisible())
                co_return;
            // Only for the game that ended, and only while it is still over.
            if (self->c_->game() != ended || !self->c_->isOver())
                co_return;
        }
        // Started without waiting, so neither a slow network nor an unanswered dialog holds up the
        // other. It comes after the checks above, so a game replaced during the count is not
        // uploaded from here.
        if (!loadedResult)
            toolkit::startDetached(self->uploadGameRecord(true), "上传棋谱");

        auto *dialog = resultDialog(*c, loadedResult);
        const QString answer = (co_await FlowDialog::run(self, dialog)).toString();
        if (!self)
            co_return;
        // An empty or unknown answer matches no branch and leaves the finished board as it is.
        if (answer == QLatin1String("login"))
            openLoginDialog(self, QStringLiteral("登录后对局自动保存到云端，换设备也能找回"));
        else if (answer == QLatin1String("review"))
            self->runReview();
        else if (answer == QLatin1String("again")) {
            report(QStringLiteral("game_start"));
            self->c_->startShown(self->c_->newGame(), QStringLiteral("再来一局"));
        }
    };
    toolkit::startDetached(run(this), "终局");
}

// Can be called again and again while a game stays over. For example, game A ends and is stored,
// and a second call finds it and returns; an undo makes the next call remove it, so when A ends
// again it is stored anew and its result is shown a second time.
void GamePage::latchResult()
{
    // The result belongs to the game object that ended: a mode switch that brings a finished game
    // back does not end it again, and a record opened after a finished game is another game.
    std::erase_if(resultShownFor_, [](const std::weak_ptr<const GoGame> &game) { return game.expired(); });
    // Games are matched by object identity, not by content: two games with the same moves are
    // still two endings.
    const auto shown = std::find_if(resultShownFor_.begin(), resultShownFor_.end(),
                                    [game = c_->game().get()](const std::weak_ptr<const GoGame> &g) {
                                        return g.lock().get() == game;
                                    });
    if (!c_->isOver()) {
        if (shown != resultShownFor_.end())
            resultShownFor_.erase(shown);  // this game goes on (an undo): its next end is a new one
        return;
    }
    if (shown != resultShownFor_.end())
        return;
    // Stored before the timer fires, so further calls in the meantime find the game and do not
    // queue a second dialog.
    resultShownFor_.push_back(c_->game());
    // A zero timer opens the dialog from the event loop, after the caller has returned. With the
    // page as context, nothing fires once the page is destroyed.
    QTimer::singleShot(0, this, [this] { showResult(); });
}

void GamePage::runReview()
{
    auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
        report(QStringLiteral("review_enter"));
        co_await self->c_->enterReview();
        if (!self || !self->isVisible())
            co_return;
        // Success is read from the controller's state. An error toast needs both: review not
        // entered and a message present. Otherwise the summary is tried, and uploadReviewSummary
        // sends nothing when there is none to build.
        if (!self->c_->reviewing() && self->c_->errorMessage())
            showAppToast(fullError(*self->c_->errorMessage()), AppToastKind::error, std::chrono::milliseconds(1600));
        else
            self->uploadReviewSummary();
    };
    toolkit::startDetached(run(this), "复盘");
}

// Picks, reads and imports one SGF file. Cancelling the dialog ends it without a word; an
// exception from reading or importing becomes a toast, if the page is still visible.
void GamePage::openGame()
{
    auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
        const std::optional<QString> path = co_await self->files_.openDialog();
        if (!path || !self)
            co_return;
        try {
            // Refers into path, which lives in the coroutine frame and so stays valid while the
            // read is suspended.
            const QString &chosen = *path;
            sgf_files::GameFile file = co_await sgf_files::readGameRecord(chosen);
            if (!self)
                co_return;
            // Only file.record is moved out; file.refused is a separate member and is still read
            // below. With 0 refused moves the toast is a success, with 3 it is an info.
            co_await self->c_->importRecord(std::move(file.record));
            // Moves the board refused are left out: the player hears of them.
            const auto kind = file.refused.count == 0 ? AppToastKind::success : AppToastKind::info;
            if (self && self->isVisible())
                toast(game_texts::recordLoadedText(file.refused), kind);
        } catch (const std::exception &error) {
            if (self && self->isVisible())
                toast(QStringLiteral("打开失败：") + errorText(error), AppToastKind::error);
        }
    };
    toolkit::startDetached(run(this), "打开棋谱");
}

void GamePage::saveGame()
{
    if (c_->game()->moves().empty()) {
        toast(QStringLiteral("还没有落子，无需保存"));
        return;
    }
    // Declared outside the try so that it outlives it and can be moved into the coroutine.
    QString text;
    try {
        text = c_->exportSgf();  // the game as it is now, before the dialog
    } catch (const std::exception &error) {
        toast(QStringLiteral("保存失败：") + errorText(error), AppToastKind::error);
        return;
    }
    // The text is a by-value parameter, because saveGame returns while the file dialog is still
    // open and its own string is gone by then.
    auto run = [](QPointer<GamePage> self, QString text) -> QCoro::Task<> {
        const std::optional<QString> path =
            co_await self->files_.saveDialog(game_flow_rules::saveFileName(QDateTime::currentDateTime()));
        if (!path || !self)
            co_return;
        try {
            // Failure is reported by exception, so the success toast is reached only when the
            // write has returned normally.
            sgf_files::writeGameFile(*path, text);
            if (self && self->isVisible())
                toast(QStringLiteral("已保存棋谱"), AppToastKind::success);
        } catch (const std::exception &error) {
            if (self && self->isVisible())
                toast(QStringLiteral("保存失败：") + errorText(error), AppToastKind::error);
        }
    };
    toolkit::startDetached(run(this, std::move(text)), "保存棋谱");
}
