/*
 * Builds the game screen's widgets and services around one controller and keeps them in step with
 * it. A user action goes from a widget through the callbacks of buildActions to the controller;
 * its change signal comes back to onControllerChange, which adjusts the layout flags and the
 * review panel and then calls refresh. There a new ScreenModel is built from the controller and
 * handed down to the views. Start-up is split by the first paint: steps given to whenFramed wait
 * in a list until the frame is up. Work that outlives a call runs as detached tasks, which hold
 * the page weakly where they touch it afterwards.
 */
#include "ui/game/game_page.h"

#include "engine/engine_file_failure.h"
#include "services/device/device_service.h"
#include "services/llm/llm_service.h"
#include "services/notices/notice_service.h"
#include "services/records/game_record_service.h"
#include "services/speech/sound_service.h"
#include "services/speech/tts_service.h"
#include "services/update/updater_service.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/board/board_state.h"
#include "ui/board/board_toolbars.h"
#include "ui/board/board_view.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_session.h"
#include "ui/game/control_panels.h"
#include "ui/game/game_layout_area.h"
#include "ui/game/opponent_card.h"
#include "ui/game/setup_done_dialog.h"
#include "ui/game/side_panels.h"
#include "ui/game/stone_label_row.h"
#include "ui/game/study_panel.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/theme.h"
#include "ui/review/review_panel.h"
#include "ui/review/review_session.h"
#include "ui/shell/header_bar.h"
#include "ui/shell/status_banner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using namespace std::chrono_literals;

