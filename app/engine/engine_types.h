#pragma once

// The engine's records and its one error: plain values, shared by the engine, the coach, the
// controller and the screen, and by the parsers of the engine's text.

#include "core/go_board.h"

#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <vector>

// The state of one engine process, or the combined state of both.
enum class EngineStatus { stopped, starting, ready, thinking, error };

// Why the engine failed, as facts: the controller decides by the kind, the screen words it.
struct EngineFailure {
    enum class Kind {
        other,      // the engine's files or state, said in `reason` (a Chinese message)
        exited,     // the process ended: `exitCode` (minus the signal when killed), the error line that says why
        launch,     // the program could not be started: `launch` and the system's words
        timedOut,   // `command` got no reply within `limit`
        overLimit,  // the output passed its limit `size`: a line (`stream`) or the reply to `command`
        refused,    // the engine answered with an error: its own text in `reason`
    };
    // Why a launch failed, from the system's error, not its words (which may be translated).
    enum class Launch { other, missing, notExecutable, wrongFormat };
    // Which output passed its limit: a line of one of them, or a reply's bytes or lines.
    // A flood: the error output, or output that answers no command, going on past what is kept.
    enum class Stream { outputLine, errorLine, reply, replyLines, errorFlood, strayOutput };

    Kind kind = Kind::other;
    QString reason;
    int exitCode = 0;
    Launch launch = Launch::other;
    QString command;
    std::chrono::milliseconds limit{0};
    Stream stream = Stream::outputLine;
    qsizetype size = 0;  // bytes; lines for replyLines
    // The configuration file an exited process refused (its `reason` says how), or empty.
    QString configFile;

    static EngineFailure message(QString text);
    static EngineFailure refusal(QString text);
    // A reason that refuses the process's configuration (`configPath`, when known) names the file,
    // and keeps nothing the file holds.
    static EngineFailure exit(int code, QString lastErrorLine, const QString &configPath = {});
    static EngineFailure launchFailed(Launch why, QString systemWords);
    static EngineFailure timeout(QString command, std::chrono::milliseconds limit);
    static EngineFailure overflow(Stream stream, qsizetype size, QString command = {});

    // The whole text for the user: "AI 引擎进程崩溃了（信号 6）：CUDA Error: out of memory".
    QString text() const;

    friend bool operator==(const EngineFailure &, const EngineFailure &) = default;
};

// "4 MB", "64 KB": a size limit as the user reads it.
QString sizeText(qsizetype bytes);

// The one error of the engine layer: the failure's facts, and their text for the user.
class GoEngineException : public std::exception {
public:
    // A failure of kind other with this message.
    explicit GoEngineException(QString message);
    explicit GoEngineException(EngineFailure failure);

    const EngineFailure &failure() const { return failure_; }
    EngineFailure::Kind kind() const { return failure_.kind; }
    const QString &message() const { return message_; }
    // "GoEngineException: " + message.
    QString toString() const;
    const char *what() const noexcept override { return what_.constData(); }

private:
    EngineFailure failure_;
    QString message_;
    QByteArray what_;
};

// The engine failure an error holds, or none.
std::optional<EngineFailure> engineFailureIn(const std::exception_ptr &error);

// One strength of the AI: the label of the rank menu and the engine's humanSLProfile.
struct HumanRank {
    QString label;
    QString profile;

    friend bool operator==(const HumanRank &, const HumanRank &) = default;
};

// The eight ranks in menu order, weakest first.
const std::vector<HumanRank> &humanRanks();
// Whether the engine plays the chosen rank: only a human-imitation network does. Unknown until
// the engine has said (an older engine cannot tell).
enum class RankSupport { unknown, available, unavailable };

// "业余3段" / "rank_3d".
const HumanRank &defaultHumanRank();
// The rank with this profile, or none.
std::optional<HumanRank> humanRankByProfile(const QString &profile);

// An evaluation of one position, from Black's side.
struct BoardEval {
    double blackWinrate = 0;
    double blackLead = 0;
    // boardSize * boardSize values (index x + y * size), Black positive; absent when not asked for.
    std::optional<std::vector<double>> ownership;
    int boardSize = 19;
    int visits = 0;  // 0 for the network's direct evaluation
};

// One candidate move of the engine, its values from Black's side.
struct MoveSuggestion {
    Point point;
    double winrate = 0;
    double scoreLead = 0;
    int order = 0;
    int visits = 0;
    std::vector<Point> pv;  // the move itself first; ends before a pass or an unreadable vertex
    std::optional<std::vector<double>> movesOwnership;
};

struct PositionAnalysis {
    BoardEval eval;
    std::vector<MoveSuggestion> suggestions;  // ascending by order
};

// The engine's own move: a point, a pass (no point) or a resignation.
struct EngineMove {
    std::optional<Point> point;
    bool resign = false;
};

// One entry of a whole-game analysis; the controller builds these.
struct MoveAnalysis {
    int moveNumber = 0;
    std::optional<Stone> color;
    std::optional<Point> point;
    double blackWinrate = 0;
    double blackLead = 0;
    double winrateLoss = 0;
    double scoreLoss = 0;
};
