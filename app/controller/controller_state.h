#pragma once
// The controller's state grouped by how long it lives, each group a value with its own defaults,
// so that a reset is one assignment of a fresh value and a field added to a group is reset, kept
// and restored with the rest of it:
//   PositionState  what the board shows of one position beyond its stones; fresh at every change
//                  of the position (GameController::positionChanged)
//   GameState      one game with its position: what a mode keeps while the other is shown
//   GameSession    what is learnt and run beside a game (analyses, trial, the coach's log);
//                  fresh with every game (GameController::replaceGame, startOver)
//   SetupState     a position being set up
//   ReviewState    the review board and what was learnt on it
//   EngineBelief   what the engine is believed to hold

#include "controller/game_types.h"
#include "core/go_game.h"
#include "engine/engine_types.h"

#include <QString>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The engine's values compare member by member, so that whole states compare.
bool operator==(const BoardEval &a, const BoardEval &b);
bool operator==(const MoveSuggestion &a, const MoveSuggestion &b);
bool operator==(const MoveAnalysis &a, const MoveAnalysis &b);

// What the board shows of the position on it beyond its stones. It belongs to that one position.
struct PositionState {
    // The point of the move drawn with the last-move mark (none after a pass).
    std::optional<Point> lastMove;
    // Stones captured by each colour over the moves that led here.
    int capturedByWhite = 0;
    int capturedByBlack = 0;
    // The evaluation drawn (territory, win rate) and the engine's suggestions.
    std::optional<BoardEval> positionEval;
    std::vector<MoveSuggestion> suggestions;
    // Markers kept for a chat card, and the card's identity.
    std::vector<PinnedSuggestion> pinnedSuggestions;
    std::optional<int> pinnedKey;
    // The AI's judgement or final count of this position, not accepted (an accepted one is the
    // game's result, GameState::acceptedJudgement).
    std::optional<BoardEval> judgement;
    // The first tap of a move awaiting confirmation.
    std::optional<Point> pendingMove;

    // `game`'s position as a fresh one has it: the captures of its moves and the given last-move
    // mark, nothing else.
    static PositionState of(const GoGame &game, std::optional<Point> lastMove);

    friend bool operator==(const PositionState &, const PositionState &) = default;
};

// One game as the screen shows it, with everything that belongs to it alone: what a mode keeps
// while the other mode is shown. The game object is held, not copied.
struct GameState {
    std::shared_ptr<GoGame> game;
    Stone humanColor = Stone::black;
    std::optional<Stone> resignedColor;
    // The judgement the player accepted: it ends the game and is its result.
    std::optional<BoardEval> acceptedJudgement;
    PositionState position;
    // The cloud record this game is saved as (none: not saved yet), and whether it went up (or
    // came from the cloud): an unfinished game goes up once.
    std::optional<qint64> cloudGameId;
    bool cloudUploaded = false;
    // The game's own identity for the offline queue, made when it is first needed: a record of
    // this game queued while nobody is signed in is replaced by a later one, never added twice.
    std::optional<QString> recordKey;
    // A loaded record: reviewOnly when it was opened for review alone, with its own result and
    // the colour of the user in it.
    bool isRecord = false;
    bool reviewOnly = false;
    std::optional<QString> recordResult;
    std::optional<Stone> reviewFocus;

    // An empty board of the given size and komi, with the human playing `human`.
    static GameState fresh(int size, double komi, Stone human = Stone::black)
    {
        GameState state;
        state.game = std::make_shared<GoGame>(size, komi);
        state.humanColor = human;
        return state;
    }

    // `game` as it stands (moves already played), with its last move and captures.
    static GameState played(std::shared_ptr<GoGame> game, Stone human = Stone::black);

    // The game object compares by identity.
    friend bool operator==(const GameState &, const GameState &) = default;
};