// The order of construction matters: the header takes the controller and the sound service, the
// toolbars and the opponent card need the area's slots, and the chat panel goes into the area's
// right column. startUp comes last because its refresh touches all of them.
GamePage::GamePage(QWidget *parent, GameController::EngineFactory engineFactory) : QWidget(parent)
{
    setObjectName(QStringLiteral("gamePage"));
    // A click on the page takes the focus from a field; Tab never stops at the page itself, which
    // would show no ring.
    setFocusPolicy(Qt::ClickFocus);

    sound_ = new SoundService(this);
    tts_ = new TtsService({}, this);
    c_ = new GameController(std::move(engineFactory), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new HeaderBar(c_, sound_, this);
    column->addWidget(header_);
    banner_ = new StatusBanner(this);
    column->addWidget(banner_);
    area_ = new GameLayoutArea(buildActions(), this);
    column->addWidget(area_, 1);
    area_->leaveFocusMode = [this] { setFocusMode(false); };
    buildSetupAndSettings();
    reviewSession_ = new ReviewSession(this);
    wireHeader();
    wireSettings();

    // The coach chat in the right column (the portrait drawer carries the same column).
    llm_ = new LlmService(this);
    chat_ = new ChatSession(this);
    chatPanel_ = new ChatPanel(
        c_, llm_, chat_,
        [this](const QString &) {
            // Only a shut drawer is opened. One the user has already dragged to some height has a
            // ratio above 0 and keeps it, and a hidden page is left alone.
            if (isVisible() && area_->flags().drawerRatio == 0)
                area_->expandAiPanel();
        },
        [this](ToolResultFocus focus) {
            // A result to be seen on the board shuts the drawer that may cover it; any other
            // result is read in the panel, so the panel is opened.
            if (focus == ToolResultFocus::board)
                area_->collapseAiPanel();
            else
                area_->expandAiPanel();
        },
        nullptr, area_->rightColumn());
    area_->rightColumn()->slot()->addWidget(chatPanel_, 1);
    area_->onDrawerShutChanged = [this](bool) { syncPanelsToDrawer(); };

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    // The shortcut sees Escape before any dialog does: the topmost dialog takes it first.
    connect(escape, &QShortcut::activated, this, [this] {
        // With a dialog over focus mode, the first Escape closes the dialog and returns here; a
        // second one leaves focus mode.
        if (auto *navigator = toolkit::RootNavigator::of(this); navigator && navigator->dismissTop())
            return;
        if (focusMode())
            setFocusMode(false);
    });

    startUp();
}

// The child objects are deleted by the QObject base, after this class's own members are gone. The
// connections to the page are therefore cut here first, so that nothing emitted by the shutdown
// below or by a dying child runs a slot on a half-destroyed page.
GamePage::~GamePage()
{
    clearBannerWaiter();
    disconnect(&NoticeService::instance().banner, nullptr, this, nullptr);
    disconnect(c_, nullptr, this, nullptr);
    c_->dispose();  // stops the engine's processes
    // A destructor cannot await, so the task is started and left to finish by itself.
    toolkit::startDetached(sound_->dispose(), "停止音乐");
    // The page's views go with it: none may hear the speech stop and rebuild itself meanwhile.
    disconnect(&tts_->speaking(), nullptr, nullptr, nullptr);
    disconnect(chat_, nullptr, nullptr, nullptr);
    toolkit::startDetached(tts_->stop(), "停止朗读");
}

// Each call makes a new callback for one toolbar or study panel. It captures the bare page
// pointer, so its holder must not call it after the page is gone.
std::function<void()> GamePage::finishSetupAction()
{
    return [this] { c_->startShown(finishSetup(c_, this), QStringLiteral("摆好了")); };
}

void GamePage::buildSetupAndSettings()
{
    stateStrip_ = new StateBars(c_, StateBars::Form::strip, finishSetupAction(), area_);
    stateStack_ = new StateBars(c_, StateBars::Form::stack, finishSetupAction(), area_);
    area_->setStateBars(stateStrip_, stateStack_);
    area_->controlCard()->setStoneLabelRow(new StoneLabelRow(c_, true));
    area_->leftColumnSlot()->addWidget(new OpponentCard(c_, area_->leftColumnSlot()->parentWidget()));
}

// Study mode's panels (the column's and the portrait one) are built the first time it is entered:
// most games never show them, and the two cost a tenth of the page's start.
void GamePage::ensureStudyPanels()
{
    // The two panels are always made together, so testing one covers both. refresh calls this on
    // each pass in study mode, and later passes end here.
    if (studyPanel_)
        return;
    studyPanel_ = new StudyPanel(c_, finishSetupAction(), false);
    area_->rightColumn()->setStudyPanel(studyPanel_);
    studyPortrait_ = new StudyPanel(c_, finishSetupAction(), true, area_);
    area_->setStudyPortraitPanel(studyPortrait_);
}

void GamePage::startUp()
{
    c_->setBackgroundEnabled(true);
    // The hooks are copied, two of them replaced and the whole set written back, so any other hook
    // already set on the controller stays.
    GameController::Hooks hooks = c_->hooks();
    // The session is held through a QPointer, which turns null when the session is deleted; a hook
    // called late then does nothing. The sound hook below works the same way.
    hooks.afterNewGame = [chat = QPointer<ChatSession>(chat_)] {
        if (chat)
            chat->resetForNewGame();
    };
    hooks.onStonePlaced = [sound = QPointer<SoundService>(sound_)] {
        if (sound)
            toolkit::startDetached(sound->playStone(), "落子声");
    };
    c_->setHooks(std::move(hooks));
    toolkit::startDetached(c_->loadStoneLabelMode(), "读取棋子标注");
    // Changes made before this connection are not heard; the refresh further down draws the state
    // reached by then.
    connect(c_, &toolkit::ChangeNotifier::changed, this, &GamePage::onControllerChange);
    wireSpeech();
    wireRecords();
    wireNotices();
    // A note on the engine's files while the engine runs (a configuration left as it was).
    connect(&EngineFileNotes::instance(), &EngineFileNotes::noted, this,
            [](const QString &note) { showAppToast(note, AppToastKind::info, 6s); });
    startAccountChain();
    refresh();
    // What the first frame does not show follows it: the sound files, the device's identity and
    // everything that goes to the network (setting up TLS alone costs a tenth of the start).
    whenFramed([this] {
        toolkit::startDetached(sound_->init(), "准备音效");
        startDeviceChain();
        GameRecordService::instance();  // from now on the offline records go up whenever a token is held
    });
}

void GamePage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), theme::color(theme::Role::page));
    // The timer of 0 ms lets this paint event return to the event loop before the follow-up runs,
    // and the flag keeps later paints from scheduling it again. Until the follow-up has run,
    // framed_ stays false, so a step that arrives in between is still queued.
    if (!firstFrameDone_) {
        firstFrameDone_ = true;
        QTimer::singleShot(0, this, &GamePage::afterFirstFrame);
    }
}

void GamePage::showEvent(QShowEvent *)
{
    setFocus();
}

