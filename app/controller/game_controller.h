#pragma once
// GameController: the observable model behind the game screen. It holds the current game and every
// piece of state the screen and the coach show, performs every operation of the game flow and is
// the only client of the engine. Views read its fields directly and rebuild on changed().
//
// One class over several .cpp files, one concern each:
//   game_controller_model.cpp    construction, disposal, hooks, seams
//   game_controller_flow.cpp     new game, modes, moves, undo, endings, SGF, labels, pins
//   game_controller_engine.cpp   the shared engine start, synchronisation, the AI's turn
//   game_controller_resume.cpp   saving and restoring the unfinished game
//   game_controller_setup.cpp, _background.cpp, _analysis.cpp, _review.cpp, _requests.cpp:
//                                set-up, study, trial, background and whole-game analysis,
//                                review and variations, engine requests
// Pure helpers (result sentences, label lists, keys) are in game_texts.h.
//
// Every coroutine here re-checks after each wait that the controller still exists (QPointer) and
// that the game it began on is still the current one (gameGeneration).

#include "coach/move_facts_result.h"
#include "controller/engine_lease.h"
#include "controller/game_records.h"
#include "controller/shared_result.h"
#include "core/go_board.h"
#include "core/go_game.h"
#include "core/sgf.h"
#include "engine/go_engine.h"
#include "toolkit/observable.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

class QTimer;

class GameController : public toolkit::ChangeNotifier {
    Q_OBJECT

public:
    // Builds (does not start) the one engine. The default builds the bundled KataGo engine.
    using EngineFactory = std::function<QCoro::Task<std::unique_ptr<GoEngine>>()>;

    // The saved game of one mode. Holds the game object itself, not a copy.
    struct GameSnapshot {
        std::shared_ptr<GoGame> game;
        Stone humanColor = Stone::black;
        std::optional<Point> lastMove;
        std::optional<Stone> resignedColor;
        std::optional<BoardEval> judgeResult;
        bool judgeAccepted = false;
        int capturedByWhite = 0;
        int capturedByBlack = 0;
        std::optional<BoardEval> positionEval;
        std::optional<Point> pendingMove;
        std::vector<MoveSuggestion> suggestions;
        std::vector<PinnedSuggestion> pinnedSuggestions;
        std::optional<int> pinnedKey;
        std::optional<qint64> cloudGameId;
        bool isRecord = false;
        bool reviewOnly = false;
        std::optional<QString> recordResult;
    };

    explicit GameController(EngineFactory engineFactory = {}, QObject *parent = nullptr);
    ~GameController() override;

    // Cancels the timers and asks a running engine to stop without waiting. Idempotent; the
    // destructor calls it too.
    void dispose();
    bool disposed() const { return disposed_; }

    // ---------------------------------------------------------------------------------------
    // Seams to services of other layers. Installed by the game screen; the defaults stand for
    // "nobody signed in", no telemetry and the generic player name.
    // ---------------------------------------------------------------------------------------
    std::function<std::optional<qint64>()> currentUserId;
    std::function<QString()> listenerName;
    std::function<void(const QString &event, const QVariantMap &payload)> reportEvent;
    std::function<void(const QString &kind, int visits, qint64 durationMs)> reportPerf;

    // ---------------------------------------------------------------------------------------
    // Fields (the whole model, in declaration order). Views read them; only the controller
    // writes them.
    // ---------------------------------------------------------------------------------------
    int size = 19;
    double komi = 7.5;
    GameMode mode = GameMode::vsAI;
    Stone humanColor = Stone::black;
    HumanRank rank = defaultHumanRank();
    std::shared_ptr<GoGame> game;
    std::shared_ptr<GoEngine> engine;
    bool aiThinking = false;
    bool engineStartingNotice = false;
    bool engineFirstRunNotice = false;
    std::optional<Stone> resignedColor;
    bool aiPassedNotice = false;
    std::optional<QString> errorMessage;
    std::optional<Point> lastMove;
    int capturedByWhite = 0;
    int capturedByBlack = 0;
    std::optional<QString> toastMessage;

    // Hooks: a stone was placed (never for a pass); the game is about to be replaced (awaited);
    // a new game has begun.
    std::function<void()> onStonePlaced;

    bool confirmMove = false;
    std::optional<Point> pendingMove;
    std::optional<BoardEval> positionEval;
    std::optional<BoardEval> judgeResult;
    std::vector<MoveSuggestion> suggestions;
    bool suggesting = false;
    std::vector<PinnedSuggestion> pinnedSuggestions;
    std::optional<int> pinnedKey;

