#pragma once
// GameController: the observable model behind the game screen. It holds the current game and every
// piece of state the screen and the coach show, performs every operation of the game flow and is
// the only client of the engine. Views read its fields and rebuild on changed(); the game's own
// state, the review's and the engine belief are value groups (controller_state.h) that only the
// controller writes: each reset of one is one assignment of a fresh value.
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
#include "controller/background_analyzer.h"
#include "controller/controller_state.h"
#include "controller/game_types.h"
#include "controller/shared_result.h"
#include "controller/variation_player.h"
#include "core/go_board.h"
#include "core/go_game.h"
#include "core/sgf.h"
#include "engine/go_engine.h"
#include "toolkit/fifo_lock.h"
#include "toolkit/observable.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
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

    explicit GameController(EngineFactory engineFactory = {}, QObject *parent = nullptr);
    ~GameController() override;

    // Cancels the timers and asks a running engine to stop without waiting. Idempotent; the
    // destructor calls it too.
    void dispose();
    bool disposed() const { return disposed_; }

    // ---------------------------------------------------------------------------------------
    // Services the controller reads and reports to. The defaults are the account (owner of the
    // unfinished game, the listener's name) and the device telemetry; tests replace them.
    // ---------------------------------------------------------------------------------------
    std::function<std::optional<qint64>()> currentUserId;
    std::function<QString()> listenerName;
    std::function<void(const QString &event, const QVariantMap &payload)> reportEvent;
    std::function<void(const QString &kind, int visits, qint64 durationMs)> reportPerf;

    // The grouped state, read-only outside the controller.
    const GameState &gameState() const { return state_; }
    const ReviewState &reviewState() const { return review_; }
    const EngineBelief &engineBelief() const { return belief_; }
    const VariationPlayer &variation() const { return variation_; }
    const BackgroundAnalyzer &background() const { return background_; }

private:
    GameState state_;
    ReviewState review_;
    EngineBelief belief_;
    VariationPlayer variation_;
    // Every sequence that moves the position the engine holds runs under this lock, so two such
    // sequences never interleave their commands. Not re-entrant.
    toolkit::FifoLock engineLease_;
    BackgroundAnalyzer background_{engineLease_};