// What is learnt and run beside one game: its analyses, the trial on it and the coach's log of
// it. It ends with the game (the background's facts, kept by the analyzer, end with it too).
struct GameSession {
    // The whole-game analysis (entry 0 the start position), the moves it was made for, and a
    // run under way with its progress (0..1).
    std::vector<MoveAnalysis> analyses;
    QString analysesSig;
    bool analysing = false;
    double analyseProgress = 0;
    // The live review's entries and the moves they cover.
    std::vector<MoveAnalysis> liveAnalyses;
    std::vector<Move> liveMoves;
    // Trial play: on, and the number of moves of the game when it began.
    bool trialActive = false;
    int trialStart = 0;
    // The coach's event log, at most 15 lines, oldest first.
    std::vector<CoachEvent> events;
    // The AI's turn runs.
    bool aiThinking = false;

    friend bool operator==(const GameSession &, const GameSession &) = default;
};

// A position being set up: what a tap places, the board and last-move mark from before set-up
// began (for cancelling) and the edits that can be taken back. A fresh value: no set-up.
struct SetupState {
    bool active = false;
    Stone brush = Stone::black;
    std::optional<GoBoard> backupBoard;
    std::optional<Point> backupLastMove;
    std::vector<GoBoard> undo;
};

// The review board and what was learnt on it. The review's busy flag is not part of it: it
// belongs to the request that raised it.
struct ReviewState {
    bool reviewing = false;
    int cursor = 0;
    std::vector<Move> moves;
    std::shared_ptr<GoGame> board;
    // What the review board shows of its position beyond its stones (its last move, its captures).
    PositionState position;
    std::map<int, std::vector<VariationCandidate>> candidates;
    bool trialActive = false;
    int trialStart = 0;
    int selectedCandidate = 0;
    std::map<int, QString> factsCache;

    friend bool operator==(const ReviewState &, const ReviewState &) = default;
};

// What the engine is believed to hold: the first `syncedMoves` moves of the main game at position
// epoch `syncedEpoch`, or the first `reviewPos` moves of the review line. Unknown is -1; only the
// named transitions below change it.
class EngineBelief {
public:
    int syncedMoves() const { return syncedMoves_; }
    int syncedEpoch() const { return syncedEpoch_; }
    int reviewPos() const { return reviewPos_; }

    // Whether the engine holds the whole of `game` as it is now.
    bool holdsGame(const GoGame &game) const
    {
        return syncedMoves_ == int(game.moves().size()) && syncedEpoch_ == game.positionEpoch();
    }
    // Whether the engine holds `moves` moves of the game at `epoch`.
    bool holdsGameAt(int moves, int epoch) const { return syncedMoves_ == moves && syncedEpoch_ == epoch; }
    // Whether the engine holds a beginning of the game at `epoch` no longer than `moves`.
    bool holdsGamePrefix(int moves, int epoch) const
    {
        return syncedMoves_ >= 0 && syncedMoves_ <= moves && syncedEpoch_ == epoch;
    }

    // The engine now holds `moves` moves of the main game at `epoch`.
    void gameHeld(int moves, int epoch)
    {
        syncedMoves_ = moves;
        syncedEpoch_ = epoch;
    }
    // What the engine holds of the main game is no longer known.
    void gameUnknown()
    {
        syncedMoves_ = -1;
        syncedEpoch_ = -1;
    }
    // The engine is moved away from anything known (a reply played into its position, a new
    // engine, a failed sequence): nothing is known.
    void allUnknown() { *this = EngineBelief{}; }

    // The engine now holds the first n moves of the review line.
    void reviewHeld(int n) { reviewPos_ = n; }
    // Moves added to (positive) or taken back from (negative) the review position it holds.
    void reviewMoved(int delta) { reviewPos_ = reviewPos_ < 0 ? -1 : std::max(-1, reviewPos_ + delta); }
    void reviewUnknown() { reviewPos_ = -1; }

    friend bool operator==(const EngineBelief &, const EngineBelief &) = default;

private:
    int syncedMoves_ = -1;
    int syncedEpoch_ = -1;
    int reviewPos_ = -1;
};