    // Variation shown on the board.
    std::vector<Point> variationMoves;
    Stone variationFirstColor = Stone::black;
    QString variationTitle;
    int variationStep = 0;
    QTimer *variationTimer = nullptr;

    // Trial play.
    bool trialActive = false;
    int trialStart = 0;

    // Review.
    bool reviewing = false;
    int reviewCursor = 0;
    bool reviewBusy = false;
    std::vector<Move> reviewMoves;
    std::shared_ptr<GoGame> reviewGame;
    int engineReviewPos = -1;
    int engineSyncedMoves = -1;
    int engineSyncedEpoch = -1;
    std::map<int, std::vector<VariationCandidate>> reviewCandidates;
    bool reviewTrialActive = false;
    int reviewTrialStart = 0;
    int selectedCandidate = 0;
    std::optional<Point> variationReplacedPoint;
    bool variationIsActual = false;
    int variationOffset = 0;
    std::optional<int> loadingRecommendedAt;

    bool positionBusy = false;
    bool showTerritory = true;
    std::vector<MoveAnalysis> analyses;
    bool analysing = false;
    double analyseProgress = 0;
    bool judgeAccepted = false;
    std::map<GameMode, GameSnapshot> modeSnapshots;

    // Set-up and study.
    bool setupMode = false;
    Stone setupBrush = Stone::black;
    std::optional<GoBoard> setupBackupBoard;
    std::optional<Point> setupBackupLastMove;
    std::vector<GoBoard> setupUndo;
    bool studyMode = false;

    std::function<QCoro::Task<>()> beforeGameChange;
    std::function<void()> afterNewGame;

    std::optional<qint64> cloudGameId;
    bool restoring = false;
    bool isRecord = false;
    std::optional<Stone> reviewFocus;
    std::optional<QString> recordResult;
    bool reviewOnly = false;
    StoneLabelMode stoneLabelMode = StoneLabelMode::none;
    std::optional<PositionAnalysis> deepAnalysisCache;
    int deepAnalysisKey = 0;
    std::vector<CoachEvent> events;

    // Background analysis.
    std::vector<int> bgQueue;
    bool bgRunning = false;
    bool bgPreempting = false;
    std::optional<CompletionSignal> bgCompleter;
    int engineBusy = 0;
    std::map<QString, MoveFactsResult> bgFacts;
    bool bgEnabled = false;
    std::map<int, QString> reviewFactsCache;

    // Live review and whole-game analysis.
    std::vector<MoveAnalysis> liveAnalyses;
    std::vector<Move> liveMoves;
    std::map<QString, QString> worstFactsCache;
    bool liveReviewBusy = false;
    int analyseGeneration = 0;
    std::optional<CompletionSignal> analyseCompleter;

    // Engine start.
    bool engineRestarting = false;
    std::optional<SharedResult<bool>> engineStartFuture;
    QTimer *engineStartingTimer = nullptr;
    QTimer *engineFirstRunTimer = nullptr;

    // Delays of the two engine start notices (ms).
    int startingNoticeDelayMs = 700;
    int firstRunNoticeDelayMs = 25000;

    // Raised by every replacement of the game (new game, load, restore, mode switch, user switch,
    // problem restart): work begun on an older generation drops its result.
    int gameGeneration = 0;

    // ---------------------------------------------------------------------------------------
    // Game flow
    // ---------------------------------------------------------------------------------------
    bool isOver() const;
    bool isHumanTurn() const;
    bool canUndo() const;

    QCoro::Task<> newGame(std::optional<int> size = std::nullopt);
    QCoro::Task<> setMode(GameMode mode);
    QCoro::Task<> setHumanColor(Stone color);
    QCoro::Task<> setRank(HumanRank rank);
    QCoro::Task<bool> humanPlay(Point point);
    QCoro::Task<> tapPoint(Point point);
    QCoro::Task<> commitPending();
    void setConfirmMove(bool on);
    QCoro::Task<> pass();
    QCoro::Task<> undo();
    void resign();
    void acceptJudge();
    void dismissJudge();
    QString resultText() const;
    ScoreResult score() const;
    // Throws CoreError only for a game that no record can hold (never for a game built here).
    QString exportSgf() const;
    // Throws SgfImportError for a record whose board no game here can hold.
    QCoro::Task<> importSgf(QString text, std::optional<Stone> reviewFocus = std::nullopt,
                            bool reviewOnly = false);
    QCoro::Task<> discardForUserSwitch();
    QCoro::Task<> setStoneLabelMode(StoneLabelMode mode);
    QCoro::Task<> loadStoneLabelMode();
    std::vector<LabelMark> stoneLabels(const std::unordered_set<Point> &exclude = {}) const;
    void toggleTerritory();
    void pinSuggestions(int key, std::vector<PinnedSuggestion> marks);
    void clearPinnedSuggestions();
    struct SuggestionItem {
        int order = 0;
        Point point;
        std::vector<Point> pv;
    };
    void restoreSuggestions(const std::vector<SuggestionItem> &items);