public:
    // ---------------------------------------------------------------------------------------
    // Fields (the whole model, in declaration order). Views read them; only the controller
    // writes them. The game's and the review's own state are read-only views of the groups
    // above.
    // ---------------------------------------------------------------------------------------
    int size = 19;
    double komi = 7.5;
    GameMode mode = GameMode::vsAI;
    const Stone &humanColor = state_.humanColor;
    HumanRank rank = defaultHumanRank();
    // What the last started engine said of its ranks; kept while a new one starts. When it is
    // unavailable the picker keeps `rank`, but the screen and the record do not claim it.
    RankSupport rankSupport = RankSupport::unknown;
    bool rankUnavailable() const { return rankSupport == RankSupport::unavailable; }
    // The rank the AI plays, as the record and the cloud name it: none when the engine cannot
    // play ranks.
    std::optional<HumanRank> playedRank() const
    {
        return rankUnavailable() ? std::nullopt : std::optional<HumanRank>(rank);
    }
    const std::shared_ptr<GoGame> &game = state_.game;
    std::shared_ptr<GoEngine> engine;
    bool aiThinking = false;
    bool engineStartingNotice = false;
    bool engineFirstRunNotice = false;
    const std::optional<Stone> &resignedColor = state_.resignedColor;
    bool aiPassedNotice = false;
    std::optional<QString> errorMessage;
    const std::optional<Point> &lastMove = state_.lastMove;
    const int &capturedByWhite = state_.capturedByWhite;
    const int &capturedByBlack = state_.capturedByBlack;
    std::optional<QString> toastMessage;

    // Hooks: a stone was placed (never for a pass); the game is about to be replaced (awaited);
    // a new game has begun.
    std::function<void()> onStonePlaced;

    bool confirmMove = false;
    const std::optional<Point> &pendingMove = state_.pendingMove;
    const std::optional<BoardEval> &positionEval = state_.positionEval;
    const std::optional<BoardEval> &judgeResult = state_.judgeResult;
    const std::vector<MoveSuggestion> &suggestions = state_.suggestions;
    bool suggesting = false;
    const std::vector<PinnedSuggestion> &pinnedSuggestions = state_.pinnedSuggestions;
    const std::optional<int> &pinnedKey = state_.pinnedKey;

    // Variation shown on the board (the variation player's line).
    const std::vector<Point> &variationMoves = variation_.line().moves;
    const Stone &variationFirstColor = variation_.line().firstColor;
    const QString &variationTitle = variation_.line().title;
    const int &variationStep = variation_.line().step;

    // Trial play.
    bool trialActive = false;
    int trialStart = 0;

    // Review.
    const bool &reviewing = review_.reviewing;
    const int &reviewCursor = review_.cursor;
    bool reviewBusy = false;
    const std::vector<Move> &reviewMoves = review_.moves;
    const std::shared_ptr<GoGame> &reviewGame = review_.board;
    const std::map<int, std::vector<VariationCandidate>> &reviewCandidates = review_.candidates;
    const bool &reviewTrialActive = review_.trialActive;
    const int &reviewTrialStart = review_.trialStart;
    const int &selectedCandidate = review_.selectedCandidate;
    const std::optional<Point> &variationReplacedPoint = variation_.line().replacedPoint;
    const bool &variationIsActual = variation_.line().isActual;
    const int &variationOffset = variation_.line().offset;
    std::optional<int> loadingRecommendedAt;

    bool positionBusy = false;
    bool showTerritory = true;
    std::vector<MoveAnalysis> analyses;
    bool analysing = false;
    double analyseProgress = 0;
    const bool &judgeAccepted = state_.judgeAccepted;
    // The game each mode left when the other was chosen.
    std::map<GameMode, GameState> modeSnapshots;

    // Set-up and study.
    bool setupMode = false;
    Stone setupBrush = Stone::black;
    std::optional<GoBoard> setupBackupBoard;
    std::optional<Point> setupBackupLastMove;
    std::vector<GoBoard> setupUndo;
    bool studyMode = false;

    std::function<QCoro::Task<>()> beforeGameChange;
    std::function<void()> afterNewGame;

    const std::optional<qint64> &cloudGameId = state_.cloudGameId;
    const bool &cloudUploaded = state_.cloudUploaded;
    const std::optional<QString> &recordKey = state_.recordKey;
    bool restoring = false;
    const bool &isRecord = state_.isRecord;
    const std::optional<Stone> &reviewFocus = state_.reviewFocus;
    const std::optional<QString> &recordResult = state_.recordResult;
    const bool &reviewOnly = state_.reviewOnly;
    StoneLabelMode stoneLabelMode = StoneLabelMode::none;
    std::optional<PositionAnalysis> deepAnalysisCache;
    qint64 deepAnalysisKey = 0;
    std::vector<CoachEvent> events;

    // Background analysis (the analyzer's state). It runs only while enabled; the game screen
    // enables it.
    const std::vector<int> &bgQueue = background_.state().queue;
    const bool &bgRunning = background_.state().running;
    const bool &bgPreempting = background_.state().preempting;
    const std::optional<CompletionSignal> &bgCompleter = background_.state().jobEnd;
    const int &engineBusy = background_.state().foregroundJobs;
    const std::map<QString, MoveFactsResult> &bgFacts = background_.state().facts;
    const bool &bgEnabled = background_.state().enabled;
    void setBackgroundEnabled(bool on) { background_.setEnabled(on); }
    const std::map<int, QString> &reviewFactsCache = review_.factsCache;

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
    // The cloud record of `game`, the current game or one a mode keeps aside (see GameState). A
    // game no longer held (or none) is left alone: an answer that comes late never lands on another.
    void setCloudRecord(const GoGame *game, std::optional<qint64> id, bool uploaded);
    // The current game's record key, made on first use (see GameState::recordKey).
    QString ensureRecordKey();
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
    QCoro::Task<> importSgf(QString text, std::optional<Stone> reviewFocus = std::nullopt, bool reviewOnly = false);
    // The same for a record already parsed (a file read off the UI thread).
    QCoro::Task<> importRecord(SgfGame record, std::optional<Stone> reviewFocus = std::nullopt,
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
    void enterSetup();
    void setSetupBrush(Stone colour);
    // Points off the board are ignored.
    void setupStoneAt(int x, int y);
    void undoSetup();
    bool canUndoSetup() const;
    void clearSetupBoard();
    void cancelSetup();
    // The stones removed as dead. A second call while the first still runs answers nothing.
    QCoro::Task<std::vector<Point>> commitSetup(Stone side);
    std::optional<std::vector<MoveNumberMark>> setupMoveNumbers() const;
    QCoro::Task<> enterStudy();
    void studyNextProblem();
    void restartProblem();
    QCoro::Task<> startTrial(Point point);
    QCoro::Task<> trialUndo();
    bool canTrialUndo() const;
    // Refused while the AI answers a trial move.
    QCoro::Task<> exitTrial();
    std::vector<MoveNumberMark> trialMoves() const;

    // ---------------------------------------------------------------------------------------
    // Background analysis, whole-game analysis, live review
    // ---------------------------------------------------------------------------------------

    // Computes the coach's facts of move n: the engine holds the position before move n when it
    // is called and the position after it when it ends; `cancelled` answers whether to cut the
    // work short. The controller installs moveFactsOnEngine; background analysis runs only while
    // a source is installed.
    // (Arguments by reference: they live in the caller's frame for the whole call.)
    using MoveFactsSource =
        std::function<QCoro::Task<std::optional<MoveFactsResult>>(GameController &, const std::vector<Move> &moves,
                                                                  int n, const std::function<bool()> &cancelled)>;
    MoveFactsSource moveFacts;

    QCoro::Task<> analyzeGame();
    // Whether `analyses` belongs to the game as it is now (same moves); otherwise it counts as absent.
    bool analysesCoverGame() const;
    QCoro::Task<std::optional<std::vector<MoveAnalysis>>>
    ensureLiveReview(std::chrono::milliseconds budget = std::chrono::seconds(4), bool fromAiTurn = false);
    int alignedPrefix() const;
    static QString moveSig(const std::vector<Move> &moves);
    QString prefixKey(int n) const;

    // ---------------------------------------------------------------------------------------
    // Review mode and variations
    // ---------------------------------------------------------------------------------------
    QCoro::Task<> enterReview();
    // Refused while a review request runs (reviewBusy).
    QCoro::Task<> exitReview();
    // Both refused during review trial and while a review request runs.
    void reviewSeek(int n);
    void reviewStep(int delta);
    int reviewTotal() const;
    std::optional<QString> reviewResultText() const;
    std::optional<Point> reviewLastMove() const;
    QCoro::Task<> reviewStartTrial();
    QCoro::Task<> reviewTrialPlay(Point point);
    QCoro::Task<> reviewTrialUndo();
    QCoro::Task<> reviewExitTrial();
    bool canReviewTrialUndo() const;
    std::vector<MoveNumberMark> reviewTrialMoves() const;
    std::optional<Point> reviewTrialLastMove() const;

    void startVariation(std::vector<Point> points, Stone firstColor, QString title, bool autoPlay = true,
                        int initialStep = 1);
    void stopVariation();
    void variationFirst();
    void variationPrev();
    void variationNext();
    void variationLast();
    void variationTogglePlay();
    bool variationPlaying() const;
    bool showingVariation() const;
    std::vector<NumberedStone> variationStones() const;
    std::vector<VariationCandidate> variationCandidates() const;
    void selectVariationCandidate(int i);
    QCoro::Task<> reviewShowVariation(int initialStep = 1);
    QCoro::Task<> reviewShowRecommendedBefore(int n);
    void reviewShowActualFrom(int n);
    bool engineSupportsVariation() const { return true; }
    // Bring the engine to the review line after n moves (takes the engine lease for it).
    QCoro::Task<> syncEngineToMove(int n);
    QCoro::Task<> syncEngineToCursor();

    // ---------------------------------------------------------------------------------------
    // Engine requests
    // ---------------------------------------------------------------------------------------
    QCoro::Task<> requestJudge();
    QCoro::Task<> ensureFinalScore();
    QCoro::Task<> requestAnalysis();
    QCoro::Task<> requestSuggestions();
    QCoro::Task<std::optional<PositionAnalysis>> quietDeepAnalyze();
    QCoro::Task<std::optional<BoardEval>> quietEvaluate();
    // The cached deep analysis when it belongs to the present position.
    std::optional<PositionAnalysis> deepAnalysis() const;
    // The colour to move and every point of the board (see analysismath::boardKey).
    qint64 boardKey() const;

    // ---------------------------------------------------------------------------------------
    // Coach fact sheets (game_controller_facts.cpp)
    // ---------------------------------------------------------------------------------------
    // One facts text per candidate of the analysis, for the given board and side to move.
    static QStringList candidateFacts(const PositionAnalysis &analysis, const GoBoard &board, int size, Stone toMove,
                                      int nextMove);
    // The zone overview, the groups to watch and the most urgent move; none without ownership.
    std::optional<QString> evalFacts() const;
    // The candidates of the cached deep analysis of this position (empty without one).
    QStringList suggestionFacts() const;
    // The background facts of move n of the game; none outside 1..moves.
    std::optional<MoveFactsResult> liveFactsAt(int n) const;
    // The facts of the last two moves already analysed in the background, with their heading.
    QString recentMoveFacts() const;
    // The ownership map after each move that the background facts cover.
    std::map<int, std::vector<double>> ownershipTimeline() const;
    QString timelineFacts() const;
    // The focus colour's biggest mistake in detail, computed once per game prefix.
    QCoro::Task<std::optional<QString>> worstMoveFacts(std::vector<MoveAnalysis> analyses);
    QString liveReviewFacts(const std::vector<MoveAnalysis> &analyses) const;
    // What the asked point would give after the prefix (played alternately), against `compare`.
    QCoro::Task<std::optional<QString>> whatIfFacts(Point asked, std::optional<Point> compare,
                                                    std::vector<Point> prefix, std::optional<Stone> color,
                                                    QString title);
    QString situationBrief() const;
    QString eventsBrief() const;
    std::optional<QString> variationBrief() const;
    // The game has set-up stones, 1 to 24 stones stand on the board, all within an 8 x 8 box.
    bool isLocalProblem() const;
    // Facts of move n of `moves`. The caller holds the engine lease and the engine holds the
    // position before move n; move n is played on the engine whatever the outcome (not for a
    // pass). `cancelled` is asked between the analysis and the evaluation.
    QCoro::Task<std::optional<MoveFactsResult>> moveFactsOnEngine(std::vector<Move> moves, int n,
                                                                  std::function<bool()> cancelled = {});
    QCoro::Task<std::optional<QString>> moveFactsText(std::vector<Move> moves, int n);
    // Facts of move n of the reviewed record, for the review panel's comment: cached per move,
    // taken from the background facts when the record is the game itself, else computed with the
    // engine brought to the position before the move. None outside review or for a pass.
    QCoro::Task<std::optional<QString>> reviewMoveFacts(int n);

    // The side whose play the review and the coach judge: a loaded record's user colour (may be
    // unset), else the human's colour against the AI, else none (free play: both sides count).
    std::optional<Stone> focusColor() const;

    // The player names of saved records: (black, white).
    std::pair<QString, QString> playerNames() const;
    // Number of engine builds so far (tests and diagnostics).
    int engineBuilds() const { return engineBuilds_; }

private:
    friend struct GameControllerTestAccess;

    // Game flow internals.
    // A new game of the given size (else the present one) with the human playing `human` (else
    // the present colour), after the game it replaces has been handed over.
    QCoro::Task<> beginGame(std::optional<int> size, std::optional<Stone> human);
    // In vsAI with the AI to move and nothing running: its turn is due.
    bool aiDue() const;
    void recordMove(Stone color, Point point, int capturedCount);
    void logEvent(QString text);
    void clearEvents();
    void recomputeCaptured();
    // Leaves review and its variation; the review's own state starts afresh.
    void leaveReviewState();
    // Puts `next` in place of the current game's state: the one way the game is replaced.
    void replaceState(GameState next);

    // Engine driving internals.
    // Runs a foreground engine job. A job that captures a value with a destructor is a named
    // local passed with std::move (see "Temporaries in co_await expressions" in CONTRIBUTING.md).
    template <typename F>
    auto withEngine(F job) -> decltype(job());
    QCoro::Task<bool> ensureEngine(bool silent = false);
    QCoro::Task<bool> startEngine();
    void reportEngineReady(QElapsedTimer stopwatch);
    QCoro::Task<bool> ensureEngineSynced();
    QCoro::Task<> resyncEngine();
    // The whole game played again on the engine from an empty board; the caller holds the lease.
    QCoro::Task<> replayGameOnEngine();
    // After a failed quiet sequence (the caller holds the lease): the engine back on the game's
    // position; when that fails too, the next engine request starts over from a full replay.
    QCoro::Task<> resyncAfterFailure();
    QCoro::Task<> aiTurn();
    // One attempt at the AI's move on `turnGame` (aiTurn retries once after an engine crash).
    QCoro::Task<> playOneAiMove(std::shared_ptr<GoGame> turnGame, int generation);
    static bool isEngineDead(const std::exception_ptr &failure);
    QCoro::Task<bool> restartEngineAfterCrash();
    // The game is left while the AI's turn waits on the engine (a new game, a mode switch): the
    // engine is stopped, which ends the wait, and a new one starts, as after a failed move.
    void leaveAiTurn();
    void sendPerf(const QString &kind, int visits, QElapsedTimer stopwatch);
    static constexpr int visitsMove = 40;
    void startNoticeTimers();
    void stopNoticeTimers();

    // Unfinished game internals.
    // Reads the stored game and puts it in place (restoreUnfinished guards against a second run).
    QCoro::Task<bool> loadUnfinishedGame();

    // Seams of the analysis and background work (their own files hold the real behaviour).
    void invalidateAnalysis();
    void enqueueBackground(int moveNumber);
    void kickBackground();
    QCoro::Task<> preemptBackground();
    QCoro::Task<> resetBackground();
    // Interrupts the background and takes the engine lease; none when the controller went away
    // meanwhile.
    QCoro::Task<std::optional<toolkit::FifoLock::Guard>> takeEngine();
    QCoro::Task<> warmLiveReview();

    // Set-up, trial.
    void pushSetupUndo();
    bool committingSetup_ = false;

    // Background analysis: what the analyzer asks of the controller, and one job.
    BackgroundAnalyzer::Host backgroundHost();
    QCoro::Task<> bgAnalyzeMove(int n);
    // The engine, under the lease, now holds `held` of `heldGame` (at `epoch`): the counters
    // claim the main game only when that is still what it is.
    void markEngineHolds(const std::shared_ptr<GoGame> &heldGame, const std::vector<Move> &held, int epoch);
    // Called before the engine's position is moved away from what the counters claim.
    void engineMovesAway();

    // Whole-game analysis and live review.
    // The caller holds the engine lease.
    QCoro::Task<std::optional<std::vector<MoveAnalysis>>> updateLiveReviewOnEngine(std::chrono::milliseconds budget);
    QCoro::Task<std::optional<std::vector<MoveAnalysis>>> liveReviewUpdate(std::chrono::milliseconds budget);
    // One whole-game run after it has waited for the previous one; answers whether it stored.
    QCoro::Task<bool> analyzeGameRun(int token);
    // The set-up board becomes the start of a new game (commitSetup refuses a second call).
    QCoro::Task<std::vector<Point>> placeSetupPosition(Stone side);
    QString analysesSig_;

    // Review.
    const std::vector<Move> &reviewLine() const;
    // The caller holds the engine lease.
    QCoro::Task<> bringEngineToReviewMove(int n);
    void showCandidate(int i, bool autoPlay, int initialStep);
    // A review job: reviewBusy is up while `job` runs with the engine taken (the background
    // interrupted first); it goes down on every way out and a failure is rethrown after it.
    // (`job` lives in the caller's frame; it checks after each of its own waits that the
    // controller still exists.)
    QCoro::Task<> runReviewJob(const std::function<QCoro::Task<>()> &job);
    // The jobs. Each runs under runReviewJob.
    QCoro::Task<> candidatesJob(std::shared_ptr<GoGame> board, int cursor);
    QCoro::Task<> startTrialJob();
    QCoro::Task<> trialReplyJob(std::shared_ptr<GoGame> board, Stone colour, Point point);
    QCoro::Task<> trialUndoJob(int count);
    // Facts of review move n into `facts` (in the caller's frame), cached with `event` logged.
    QCoro::Task<> moveFactsJob(std::vector<Move> moves, int n, QString event, std::optional<QString> &facts);

    // Requests. Where a request began: its result is kept only while the game is still there.
    struct RequestOrigin {
        int generation = 0;
        std::shared_ptr<GoGame> game;
        qint64 key = 0;
    };
    RequestOrigin requestOrigin() const;
    bool stillAt(const RequestOrigin &origin) const;
    void rememberDeep(const PositionAnalysis &analysis, const RequestOrigin &origin);
    // The caller holds the engine lease.
    QCoro::Task<bool> catchEngineUp();
    QCoro::Task<std::optional<BoardEval>> evaluateHeldPosition();
    // Around each request's job (in place of withEngine, whose by-value job and guard object
    // the compiler in use mishandles in coroutines).
    QCoro::Task<bool> beginForeground();
    void endForeground();
    // A request whose failure the screen shows, after its own flag went up: the job in the
    // foreground, a failure into errorMessage after `failurePrefix`, then the flag down before the
    // background may go on.
    QCoro::Task<> runShownRequest(QCoro::Task<> (GameController::*job)(RequestOrigin), bool GameController::*busy,
                                  const char *failurePrefix);
    QCoro::Task<> judgeJob(RequestOrigin origin);
    QCoro::Task<> finalScoreJob(RequestOrigin origin);
    QCoro::Task<> analysisJob(RequestOrigin origin);
    QCoro::Task<> suggestionsJob(RequestOrigin origin);
    QCoro::Task<std::optional<PositionAnalysis>> quietDeepJob(RequestOrigin origin);
    QCoro::Task<std::optional<BoardEval>> quietEvaluateJob();
    friend struct ControllerTwoAccess;

    EngineFactory engineFactory_;
    int engineBuilds_ = 0;
    int aiTurnSerial_ = 0;
    // The engine the AI's turn has commands on (its position, its move), while it has.
    std::shared_ptr<GoEngine> aiTurnEngine_;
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
    background_.beginForeground();
    struct Release {
        QPointer<GameController> self;
        ~Release()
        {
            if (self)
                self->background_.endForeground();
        }
    } release{self};
    co_return co_await job();
}

// A record that no game here can hold; the message is for the user.
class SgfImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
