#pragma once
// GameController: the observable model behind the game screen. It holds the current game and every
// piece of state the screen and the coach show, performs every operation of the game flow and is
// the only client of the engine. Views read it through the const accessors below and rebuild on
// changed(); only the controller and its parts write its state.
//
// It is made of parts by concern, each owning its state behind a small interface and asking the
// controller what it needs through a Host of its own; the controller forwards to them:
//   EngineDriver        (engine_driver.h) the engine in use: its one shared start with the timed
//                       notices, its stop, its replacement and its new start after a crash, the
//                       lease every command sequence runs under, and EngineBelief, what the engine
//                       is believed to hold (the prefix of the main game or of the review line)
//   ReviewBoard         (review_board.h) the review board and its cursor, the engine's candidates,
//                       the review trial, the facts per reviewed move, and the variation player
//   BackgroundAnalyzer  (background_analyzer.h) the coach's facts of the latest moves, one job at a
//                       time while the engine has nothing else to do
//
// The controller's own state is grouped by how long it lives (controller_state.h), and each group
// is reset in one place by one assignment of a fresh value:
//   positionChanged   what belongs to the position on the board (marks, evaluation, a count not
//                     accepted, a pending move): every operation that changes the position
//   replaceGame       the game with its position and its session (analyses, trial, the coach's
//                     log, the background's facts, the AI's turn): every operation that replaces it
//   startOver         the session of a game whose moves were emptied (a problem's restart, the
//                     commit of a set-up), which keeps the coach's log of it
//
// Its operations over several .cpp files, one concern each:
//   game_controller_model.cpp       construction (the parts and their hosts), disposal, services,
//                                   hooks, the resets above
//   game_controller_flow.cpp        new game, modes, moves, undo, endings, SGF, labels, pins
//   game_controller_engine.cpp      the engine kept on the main game, the AI's turn with one
//                                   restart after a crash, the steps the player starts, the
//                                   performance reports
//   game_controller_resume.cpp      saving and restoring the unfinished game
//   game_controller_setup.cpp       set-up, study (problems) and trial play on the main game
//   game_controller_background.cpp  the background's jobs on the latest moves
//   game_controller_analysis.cpp    whole-game analysis and the live review of the game in play
//   game_controller_review.cpp      entering and leaving review; the review board forwarded
//   game_controller_requests.cpp    engine requests about the present position (judgement, final
//                                   count, the chat's tools, the coach's quiet analyses)
//   game_controller_facts.cpp       the coach's fact sheets and the engine work behind them
// Pure helpers (result sentences, label lists, keys) are in game_texts.h.
//
// What the engine holds is believed, not asked (EngineBelief, kept by the driver). Who brings the
// engine there, and where:
//   engine.cpp          ensureEngineSynced (the game whole, else resyncEngine: a full replay under
//                       the lease), replayGameOnEngine (new game, set-up, every move), the AI's turn
//                       (bringEngineToGame)
//   requests.cpp        catchEngineUp and bringEngineToGame (the missing moves when the engine holds
//                       a beginning of the game, else a replay)
//   background.cpp      markEngineHolds (what a finished replay or catch-up counts for),
//                       engineMovesAway (nothing is claimed while commands move the engine)
//   facts.cpp           onHeldGame and resyncAfterFailure (work on the held game, a replay after it
//                       failed)
//   review_board.cpp  bringEngineTo (the review line, by undo or by replay)
//
// Every coroutine here re-checks after each wait that the controller still exists (QPointer) and
// that the game it began on is still the current one (a token of gameGeneration_).

#include "coach/move_facts_result.h"
#include "controller/background_analyzer.h"
#include "controller/controller_state.h"
#include "controller/game_types.h"
#include "controller/shared_result.h"
#include "core/go_board.h"
#include "core/go_game.h"
#include "core/sgf.h"
#include "engine/go_engine.h"
#include "toolkit/fifo_lock.h"
#include "toolkit/generation.h"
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

class EngineDriver;
class ReviewBoard;
struct GameControllerTestSeam;