void GamePage::afterFirstFrame()
{
    // Set before the loop, so that a step which itself calls whenFramed runs its inner step at
    // once; added to the list now, it would never be run, as the list is emptied only here.
    framed_ = true;
    // The list is moved out first, so the loop walks a vector that no step can change.
    for (auto &step : std::exchange(afterFrameSteps_, {}))
        step();
    // Only a game against the AI warms the engine up here, and only if it is not ready yet.
    if (c_->mode() == GameMode::vsAI && !c_->engineReady())
        toolkit::startDetached(c_->warmUpEngine(), "引擎预热");
    toolkit::startDetached(UpdaterService::checkInBackground(), "后台检查更新");
}

void GamePage::whenFramed(std::function<void()> step)
{
    if (framed_)
        step();
    else
        afterFrameSteps_.push_back(std::move(step));
}

void GamePage::restoreUnfinished()
{
    QPointer<GamePage> self(this);
    // The page is passed as a parameter, not captured: parameters are copied into the coroutine's
    // frame, while captures would die with this local lambda as soon as the method returns.
    auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
        const bool restored = co_await self->c_->restoreUnfinished();
        // The page may be closed during the wait, so self is tested again before the controller is
        // read through it.
        if (!restored || !self)
            co_return;
        toast(self->c_->mode() == GameMode::freePlay ? QStringLiteral("已恢复上次未下完的对局（自由模式，AI 不应手）")
                                                     : QStringLiteral("已恢复上次未下完的对局"));
    };
    toolkit::startDetached(run(self), "恢复未下完的对局");
}

void GamePage::toast(const QString &text, AppToastKind kind)
{
    showAppToast(text, kind, 1600ms);
}

bool GamePage::focusMode() const
{
    return area_->flags().focusMode;
}

void GamePage::setFocusMode(bool on)
{
    if (area_->flags().focusMode == on)
        return;
    area_->flags().focusMode = on;
    refresh();
}

// Runs on every controller notification. The three sync steps come before refresh because they
// change the flags and the panel that refresh then lays out; done after it, their effect would
// show only at the next refresh.
void GamePage::onControllerChange()
{
    syncReviewLayout();
    syncReviewPanel();
    syncPortraitDrawer();
    if (c_->toastMessage()) {
        // An error that stays set over several notifications is shown once. When the controller
        // clears it, the remembered text is dropped too, so the same error raised again later gets
        // a new toast.
        if (c_->toastMessage() != lastToastText_) {
            lastToastText_ = c_->toastMessage();
            showAppToast(*c_->toastMessage(), AppToastKind::error, 1600ms);
        }
    } else {
        lastToastText_.reset();
    }
    if (c_->aiPassedNotice()) {
        // The notice is used up here; left set, it would raise the toast again on each following
        // notification.
        c_->clearAiPassedNotice();
        toast(QStringLiteral("AI 停了一手：如果你也觉得下完了，点「停一手」即可自动数子分胜负；还有棋可下也可以继续落子"));
    }
    latchResult();
    refresh();
}

void GamePage::syncReviewLayout()
{
    auto &flags = area_->flags();
    // The strip of board tools sits under the right column, so the column is unfolded whenever a
    // state bar is due.
    if (stateBarFor(stateBarFlags(*c_)) != StateBar::none && flags.rightCollapsed)
        flags.rightCollapsed = false;
    if (c_->reviewing()) {
        // The optional tells "not in review" from a saved false. With the full left column before
        // a review, false is saved, the rail shows during the review and false is put back after
        // it. The saving happens on entry only, so the user may change both flags during the
        // review; the right column is not restored on exit.
        if (!savedLeftRail_) {
            savedLeftRail_ = flags.leftRail;
            flags.leftRail = true;
            flags.rightCollapsed = false;
        }
    } else if (savedLeftRail_) {
        flags.leftRail = *savedLeftRail_;
        savedLeftRail_.reset();
    }
}

ReviewPanel *GamePage::reviewPanel() const
{
    return reviewPanel_;
}

// The panel exists exactly while the controller reviews, and its pointer also marks which side of
// the change we are on: repeated notifications in the same state do nothing.
void GamePage::syncReviewPanel()
{
    if (c_->reviewing() && !reviewPanel_) {
        // Each review starts on the first tab with no comments.
        reviewSession_->reset();
        reviewPanel_ = new ReviewPanel(c_, llm_, tts_, reviewSession_, nullptr, area_->rightColumn());
        // The comment is asked with the engine's facts of the move (the controller outlives the panel).
        reviewPanel_->moveFacts = [controller = c_](int move) { return controller->reviewMoveFacts(move); };
        area_->rightColumn()->slot()->addWidget(reviewPanel_, 1);
    } else if (!c_->reviewing() && reviewPanel_) {
        // The exit button that ended the review may still be on the stack. Out of the column's
        // slot at once: the column shows whatever its slot holds.
        area_->rightColumn()->slot()->removeWidget(reviewPanel_);
        reviewPanel_->hide();
        reviewPanel_->deleteLater();
        // Cleared now although the deletion waits for the event loop, so a review begun before
        // then gets a panel of its own.
        reviewPanel_ = nullptr;
    }
}

