#pragma once
// The game screen, the application's only screen: it owns the GameController, starts the engine
// after the first frame, restores the unfinished game, and shows the header place, the status
// banner and the layout area, refreshed on every controller notification.

#include "controller/game_controller.h"
#include "services/desktop/file_service.h"
#include "ui/game/screen_model.h"
#include "ui/kit/app_toast.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChatPanel;
class ChatSession;
class GameLayoutArea;
class GameSettingsDialog;
class HeaderBar;
class LlmService;
class ReviewPanel;
class ReviewSession;
class SoundService;
class StateBars;
class StudyPanel;
class StatusBanner;
class TtsService;
class QHBoxLayout;

class GamePage : public QWidget {
    Q_OBJECT
public:
    explicit GamePage(QWidget *parent = nullptr, GameController::EngineFactory engineFactory = {});
    ~GamePage() override;

    GameController *controller() const { return c_; }
    SoundService *sound() const { return sound_; }
    TtsService *tts() const { return tts_; }
    ChatSession *chatSession() const { return chat_; }
    ChatPanel *chatPanel() const { return chatPanel_; }
    GameLayoutArea *layoutArea() const { return area_; }
    ReviewSession *reviewSession() const { return reviewSession_; }
    // The review panel, present while the controller reviews.
    ReviewPanel *reviewPanel() const;
    // The header bar at the top of the page; features plug into its actions.
    HeaderBar *headerBar() const { return header_; }

    // Focus mode: only the board, a status pill and an exit button.
    bool focusMode() const;
    void setFocusMode(bool on);

    // The model the views showed at the last refresh.
    const ScreenModel &model() const { return model_; }

    // The cloud records (game_page_records.cpp): the upload of the current game (finished, or
    // unfinished before it is replaced), the review summary, and a record opened from the history
    // for review.
    QCoro::Task<> uploadGameRecord(bool finished = true);
    void uploadReviewSummary();
    void openHistory();

    // The toast of the game screen: 1600 ms.
    static void toast(const QString &text, AppToastKind kind = AppToastKind::info);

    // The game-flow actions (game_page_flow.cpp): each opens its dialog or file chooser and
    // returns at once.
    void confirmResign();
    void runJudge();
    void showResult();
    void runReview();
    void openGame();
    void saveGame();
    void showGameSettings();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void startUp();
    // The board toolbars, the stone-label selector, the opponent card and the study panels.
    void buildSetupAndSettings();
    void afterFirstFrame();
    // Runs the step once the page's first frame is up (at once after it): the start-up chain may
    // finish before the window shows, and what it puts on screen must wait for it.
    void whenFramed(std::function<void()> step);
    void onControllerChange();
    void syncReviewLayout();
    void syncPortraitDrawer();
    void syncReviewPanel();
    void syncPanelsToDrawer();
    void refresh();
    ScreenModel buildModel();
    BoardPainter::Input boardInput();
    ScreenActions buildActions();
    void onTapBoard(QPointF position, QSizeF canvas);
    void restoreUnfinished();
    std::function<void()> finishSetupAction();
    void ensureStudyPanels();
    // The header's actions and the shell's start-up steps (game_page_shell.cpp).
    void wireHeader();
    // The account button's entries and the account chain at start-up (game_page_account.cpp).
    void wireAccount();
    void startAccountChain();
    void chooseMode(int choice);
    void startDeviceChain();
    void checkUpdateManually();
    void latchResult();
    void dismissSettingsIfRedundant();
    void wireSettings();
    void wireSpeech();
    void onAuthChange();
    void handleUserSwitch();
    // The backend's notices on the banner (game_page_notices.cpp).
    void wireNotices();
    void wireRecords();
    void startNotices();
    void pushNoticeBannerWhenFree();
    void showBannerThenWatchFirstMove();
    void clearBannerWaiter();

    SoundService *sound_ = nullptr;
    TtsService *tts_ = nullptr;
    GameController *c_ = nullptr;
    HeaderBar *header_ = nullptr;
    LlmService *llm_ = nullptr;
    ChatSession *chat_ = nullptr;
    ChatPanel *chatPanel_ = nullptr;
    StatusBanner *banner_ = nullptr;
    GameLayoutArea *area_ = nullptr;
    StateBars *stateStrip_ = nullptr;
    StateBars *stateStack_ = nullptr;
    StudyPanel *studyPanel_ = nullptr;
    StudyPanel *studyPortrait_ = nullptr;
    ReviewSession *reviewSession_ = nullptr;
    QPointer<ReviewPanel> reviewPanel_;
    ScreenModel model_;

    std::optional<QString> lastToastText_;
    std::optional<qint64> lastUserId_;
    std::optional<bool> savedLeftRail_;
    bool seenReviewTrial_ = false;
    bool seenReview_ = false;
    bool firstFrameDone_ = false;
    bool framed_ = false;  // the first frame is painted and its follow-up ran
    std::vector<std::function<void()>> afterFrameSteps_;
    std::vector<std::weak_ptr<const GoGame>> resultShownFor_;  // the ended games whose result was scheduled
    FileService files_;
    QPointer<GameSettingsDialog> settingsDialog_;
    QMetaObject::Connection bannerWaiter_;  // the one controller listener of the notice scheduling
    BoardPainter::List<double> ownership_;  // kept while the map is unchanged: no needless repaint
};