class GameController : public toolkit::ChangeNotifier {
    Q_OBJECT

public:
    // Builds (does not start) the one engine. The default builds the bundled KataGo engine.
    using EngineFactory = std::function<QCoro::Task<std::unique_ptr<GoEngine>>()>;

    // What the controller reads and reports to. The defaults are the account (owner of the
    // unfinished game, the listener's name) and the device telemetry; an empty one is skipped.
    struct Services {
        std::function<std::optional<qint64>()> currentUserId;
        std::function<QString()> listenerName;
        std::function<void(const QString &event, const QVariantMap &payload)> reportEvent;
        std::function<void(const QString &kind, int visits, qint64 durationMs)> reportPerf;
    };

    // The game screen's hooks, each optional: a stone was placed (never for a pass); the game is
    // about to be replaced (awaited, so that it is handed over as it was played); a new game has
    // begun.
    struct Hooks {
        std::function<void()> onStonePlaced;
        std::function<QCoro::Task<>()> beforeGameChange;
        std::function<void()> afterNewGame;
    };

    // Computes the coach's facts of move n: the engine holds the position before move n when it
    // is called and the position after it when it ends; `cancelled` answers whether to cut the
    // work short. The default is moveFactsOnEngine; background analysis runs only while a source
    // is set. (Arguments by reference: they live in the caller's frame for the whole call.)
    using MoveFactsSource =
        std::function<QCoro::Task<std::optional<MoveFactsResult>>(const std::vector<Move> &moves, int n,
                                                                  const std::function<bool()> &cancelled)>;

    explicit GameController(EngineFactory engineFactory = {}, QObject *parent = nullptr);
    ~GameController() override;

    // Cancels the timers and asks a running engine to stop without waiting. Idempotent; the
    // destructor calls it too.
    void dispose();

    const Services &services() const { return services_; }
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    const Hooks &hooks() const { return hooks_; }
    // Background analysis runs only while enabled; the game screen enables it.
    void setBackgroundEnabled(bool on) { background_.setEnabled(on); }

    // ---------------------------------------------------------------------------------------
    // The state, as the views read it
    // ---------------------------------------------------------------------------------------
    int size() const { return size_; }
    double komi() const { return komi_; }
    GameMode mode() const { return mode_; }
    Stone humanColor() const { return state_.humanColor; }
    const HumanRank &rank() const { return rank_; }
    // What the last started engine said of its ranks; kept while a new one starts. When it is
    // unavailable the picker keeps `rank`, but the screen and the record do not claim it.
    RankSupport rankSupport() const { return rankSupport_; }
    bool rankUnavailable() const { return rankSupport_ == RankSupport::unavailable; }
    // The rank the AI plays, as the record and the cloud name it: none when the engine cannot
    // play ranks.
    std::optional<HumanRank> playedRank() const
    {
        return rankUnavailable() ? std::nullopt : std::optional<HumanRank>(rank_);
    }
    std::shared_ptr<const GoGame> game() const { return state_.game; }