// Acts only on a change of the trial or review state, so between changes the drawer stays where
// the user dragged it. A review's start opens it, a trial's start shuts it to show the board, and
// the end of a trial within the review opens it again.
void GamePage::syncPortraitDrawer()
{
    const bool trial = c_->reviewTrialActive();
    const bool review = c_->reviewing();
    if (trial == seenReviewTrial_ && review == seenReview_)
        return;
    const bool trialStarted = trial && !seenReviewTrial_;
    const bool trialEnded = !trial && seenReviewTrial_;
    const bool reviewStarted = review && !seenReview_;
    // Noted before the visibility test: a change on a hidden page counts as seen and does not move
    // the drawer when the page shows later.
    seenReviewTrial_ = trial;
    seenReview_ = review;
    if (!isVisible())
        return;
    auto &flags = area_->flags();
    std::optional<double> target;
    if (!trialStarted && (trialEnded || reviewStarted))
        target = layout::reviewOpenRatio(flags.drawerMax, flags.pageHeight);
    else if (trialStarted || !review)
        target = 0;  // a trial's start shuts the drawer, also when a review starts with it
    if (target && *target != flags.drawerRatio)
        flags.drawerRatio = *target;
}

void GamePage::refresh()
{
    model_ = buildModel();
    const bool focus = area_->flags().focusMode;
    header_->setVisible(!focus);
    header_->refresh(focus);
    const auto look = bannerLook(model_.banner);
    banner_->setVisible(!focus && look.has_value());
    // The look is set even in focus mode, where the banner is hidden, so it is current when focus
    // mode ends.
    if (look)
        banner_->setLook(*look, model_.noticeId);
    stateStrip_->refresh();
    stateStack_->refresh();
    if (c_->studyMode() && !c_->reviewing()) {
        ensureStudyPanels();
        studyPanel_->refresh();
        studyPortrait_->refresh();
    }
    area_->refresh(model_);
    // The chat shows outside review and study (their own panels take the column) and while no
    // whole-game analysis runs; in the portrait drawer its results count as seen only while open.
    chatPanel_->setVisible(!model_.analysing && !c_->reviewing() && !c_->studyMode());
    // After the area's refresh, since it reads the area's arrangement.
    syncPanelsToDrawer();
}

void GamePage::syncPanelsToDrawer()
{
    if (!chatPanel_)
        return;
    // In the portrait drawer the chat's results count as seen only while it is open, and the
    // panels show only the rows that fit the drawer's peek.
    const bool drawerShut = area_->arrangement() == layout::Arrangement::portrait && area_->flags().drawerRatio == 0;
    chatPanel_->setResultsVisible(!drawerShut);
    chatPanel_->setPeek(drawerShut);
    if (reviewPanel_)
        reviewPanel_->setPeek(drawerShut);
}

BoardPainter::Input GamePage::boardInput()
{
    // ownership_ is handed in from the page so that it lasts from one refresh to the next; a local
    // one would be new each time.
    return boardPainterInput(*c_, ownership_);
}