    // ---------------------------------------------------------------------------------------
    // Engine driving
    // ---------------------------------------------------------------------------------------
    bool engineReady() const;
    QCoro::Task<> warmUpEngine();

    // ---------------------------------------------------------------------------------------
    // Unfinished game
    // ---------------------------------------------------------------------------------------
    void persistResume();
    QCoro::Task<bool> restoreUnfinished();

    // ---------------------------------------------------------------------------------------
    // Set-up, study and trial play
    // ---------------------------------------------------------------------------------------
    void cancelSetup();

    // ---------------------------------------------------------------------------------------
    // Background analysis, whole-game analysis, live review
    // ---------------------------------------------------------------------------------------

    // ---------------------------------------------------------------------------------------
    // Review mode and variations
    // ---------------------------------------------------------------------------------------
    QCoro::Task<> exitReview();
    void stopVariation();

    // ---------------------------------------------------------------------------------------
    // Engine requests
    // ---------------------------------------------------------------------------------------

    // ---------------------------------------------------------------------------------------
    // Coach fact sheets
    // ---------------------------------------------------------------------------------------

    // The player names of saved records: (black, white).
    std::pair<QString, QString> playerNames() const;
    // Number of engine builds so far (tests and diagnostics).
    int engineBuilds() const { return engineBuilds_; }

private:
    friend struct GameControllerTestAccess;

    // Game flow internals.
    // In vsAI with the AI to move and nothing running: its turn is due.
    bool aiDue() const;
    void recordMove(Stone color, Point point, int capturedCount);
    void logEvent(QString text);
    void clearEvents();
    void recomputeCaptured();
    void rebuildGameFrom(const SgfGame &record);
    void blankGame();
    GameSnapshot snapshot() const;
    void restore(const GameSnapshot &snap);
    void replaceGame(std::shared_ptr<GoGame> next);
    void clearGameMarks();

    // Engine driving internals.
    // Runs a foreground engine job. Name a job that captures anything by value in a local and
    // pass it with std::move: g++ 12 destroys a lambda temporary inside a co_await twice.
    template <typename F>
    auto withEngine(F job) -> decltype(job());
    QCoro::Task<bool> ensureEngine(bool silent = false);
    QCoro::Task<bool> startEngine();
    void reportEngineReady(QElapsedTimer stopwatch);
    QCoro::Task<bool> ensureEngineSynced();
    QCoro::Task<> resyncEngine();
    // The caller holds the engine lease.
    QCoro::Task<> resyncEngineRaw();
    QCoro::Task<> aiTurn();
    QCoro::Task<> aiTurnOnce(std::shared_ptr<GoGame> turnGame, int generation);
    static bool isEngineDead(const std::exception_ptr &failure);
    QCoro::Task<bool> restartEngineAfterCrash();
    void sendPerf(const QString &kind, int visits, QElapsedTimer stopwatch);
    static constexpr int visitsMove = 40;
    void startNoticeTimers();
    void stopNoticeTimers();

    // Unfinished game internals.
    QCoro::Task<bool> restoreUnfinishedInner();

    // Seams of the analysis and background work (their own files hold the real behaviour).
    void invalidateAnalysis();
    void enqueueBackground(int moveNumber);
    void kickBackground();
    QCoro::Task<> preemptBackground();
    QCoro::Task<> resetBackground();
    QCoro::Task<> warmLiveReview();

    EngineFactory engineFactory_;
    EngineLeaseQueue engineLease_;
    int engineBuilds_ = 0;
    int aiTurnSerial_ = 0;
    bool disposed_ = false;
};

template <typename F>
auto GameController::withEngine(F job) -> decltype(job())
{
    // A foreground job holds background analysis off while it runs, also when it fails.
    QPointer<GameController> self(this);
    co_await preemptBackground();
    if (!self)
        throw GoEngineException(QStringLiteral("对局已关闭"));
    ++engineBusy;
    struct Release {
        QPointer<GameController> self;
        ~Release()
        {
            if (self) {
                --self->engineBusy;
                self->kickBackground();
            }
        }
    } release{self};
    co_return co_await job();
}

// A record that no game here can hold; the message is for the user.
class SgfImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
