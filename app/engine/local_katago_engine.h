#pragma once
// The local engine: the play process and the analysis process behind one interface.

#include "engine/engine_places.h"
#include "engine/engine_timings.h"
#include "engine/go_engine.h"
#include "engine/gtp_parse.h"

#include <QObject>

#include <exception>
#include <memory>

class KataGoProcess;

// The engine program run as two processes: the play process chooses the AI's moves with the
// human-imitation network at the chosen rank; the analysis process evaluates, suggests and
// counts with the normal network, from Black's side. Position commands go to both.
class LocalKataGoEngine : public QObject, public GoEngine {
    Q_OBJECT

public:
    // Visit limits of the timed searches on the analysis process (their budgets: EngineTimings).
    static constexpr int evaluateVisits = 600;
    static constexpr int deepVisits = 1500;
    static constexpr int deepVisitsThorough = 6000;
    static constexpr int restingVisits = 50;

    LocalKataGoEngine(QString enginePath, QString modelPath, QString humanModelPath, QString configPath,
                      QString analysisConfigPath, EnginePlaces places = EnginePlaces::system());
    ~LocalKataGoEngine() override;

    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;
    EngineStatus status() const override;
    QCoro::Task<> newGame(int boardSize, double komi) override;
    QCoro::Task<> setPosition(std::vector<PlacedStone> stones) override;
    QCoro::Task<> playMove(Stone color, std::optional<Point> point) override;
    QCoro::Task<> undo(int count) override;
    QCoro::Task<EngineMove> genMove(Stone color) override;
    // Searches for `toMove`; without it, for the side after the last move the engine was given.
    QCoro::Task<std::optional<BoardEval>> evaluate(bool withOwnership = false,
                                                   std::optional<Stone> toMove = std::nullopt) override;
    QCoro::Task<std::optional<PositionAnalysis>> analyzeDeep(int n, Stone toMove, bool thorough = false) override;
    QCoro::Task<std::vector<MoveSuggestion>> suggestMoves(int count, Stone toMove, bool thorough = false) override;
    QCoro::Task<std::optional<double>> finalScore() override;
    QCoro::Task<> setRank(HumanRank rank) override;
    RankSupport rankSupport() const override { return rankSupport_; }
    QCoro::Task<bool> lowPowerMode() override;
    void cancelAnalysis() override;
    void resumeAnalysis() override;

    // The budgets of the timed searches and the limits of both channels.
    const EngineTimings &timings() const { return timings_; }
    void setTimings(const EngineTimings &timings);

    // The compute backend the play process named in its error output.
    std::optional<BackendInfo> backendInfo() const;
    // Why a process failed (the play process's first), until the next start.
    std::optional<EngineFailure> failure() const;

Q_SIGNALS:
    // A process failed, also while nothing waited on it (killed at rest, stopped for a flood).
    void processFailed();

public:
    const QString &enginePath() const { return enginePath_; }
    const QString &modelPath() const { return modelPath_; }
    const QString &humanModelPath() const { return humanModelPath_; }
    const QString &configPath() const { return configPath_; }
    const QString &analysisConfigPath() const { return analysisConfigPath_; }
    int boardSize() const { return boardSize_; }
    const HumanRank &rank() const { return rank_; }
    const KataGoProcess &playProcess() const { return *play_; }
    const KataGoProcess &analysisProcess() const { return *analysis_; }

    // The engine installed with Homebrew, with its files under home + "/.katago".
    static QCoro::Task<std::unique_ptr<LocalKataGoEngine>> createDefault(EnginePlaces places = EnginePlaces::system());
    // The file's folder + "/katago_home".
    static QString homeDataDirOf(const QString &file);
    // Creates homeDataDirOf(file) and answers "homeDataDir = " + that folder.
    static QString homeDataDirLine(const QString &file);

private:
    void ensureConfig() const;
    void writeAnalysisConfig() const;
    QCoro::Task<> startProcesses();
    QCoro::Task<> applyRank();
    QCoro::Task<> askRankSupport();
    QCoro::Task<> sendBoth(QString command);
    // Waits for two tasks that already run on the two processes, then raises the first failure.
    template <typename A, typename B>
    static QCoro::Task<> awaitBoth(QCoro::Task<A> first, QCoro::Task<B> second)
    {
        std::exception_ptr failure;
        try {
            co_await std::move(first);
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            co_await std::move(second);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
    }
    QCoro::Task<std::optional<QString>> timedSearch(int maxVisits, QString command, int budgetMs);
    QCoro::Task<std::optional<QString>> deepSearch(QString command, bool thorough);
    QString toGtp(Point point) const { return ::toGtp(point, boardSize_); }
    Stone sideToMove() const;
    // Fails with a process's failure (its exit, a reply past its limit), if either has one.
    void throwIfFailed() const;

    QString enginePath_;
    QString modelPath_;
    QString humanModelPath_;
    QString configPath_;
    QString analysisConfigPath_;
    EnginePlaces places_;
    KataGoProcess *play_;
    KataGoProcess *analysis_;
    int boardSize_ = 19;
    // The board size both processes have set up: KataGo starts on 19 x 19.
    static constexpr int kataGoStartSize = 19;
    int heldSize_ = kataGoStartSize;
    bool thinking_ = false;
    bool starting_ = false;
    HumanRank rank_ = defaultHumanRank();
    RankSupport rankSupport_ = RankSupport::unknown;
    EngineTimings timings_;
    std::vector<Stone> playedColors_;  // since the last new game or position, for the side to move
};

// The engine's files follow the rules of every file the program keeps (toolkit/regular_file.h):
// regular files only, no link followed, reads capped, writes that keep the old file on failure.
// Reads a template whole (a link to it is followed: installations link them); throws
// GoEngineException with the player's words for it (engine_file_failure.h).
QString readTextFile(const QString &path);
// Writes a text file of the program's own whole, with mode 0600; throws like readTextFile.
void writeTextFile(const QString &path, const QString &text);
// Writes a configuration the application makes, unless the user has edited the one it wrote
// last: the fingerprint of what it wrote is kept beside the configuration (".written-" + its
// name). Throws when the configuration's place holds a link, a FIFO or a folder, or when none
// can be written; one that is there but cannot be rewritten (a full disk, a read-only folder)
// stays, and EngineFileNotes tells the player. Failures say which file and what to do
// (engine_file_failure.h).
void writeOwnConfig(const QString &path, const QString &text);
// Creates a folder with its missing parents; throws like readTextFile.
void makeFolder(const QString &path);