    bool aiThinking() const { return session_.aiThinking; }
    bool engineStartingNotice() const;
    bool engineFirstRunNotice() const;
    bool engineRestarting() const;
    bool aiPassedNotice() const { return aiPassedNotice_; }
    // The screen has told of the AI's pass.
    void clearAiPassedNotice() { aiPassedNotice_ = false; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    // The engine's failure behind errorMessage, when one is: the screen words it from its facts.
    const std::optional<EngineFailure> &errorFailure() const { return errorFailure_; }
    const std::optional<QString> &toastMessage() const { return toastMessage_; }

    const std::optional<Stone> &resignedColor() const { return state_.resignedColor; }
    bool judgeAccepted() const { return state_.acceptedJudgement.has_value(); }
    // The accepted judgement, else the count of the position on the board.
    const std::optional<BoardEval> &judgeResult() const
    {
        return state_.acceptedJudgement ? state_.acceptedJudgement : state_.position.judgement;
    }
    const std::optional<Point> &lastMove() const { return state_.position.lastMove; }
    int capturedByWhite() const { return state_.position.capturedByWhite; }
    int capturedByBlack() const { return state_.position.capturedByBlack; }
    bool confirmMove() const { return confirmMove_; }
    const std::optional<Point> &pendingMove() const { return state_.position.pendingMove; }
    const std::optional<BoardEval> &positionEval() const { return state_.position.positionEval; }
    const std::vector<MoveSuggestion> &suggestions() const { return state_.position.suggestions; }
    const std::vector<PinnedSuggestion> &pinnedSuggestions() const { return state_.position.pinnedSuggestions; }
    const std::optional<int> &pinnedKey() const { return state_.position.pinnedKey; }
    // What the board shows beyond its stones: the review board's position while reviewing, else
    // the main game's.
    const PositionState &shownPosition() const;
    bool suggesting() const { return suggesting_; }
    bool positionBusy() const { return positionBusy_; }
    bool showTerritory() const { return showTerritory_; }

    const std::optional<qint64> &cloudGameId() const { return state_.cloudGameId; }
    bool cloudUploaded() const { return state_.cloudUploaded; }
    const std::optional<QString> &recordKey() const { return state_.recordKey; }
    bool isRecord() const { return state_.isRecord; }
    const std::optional<Stone> &reviewFocus() const { return state_.reviewFocus; }
    const std::optional<QString> &recordResult() const { return state_.recordResult; }
    bool reviewOnly() const { return state_.reviewOnly; }
    StoneLabelMode stoneLabelMode() const { return stoneLabelMode_; }
    const std::vector<CoachEvent> &events() const { return session_.events; }

    // Trial play.
    bool trialActive() const { return session_.trialActive; }
    int trialStart() const { return session_.trialStart; }

    // Whole-game analysis.
    const std::vector<MoveAnalysis> &analyses() const { return session_.analyses; }
    bool analysing() const { return session_.analysing; }
    double analyseProgress() const { return session_.analyseProgress; }

    // Set-up and study.
    bool setupMode() const { return setup_.active; }
    Stone setupBrush() const { return setup_.brush; }
    bool studyMode() const { return studyMode_; }
    bool restoring() const { return restoring_; }

    // Review.
    bool reviewing() const;
    int reviewCursor() const;
    bool reviewBusy() const;
    const std::vector<Move> &reviewMoves() const;
    std::shared_ptr<const GoGame> reviewGame() const;
    bool reviewTrialActive() const;
    int selectedCandidate() const;
    const std::optional<int> &loadingRecommendedAt() const;

    // The variation shown on the board (the variation player's line).
    const std::vector<Point> &variationMoves() const;
    Stone variationFirstColor() const;
    int variationStep() const;
    const std::optional<Point> &variationReplacedPoint() const;
    bool variationIsActual() const;
    int variationOffset() const;

    // The game's session as a whole.
    const GameSession &session() const { return session_; }

    // ---------------------------------------------------------------------------------------
    // Game flow
    // ---------------------------------------------------------------------------------------
    bool isOver() const;
    bool isHumanTurn() const;
    // Never for a game ended by a resignation or an accepted judgement, nor for a loaded record
    // with its result: an ended game's moves stay under its result.
    bool canUndo() const;

    QCoro::Task<> newGame(std::optional<int> size = std::nullopt);
    // The cloud record of `game`, the current game or one a mode keeps aside (see GameState). A
    // game no longer held (or none) is left alone: an answer that comes late never lands on another.
    void setCloudRecord(const GoGame *game, std::optional<qint64> id, bool uploaded);
    // The current game's record key, made on first use (see GameState::recordKey).
    QString ensureRecordKey();
    // A switch to vsAI starts the engine first and changes nothing when it cannot (the reason is in
    // errorMessage); a later choice of mode drops a switch still waiting for the engine. A switch
    // leaves the old mode's error behind.
    QCoro::Task<> setMode(GameMode next);
    QCoro::Task<> setHumanColor(Stone color);
    QCoro::Task<> setRank(HumanRank next);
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
    QCoro::Task<> importSgf(QString text, std::optional<Stone> focus = std::nullopt, bool onlyReview = false);
    // The same for a record already parsed (a file read off the UI thread).
    QCoro::Task<> importRecord(SgfGame record, std::optional<Stone> focus = std::nullopt, bool onlyReview = false);
    QCoro::Task<> discardForUserSwitch();
    QCoro::Task<> setStoneLabelMode(StoneLabelMode next);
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
    // Starts a step the player set off from a view (a new game, a board size, a colour, a rank,
    // a mode, an undo, a move, a trial): a failure that gets through it is shown on the banner
    // and the card as "<what>失败：" and its reason, never only logged.
    void startShown(QCoro::Task<> step, const QString &what);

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
    // Whole-game analysis, live review, background keys
    // ---------------------------------------------------------------------------------------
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

    // ---------------------------------------------------------------------------------------
    // Engine requests
    // ---------------------------------------------------------------------------------------
    QCoro::Task<> requestJudge();
    QCoro::Task<> ensureFinalScore();
    QCoro::Task<> requestAnalysis();
    QCoro::Task<> requestSuggestions();
    // The player leaves the judgement, position analysis or suggestions the screen waits for: the
    // request ends at once without a result, its flag comes down (the board takes moves again), a
    // search under way is stopped, and an engine that does not let go within moments is replaced.
    void leavePositionRequest();
    // The last judgement, position analysis or suggestions was left by the player.
    bool positionRequestLeft() const { return positionRequestLeft_; }
    QCoro::Task<std::optional<PositionAnalysis>> quietDeepAnalyze();
    QCoro::Task<std::optional<BoardEval>> quietEvaluate();
    // The cached deep analysis when it belongs to the present position.
    std::optional<PositionAnalysis> deepAnalysis() const;
    // The colour to move and every point of the board (see analysis_math::boardKey).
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
    // Facts of move n of the reviewed record, for the review panel's comment: cached per move,
    // taken from the background facts when the record is the game itself, else computed with the
    // engine brought to the position before the move. None outside review or for a pass.
    QCoro::Task<std::optional<QString>> reviewMoveFacts(int n);

    // The side whose play the review and the coach judge: a loaded record's user colour (may be
    // unset), else the human's colour against the AI, else none (free play: both sides count).
    std::optional<Stone> focusColor() const;

    // The player names of saved records: (black, white).
    std::pair<QString, QString> playerNames() const;

private:
    // Tests reach the background's queue, the variation's clock, the engine lease and the engine's
    // status through it.
    friend struct GameControllerTestSeam;

    // Awaits `task`, begun with `flag` raised, and lowers the flag on every way out while the
    // controller lives; a failure passes on after.
    template <typename T>
    QCoro::Task<T> lowerAfter(bool GameController::*flag, QCoro::Task<T> task);

    // The resets (game_controller_model.cpp).
    // The position on the main board changed: a fresh position's state with this last-move mark.
    void positionChanged(std::optional<Point> lastMove);
    // `next` in place of the current game: its own position, a fresh session, nothing learnt or
    // under way for the game it replaces, and the engine no longer believed to hold it.
    void replaceGame(GameState next);
    // The game's moves were emptied (a problem's restart, the commit of a set-up): a fresh session
    // but the coach's log, and nothing learnt or under way for the moves that went.
    void startOver();
    // What replaceGame and startOver share: the session's work ends and its results go.
    void endSessionWork();

    // Game flow internals.
    // A new game of the given size (else the present one) with the human playing `human` (else
    // the present colour), after the game it replaces has been handed over.
    QCoro::Task<> beginGame(std::optional<int> size, std::optional<Stone> human);
    // The engine started for a switch to vsAI: false when it could not start or another choice of
    // mode came meanwhile (`choice` went stale).
    QCoro::Task<bool> startEngineForSwitch(toolkit::Generation::Token choice);
    // The game of mode `next` in place of the present one (kept for its mode unless it was study).
    void switchGameTo(GameMode next, bool wasStudy);
    // The engine given the game again and the AI's turn when it is due; a failure is shown after
    // "<what>失败：".
    QCoro::Task<> resumeAiPlay(QString what);
    // In vsAI with the AI to move and nothing running: its turn is due.
    bool aiDue() const;
    // Whether the game's result is fixed: a resignation, an accepted judgement, a loaded result.
    bool resultFixed() const;
    // After a move played on the board (by either side): the position, the background analysis,
    // the stone's sound, the saved unfinished game.
    void recordMove(Point point);
    void logEvent(QString text);
    // Leaves review and its variation; the review's own state starts afresh.
    void leaveReviewState();

    // Engine driving internals: the engine in use and what it is believed to hold (the driver's).
    const std::shared_ptr<GoEngine> &engine() const;
    EngineBelief &belief();
    const EngineBelief &belief() const;
    QCoro::Task<bool> ensureEngineSynced();
    QCoro::Task<> resyncEngine();
    // The whole game played again on the engine from an empty board; the caller holds the lease.
    QCoro::Task<> replayGameOnEngine();
    // After a failed quiet sequence (the caller holds the lease): the engine back on the game's
    // position; when that fails too, the next engine request starts over from a full replay.
    QCoro::Task<> resyncAfterFailure();
    QCoro::Task<> aiTurn();
    // One attempt at the AI's move on `turnGame` (aiTurn retries once after an engine crash).
    QCoro::Task<> playOneAiMove(std::shared_ptr<GoGame> turnGame, toolkit::Generation::Token generation);
    // After a failed attempt at the AI's move: an engine that died on it is started again once and
    // the move tried again (true); any other failure is shown and the turn ends (false).
    QCoro::Task<bool> recoverAiTurn(std::exception_ptr failure, bool restartTried);
    // The turn's flag down (when it is still this turn's), the background on the new moves.
    void endAiTurn(const std::shared_ptr<GoGame> &turnGame, const toolkit::Generation::Token &generation,
                   const toolkit::Generation::Token &turn);
    // Whether the AI's turn on `turnGame` is no longer current, or out of step: then what the
    // engine holds is unknown.
    bool aiTurnLeftBehind(const std::shared_ptr<GoGame> &turnGame, const toolkit::Generation::Token &generation,
                          bool outOfStep);
    // The engine's answer put on the board; answers whether the engine still holds the game.
    bool placeAiAnswer(Stone color, const EngineMove &answer);
    QCoro::Task<bool> restartEngineAfterCrash();
    // After an engine step the player started failed: an engine that died on it is started again
    // at once (the restart's own failure is shown when it cannot), any other failure is shown
    // after "<what>失败：". Answers whether the engine is in step again, so the game's next step
    // (the AI's turn) may follow.
    QCoro::Task<bool> recoverEngineStep(std::exception_ptr failure, QString what);
    // Runs `step` (it lives in the caller's frame); a failure goes through recoverEngineStep.
    // Answers whether the engine is in step afterwards; false too when the controller went away.
    QCoro::Task<bool> runEngineStep(const std::function<QCoro::Task<>()> &step, QString what);
    // The game is left while the AI's turn waits on the engine (a new game, a mode switch): the
    // engine is stopped, which ends the wait, and a new one starts, as after a failed move.
    void leaveAiTurn();
    void sendPerf(const QString &kind, int visits, QElapsedTimer stopwatch);
    static constexpr int visitsMove = 40;

    // Unfinished game internals.
    // Reads the stored game and puts it in place (restoreUnfinished guards against a second run).
    QCoro::Task<bool> loadUnfinishedGame();

    // Background analysis: what the analyzer asks of the controller, and one job.
    void enqueueBackground(int n);
    void kickBackground();
    QCoro::Task<> preemptBackground();
    BackgroundAnalyzer::Host backgroundHost();
    // The engine driver's questions answered by the controller.
    void connectEngineDriver();
    QCoro::Task<> bgAnalyzeMove(int n);
    // Interrupts the background and takes the engine lease; none when the controller went away
    // meanwhile.
    QCoro::Task<std::optional<toolkit::FifoLock::Guard>> takeEngine();
    // The engine, under the lease, now holds `held` of `heldGame` (at `epoch`): the counters
    // claim the main game only when that is still what it is.
    void markEngineHolds(const std::shared_ptr<GoGame> &heldGame, const std::vector<Move> &held, int epoch);
    // Called before the engine's position is moved away from what the counters claim.
    void engineMovesAway();

    // Whole-game analysis and live review.
    QCoro::Task<> warmLiveReview();
    // The caller holds the engine lease.
    QCoro::Task<std::optional<std::vector<MoveAnalysis>>> updateLiveReviewOnEngine(std::chrono::milliseconds budget);
    QCoro::Task<std::optional<std::vector<MoveAnalysis>>> liveReviewUpdate(std::chrono::milliseconds budget);
    // The update itself (it may throw): the engine on the game, back to the aligned prefix, then
    // forward over the new moves.
    QCoro::Task<std::optional<std::vector<MoveAnalysis>>> liveReviewPass(std::chrono::milliseconds budget);
    // The engine taken back to the aligned prefix p of the game's n moves, and the entries up to it
    // (the start position evaluated when nothing is aligned).
    QCoro::Task<std::optional<std::vector<MoveAnalysis>>> liveReviewFrom(std::shared_ptr<GoEngine> eng, int p, int n);
    // The moves from p on played on the engine (none when it already holds the one new move) and
    // evaluated into `list` while the budget lasts; false when the controller went away.
    QCoro::Task<bool> evaluateLiveMoves(std::shared_ptr<GoEngine> eng, const std::vector<Move> &moves, int p,
                                        const QElapsedTimer &stopwatch, std::chrono::milliseconds budget,
                                        std::vector<MoveAnalysis> &list);
    // One whole-game run after it has waited for the previous one; answers whether it stored.
    QCoro::Task<bool> analyzeGameRun(toolkit::Generation::Token token);

    // Set-up.
    void pushSetupUndo();
    // The set-up board becomes the start of a new game (commitSetup refuses a second call).
    QCoro::Task<std::vector<Point>> placeSetupPosition(Stone side);

    // Review: the review board's questions answered by the controller.
    void connectReviewBoard();
    // Facts of review move n into `facts` (in the caller's frame), cached with `event` logged; a
    // job of the review board.
    QCoro::Task<> moveFactsJob(std::vector<Move> moves, int n, QString event, std::optional<QString> &facts);

    // Coach facts.
    // Facts of move n of `moves`. The caller holds the engine lease and the engine holds the
    // position before move n; move n is played on the engine whatever the outcome (not for a
    // pass). `cancelled` is asked between the analysis and the evaluation.
    QCoro::Task<std::optional<MoveFactsResult>> moveFactsOnEngine(std::vector<Move> moves, int n,
                                                                  std::function<bool()> cancelled = {});
    QCoro::Task<std::optional<QString>> moveFactsText(std::vector<Move> moves, int n);

    // Requests and the coach's engine jobs. Where a request began: its result is kept only while
    // the game is still there, at the same position.
    struct RequestOrigin {
        toolkit::Generation::Token generation;
        std::shared_ptr<GoGame> game;
        qint64 key = 0;
        toolkit::Generation::Token shown;  // of shownRequests_: the player may leave the request
    };
    RequestOrigin requestOrigin() const;
    bool stillAt(const RequestOrigin &origin) const;
    void rememberDeep(const PositionAnalysis &analysis, const RequestOrigin &origin);
    // The caller holds the engine lease.
    QCoro::Task<bool> catchEngineUp();
    // One round of it: the missing moves when the engine holds a beginning of the game, else a
    // replay. The caller holds the engine lease.
    QCoro::Task<> bringEngineToGame();
    QCoro::Task<std::optional<BoardEval>> evaluateHeldPosition();
    // Every foreground engine job runs through here: the background is interrupted and held off
    // while `job` runs, also when it fails (the failure then passes on). False when the controller
    // went away. `job` lives in the caller's frame and checks after each of its own waits that the
    // controller still exists.
    QCoro::Task<bool> inForeground(const std::function<QCoro::Task<>()> &job);
    // A request whose failure the screen shows, after its own flag went up: the job in the
    // foreground, a failure into errorMessage after `failurePrefix`, then the flag down before the
    // background may go on.
    QCoro::Task<> runShownRequest(QCoro::Task<> (GameController::*request)(RequestOrigin), bool GameController::*busy,
                                  const char *failurePrefix);
    QCoro::Task<> judgeJob(RequestOrigin origin);
    QCoro::Task<> finalScoreJob(RequestOrigin origin);
    QCoro::Task<> analysisJob(RequestOrigin origin);
    QCoro::Task<> suggestionsJob(RequestOrigin origin);
    QCoro::Task<std::optional<PositionAnalysis>> quietDeepJob(RequestOrigin origin);
    QCoro::Task<std::optional<BoardEval>> quietEvaluateJob();
    // A quiet sequence of the coach on the engine holding the whole game, in the foreground and
    // under the lease; a failure of `work` is printed after `failurePrefix` and the engine given
    // the game again. `work` lives in the caller's frame.
    QCoro::Task<> onHeldGame(const char *failurePrefix, const std::function<QCoro::Task<>()> &work);
    // The works: they may throw.
    QCoro::Task<std::optional<QString>> worstMoveJob(int d, QString key);
    QCoro::Task<std::optional<QString>> whatIfJob(Point asked, std::optional<Point> compare, std::vector<Point> prefix,
                                                  Stone first, Stone askedColor, GoBoard board, QString title);

    // What lives as long as the controller.
    Services services_;
    Hooks hooks_;
    MoveFactsSource moveFacts_;
    int size_ = 19;
    double komi_ = kDefaultKomi;
    GameMode mode_ = GameMode::vsAI;
    HumanRank rank_ = defaultHumanRank();
    RankSupport rankSupport_ = RankSupport::unknown;
    bool confirmMove_ = false;
    bool showTerritory_ = true;
    StoneLabelMode stoneLabelMode_ = StoneLabelMode::none;
    bool studyMode_ = false;
    // The game each mode left when the other was chosen.
    std::map<GameMode, GameState> modeSnapshots_;

    // The state groups.
    GameState state_;
    GameSession session_;
    SetupState setup_;
    // The engine, its start, its lease and what it is believed to hold.
    std::unique_ptr<EngineDriver> driver_;
    // The review, its trial and the variation player.
    std::unique_ptr<ReviewBoard> review_;
    BackgroundAnalyzer background_;
    // Raised by every replacement of the game and by a game starting over: work begun on an
    // older generation drops its result.
    toolkit::Generation gameGeneration_;
    // Raised by every whole-game run and whenever the game's analyses end: a superseded run stops.
    toolkit::Generation analysisRuns_;
    // Raised by every choice of mode: a switch waiting for the engine to start gives way.
    toolkit::Generation modeChoices_;
    std::optional<CompletionSignal> analyseCompleter_;

    // Advanced by each AI turn: only the turn that set aiThinking clears the flag.
    toolkit::Generation aiTurns_;
    // The engine the AI's turn has commands on (its position, its move), while it has.
    std::shared_ptr<GoEngine> aiTurnEngine_;

    // What the screen is told once.
    bool aiPassedNotice_ = false;
    std::optional<QString> errorMessage_;
    std::optional<EngineFailure> errorFailure_;
    // The message and the facts of the failure behind it, if it was the engine's.
    void showError(QString text, const std::exception_ptr &failure = {});
    void clearError();
    std::optional<QString> toastMessage_;

    // The flags of the requests running, each raised by its own request.
    bool suggesting_ = false;
    bool positionBusy_ = false;
    bool liveReviewBusy_ = false;
    bool restoring_ = false;
    bool committingSetup_ = false;
    // Raised when the player leaves a shown request: its result and failure are dropped.
    toolkit::Generation shownRequests_;
    // Completed by leaving: the shown request the screen waits for stops waiting.
    std::optional<SharedResult<bool>> shownLeft_;
    int shownRunning_ = 0;  // shown requests whose engine work still runs
    bool positionRequestLeft_ = false;

    // The latest deep analysis and the board key of the position it was made for.
    std::optional<PositionAnalysis> deepAnalysisCache_;
    qint64 deepAnalysisKey_ = 0;
    // Details of the game's worst moves, by move-prefix key (the keys spell the moves, so an
    // entry never speaks of another sequence).
    std::map<QString, QString> worstFactsCache_;

    bool disposed_ = false;
};

template <typename T>
QCoro::Task<T> GameController::lowerAfter(bool GameController::*flag, QCoro::Task<T> task)
{
    QPointer<GameController> self(this);
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        result = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        this->*flag = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

// A record that no game here can hold; the message is for the user.
class SgfImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