// Starts from an empty model on each call, so a field not set below keeps its default and nothing
// is carried over from the last refresh.
ScreenModel GamePage::buildModel()
{
    const GameController &c = *c_;
    const GoGame &game = *c.game();
    ScreenModel m;
    m.board = boardInput();
    m.boardSize = c.size();
    m.confirmVisible = c.confirmMove() && c.pendingMove().has_value();
    m.loadingRecommendedAt = c.loadingRecommendedAt();

    const int moves = int(game.moves().size());
    m.commands = CommandState{.over = c.isOver(),
                              .thinking = c.aiThinking(),
                              .reviewing = c.reviewing(),
                              .analysing = c.analysing(),
                              .analyseProgress = c.analyseProgress(),
                              .studyMode = c.studyMode(),
                              .canUndo = c.canUndo(),
                              .positionBusy = c.positionBusy(),
                              .moves = moves};
    m.title = StatusTitleInput{.reviewing = c.reviewing(),
                               .reviewResultText = c.reviewing() ? c.reviewResultText() : std::nullopt,
                               .reviewMoveCount = int(c.reviewMoves().size()),
                               .over = c.isOver(),
                               .blackToPlay = game.toPlay() != Stone::white,
                               .moves = moves};
    const std::optional<Notice> &notice = NoticeService::instance().banner.value();
    const std::optional<QString> noticeTitle = notice ? std::optional<QString>(notice->title) : std::nullopt;
    // -1 stands for no notice.
    m.noticeId = notice ? notice->id : -1;
    m.banner = BannerState{.setupMode = c.setupMode(),
                           .hasSetup = game.hasSetup(),
                           .errorMessage = c.errorMessage(),
                           .engineFailure = c.errorFailure(),
                           .vsAI = c.mode() == GameMode::vsAI,
                           .studyMode = c.studyMode(),
                           .reviewing = c.reviewing(),
                           .reviewTrialActive = c.reviewTrialActive(),
                           .engineRestarting = c.engineRestarting(),
                           .engineStartingNotice = c.engineStartingNotice(),
                           .engineFirstRunNotice = c.engineFirstRunNotice(),
                           .aiThinking = c.aiThinking(),
                           .noticeTitle = noticeTitle,
                           .rankLabel = c.rank().label,
                           .rankUnavailable = c.rankUnavailable(),
                           .humanBlack = c.humanColor() == Stone::black,
                           .capturedByBlack = c.capturedByBlack(),
                           .capturedByWhite = c.capturedByWhite()};
    // A judged result goes before the running evaluation: with a judged lead of 3.5 and an
    // evaluation of 2.0, 3.5 is shown. With neither, lead keeps the model's default.
    if (c.judgeResult())
        m.lead = c.judgeResult()->blackLead;
    else if (c.positionEval())
        m.lead = c.positionEval()->blackLead;
    m.capturedByBlack = c.capturedByBlack();
    m.capturedByWhite = c.capturedByWhite();
    m.vsAI = c.mode() == GameMode::vsAI;
    m.confirmMove = c.confirmMove();
    m.setupMode = c.setupMode();
    m.hasSetup = game.hasSetup();
    m.aiThinking = c.aiThinking();
    m.blackToPlay = game.toPlay() != Stone::white;
    m.moves = moves;
    // Wanting the territory is not enough: it counts as shown only once an evaluation with an
    // ownership map is there, and never in review.
    m.territoryShown = !c.reviewing() && c.showTerritory() && c.positionEval() && c.positionEval()->ownership;
    m.lookBackPinned = c.pinnedKey().has_value();
    m.boardWantsTaps = c.reviewTrialActive() || c.setupMode();
    m.stateBar = stateBarFor(stateBarFlags(c)) != StateBar::none;
    m.variationShown = !c.variationMoves().empty();
    m.analysing = c.analysing();
    m.analyseProgress = c.analyseProgress();
    m.speaking = tts_->speaking().value();
    return m;
}

ScreenActions GamePage::buildActions()
{
    ScreenActions a;
    a.newGame = [this] {
        // The usage report is detached, so the new game does not wait for it.
        toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("game_start")), "使用统计");
        c_->startShown(c_->newGame(), QStringLiteral("新对局"));
    };
    a.undo = [this] { c_->startShown(c_->undo(), QStringLiteral("悔棋")); };
    a.pass = [this] { c_->startShown(c_->pass(), QStringLiteral("停一手")); };
    a.setConfirmMove = [this](bool on) { c_->setConfirmMove(on); };
    a.judge = [this] { runJudge(); };
    a.resign = [this] { confirmResign(); };
    a.showResult = [this] { showResult(); };
    a.review = [this] { runReview(); };
    a.settings = [this] { showGameSettings(); };
    a.tapBoard = [this](QPointF at, QSizeF canvas) { onTapBoard(at, canvas); };
    a.commitPending = [this] { c_->startShown(c_->commitPending(), QStringLiteral("确认落子")); };
    a.hideTerritory = [this] { c_->toggleTerritory(); };
    a.clearLookBack = [this] { c_->clearPinnedSuggestions(); };
    a.stopVariation = [this] { c_->stopVariation(); };
    a.stopSpeech = [this] { toolkit::startDetached(tts_->stop(), "停止朗读"); };
    return a;
}

// The position is passed on with the size of the canvas it was measured on, as it can be turned
// into a board point only against that size.
void GamePage::onTapBoard(QPointF position, QSizeF canvas)
{
    dispatchBoardTap(*c_, position, canvas);
}
