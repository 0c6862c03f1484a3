#include "engine/engine_bootstrap.h"
#include "engine/katago_process.h"
#include "engine/local_katago_engine.h"
#include "engine_sandbox.h"
#include "run_task.h"

#include <QFileInfo>
#include <QTime>

#include "core/go_game.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

// The bundled runtime with the stand-in engine, inside a sandbox; environment switches are set
// before the engine starts so that its processes inherit them.
class Engine : public testing::Test {
protected:
    // The runtime files are in place before a test body runs, so a test can remove or replace
    // single files before it calls create.
    Engine() { box.layRuntime(); }
    ~Engine() override { engine.reset(); }

    // Short budgets: the searches end by them, and each kind has its own so the transcript shows
    // which one a search used. A thorough search runs until it is cancelled.
    LocalKataGoEngine &create()
    {
        // Assigning over an earlier engine destroys it and ends its processes, so a reference from
        // an earlier create or started call must not be used after this. The new engine has no
        // processes yet at that moment, because nothing here starts it.
        engine = runTask(createBundledEngine(box.places()));
        // Tests need members beyond the GoEngine interface, such as setTimings and
        // analysisProcess, hence the concrete type.
        auto &local = *dynamic_cast<LocalKataGoEngine *>(engine.get());
        EngineTimings timings;
        // The 250 and 300 ms reappear literally in expected transcript entries ("analyze 250ms",
        // "analyze 300ms"); change them together.
        timings.evaluateBudget = std::chrono::milliseconds(250);
        timings.deepBudget = std::chrono::milliseconds(300);
        timings.deepBudgetThorough = std::chrono::minutes(5);
        local.setTimings(timings);
        return local;
    }
    // Replaces the fixture's engine just as create does. Tests that need other timings or switches
    // before the launch, or a start that fails, call create themselves.
    LocalKataGoEngine &started()
    {
        LocalKataGoEngine &created = create();
        runTask(created.start());
        return created;
    }
    // The play process gets genmove and the rank settings; the analysis process gets evaluations,
    // searches and final_score. Position commands appear in both transcripts.
    QString playLog() const { return box.support() + QStringLiteral("/gtp_play.log"); }
    QString analysisLog() const { return box.support() + QStringLiteral("/gtp_analysis.log"); }
    QStringList playCommands() const { return transcriptCommands(playLog()); }
    QStringList analysisCommands() const { return transcriptCommands(analysisLog()); }

    // The time of the last transcript line holding exactly this entry.
    static QTime entryTime(const QString &path, const QString &entry)
    {
        // A default QTime is invalid, so an entry that is not found fails the validity check below
        // instead of comparing as midnight.
        QTime time;
        for (const QString &line : EngineSandbox::readFile(path).split(QLatin1Char('\n'))) {
            // A line is a 12-character time, one separator and the entry: in "12:34:56.789 >>
            // name" the entry begins at index 13. A later match overwrites an earlier one.
            if (line.mid(13) == entry)
                time = QTime::fromString(line.left(12), QStringLiteral("HH:mm:ss.zzz"));
        }
        EXPECT_TRUE(time.isValid()) << qPrintable(entry);
        return time;
    }

    // Declared before engine, so it is destroyed after it: the engine's processes end while the
    // sandbox still stands.
    EngineSandbox box;
    std::unique_ptr<GoEngine> engine;
};

TEST_F(Engine, StartsOneAfterTheOtherUntilTheMarkerExistsThenTogether)
{
    // The delay keeps the play process's first answer well apart from its launch. Without that
    // gap, the millisecond stamps could not tell a start in sequence from a start of both at once.
    box.setEnv("QUORVEL_FAKE_KATAGO_DELAY_MS", "150");
    const QString marker = box.support() + QStringLiteral("/katago_home/.engine_ready");
    LocalKataGoEngine &first = create();
    EXPECT_EQ(first.status(), EngineStatus::stopped);
    runTask(first.start());
    EXPECT_EQ(first.status(), EngineStatus::ready);
    EXPECT_TRUE(QFileInfo::exists(marker));
    // In a first start the analysis process launches once the play process has answered its name.
    // Equal stamps are allowed because both steps can fall in the same millisecond.
    EXPECT_GE(entryTime(analysisLog(), QStringLiteral("==== engine start ====")),
              entryTime(playLog(), QStringLiteral("<< = KataGo")));
    // These three start-up commands are what mid(3) skips in play transcripts elsewhere; the
    // analysis process has one, skipped by mid(1). rank_3d is the rank in force when setRank was
    // not called.
    EXPECT_EQ(playCommands(), (QStringList{QStringLiteral("name"), QStringLiteral("kata-get-models"),
                                           QStringLiteral("kata-set-param humanSLProfile rank_3d")}));
    EXPECT_EQ(analysisCommands(), QStringList{QStringLiteral("name")});
    EXPECT_EQ(first.backendInfo(), (BackendInfo{QStringLiteral("OpenCL"), QStringLiteral("Quorvel Stand-in CPU")}));
    EXPECT_EQ(liveEngineChildren(), 2);

    // Destroying an engine ends its processes.
    engine.reset();
    // Counted at once, without waitFor: the destructor must have ended both processes by the time
    // it returns.
    EXPECT_EQ(liveEngineChildren(), 0);

    LocalKataGoEngine &second = started();
    EXPECT_EQ(second.status(), EngineStatus::ready);
    // The marker left by the first start is still there, so the analysis process no longer waits:
    // its start entry is now earlier than the play process's answer.
    EXPECT_LT(entryTime(analysisLog(), QStringLiteral("==== engine start ====")),
              entryTime(playLog(), QStringLiteral("<< = KataGo")));
    runTask(second.stop());
    EXPECT_EQ(second.status(), EngineStatus::stopped);
    EXPECT_EQ(liveEngineChildren(), 0);
}

TEST_F(Engine, MissingFilesAndAHalfWayStart)
{
    const QString human = box.runtime() + QStringLiteral("/models/human.bin.gz");
    QFile::remove(human);
    EXPECT_EQ(engineFailureOf(create().start()), QStringLiteral("找不到模型：") + human);
    QFile::remove(box.runtime() + QStringLiteral("/katago"));
    // Built directly because createBundledEngine turns to an installed engine when the bundled
    // binary is gone, as InstalledEngineConfigurations relies on. This keeps the path fixed on the
    // removed file.
    LocalKataGoEngine direct(box.runtime() + QStringLiteral("/katago"), QString(), QString(),
                             box.support() + QStringLiteral("/quorvel_gtp.cfg"), QString(), box.places());
    EXPECT_EQ(engineFailureOf(direct.start()),
              QStringLiteral("找不到 AI 引擎：") + box.runtime() + QStringLiteral("/katago"));

    // With the marker present both processes start at once; the first launch crashes on its
    // first command, the start fails, and nothing it started is left running.
    box.layRuntime();
    box.writeFile(box.support() + QStringLiteral("/katago_home/.engine_ready"), "");
    // The switch makes one launch crash and can stay set, since the restart at the end of the test
    // succeeds with it.
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_FIRST_LAUNCH_MARKER", (box.root() + QStringLiteral("/crashed")));
    LocalKataGoEngine &failing = create();
    // Compared by prefix because an exit message can carry the engine's own reason after the code.
    EXPECT_TRUE(engineFailureOf(failing.start()).startsWith(QStringLiteral("AI 引擎进程已退出（退出码 3）")));
    EXPECT_EQ(failing.status(), EngineStatus::stopped);
    // The other process was killed when the first failed; its exit comes through the event loop.
    EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }));
    // The restart gets past the crash.
    runTask(create().start());
    // Checked through the fixture's pointer: the create call above has replaced the engine that
    // failing referred to.
    EXPECT_EQ(engine->status(), EngineStatus::ready);
}

TEST_F(Engine, PositionCommandsGoToBothProcesses)
{
    LocalKataGoEngine &local = started();
    runTask(local.newGame(9, 6));
    EXPECT_EQ(local.boardSize(), 9);
    // newGame sends the rank again after clear_board, and to the play process alone; the analysis
    // process gets the three board commands without it.
    EXPECT_EQ(playCommands().mid(3),
              (QStringList{QStringLiteral("boardsize 9"), QStringLiteral("komi 6.0"), QStringLiteral("clear_board"),
                           QStringLiteral("kata-set-param humanSLProfile rank_3d")}));
    EXPECT_EQ(analysisCommands().mid(1),
              (QStringList{QStringLiteral("boardsize 9"), QStringLiteral("komi 6.0"), QStringLiteral("clear_board")}));
    // The play process is set up first: its clear_board goes out no later than the first board
    // command to the analysis process.
    EXPECT_GE(entryTime(analysisLog(), QStringLiteral(">> boardsize 9")),
              entryTime(playLog(), QStringLiteral(">> clear_board")));

    runTask(local.newGame(19, 150));  // the komi as given, however large
    // An empty position needs no set_position; it becomes a bare clear_board, the second of the
    // two in the expected list.
    runTask(local.setPosition({}));
    // Points are zero-based with y counted from the top, and GTP letters skip I. On 19 lines {3,
    // 15} is column D, row 19 - 15 = 4, so D4; {15, 3} is Q16.
    runTask(local.setPosition({{Stone::black, {3, 15}}, {Stone::white, {15, 3}}}));
    runTask(local.playMove(Stone::black, Point{2, 2}));
    runTask(local.playMove(Stone::white, std::nullopt));
    // Becomes two separate undo commands, which take back the pass and C17. D4 stays black, which
    // makes the White move there illegal further down.
    runTask(local.undo(2));
    const QStringList expected{QStringLiteral("boardsize 19"),
                               QStringLiteral("komi 150.0"),
                               QStringLiteral("clear_board"),
                               QStringLiteral("clear_board"),
                               QStringLiteral("set_position black D4 white Q16"),
                               QStringLiteral("play black C17"),
                               QStringLiteral("play white pass"),
                               QStringLiteral("undo"),
                               QStringLiteral("undo")};
    // Skips name and the three commands of the first newGame.
    EXPECT_EQ(analysisCommands().mid(4), expected);
    // Skips three start-up commands and three board commands. The rank command of the first
    // newGame is still in the slice, at its head, and goes with the removal below.
    QStringList play = playCommands().mid(6);
    // The rank goes to the play process alone; with it removed wherever it occurs, both processes
    // must have received the same list.
    play.removeAll(QStringLiteral("kata-set-param humanSLProfile rank_3d"));
    EXPECT_EQ(play, expected);

    // A move the engine refuses fails with the engine's text once both have answered.
    EXPECT_EQ(engineFailureOf(local.playMove(Stone::white, Point{3, 15})), QStringLiteral("illegal move"));

    const EngineMove move = runTask(local.genMove(Stone::white));
    ASSERT_TRUE(move.point);
    EXPECT_FALSE(move.resign);
    // The play process chose the move, so the analysis process has to be told of it as a play
    // command, or the two boards would drift apart.
    EXPECT_EQ(analysisCommands().last(), QStringLiteral("play white ") + toGtp(*move.point, 19));
    EXPECT_EQ(playCommands().last(), QStringLiteral("genmove white"));
}

TEST_F(Engine, TheEnginesOwnMoveWhenItPassesResignsOrSpeaksNonsense)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_GENMOVE", "PASS");
    LocalKataGoEngine &passing = started();
    // The task begins its work when genMove is called, not when it is awaited, so the status
    // already reads thinking before runTask.
    auto thinking = passing.genMove(Stone::black);
    EXPECT_EQ(passing.status(), EngineStatus::thinking);
    const EngineMove pass = runTask(std::move(thinking));
    EXPECT_FALSE(pass.point);
    EXPECT_FALSE(pass.resign);
    EXPECT_EQ(passing.status(), EngineStatus::ready);
    // A pass changes the side to move, so it is passed on to the analysis process like any other
    // move.
    EXPECT_EQ(analysisCommands().last(), QStringLiteral("play black pass"));

    // A running process keeps the environment it was launched with, so each new switch value needs
    // a new engine; started replaces the old one.
    box.setEnv("QUORVEL_FAKE_KATAGO_GENMOVE", "resign");
    LocalKataGoEngine &resigning = started();
    const EngineMove resign = runTask(resigning.genMove(Stone::white));
    EXPECT_FALSE(resign.point);
    EXPECT_TRUE(resign.resign);
    // Resigning puts nothing on the board, so nothing is passed on: the start-up name is still the
    // last command.
    EXPECT_EQ(analysisCommands().last(), QStringLiteral("name"));

    box.setEnv("QUORVEL_FAKE_KATAGO_GENMOVE", "@@");
    LocalKataGoEngine &garbled = started();
    try {
        runTask(garbled.genMove(Stone::white));
        ADD_FAILURE() << "an unreadable move was accepted";
    } catch (const GoEngineException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("无法解析 GTP 坐标：@@"));
    }
    // An unreadable answer fails that one call; the process itself is healthy and the engine goes
    // back to ready.
    EXPECT_EQ(garbled.status(), EngineStatus::ready);
}

TEST_F(Engine, EvaluationsSearchForTheSideToMove)
{
    LocalKataGoEngine &local = create();
    // Before a start, an evaluation gives no value instead of an error, and launches nothing: the
    // transcript does not even exist.
    EXPECT_EQ(runTask(local.evaluate()), std::nullopt);
    EXPECT_EQ(runTask(local.evaluate(true)), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(analysisLog()));

    runTask(local.start());
    runTask(local.newGame(9, 7.5));
    runTask(local.playMove(Stone::black, Point{4, 4}));
    const auto raw = runTask(local.evaluate());
    ASSERT_TRUE(raw);
    // Without ownership the evaluation is a single kata-raw-nn call, not a search, so there are no
    // visits to report.
    EXPECT_EQ(raw->visits, 0);
    EXPECT_FALSE(raw->ownership);
    EXPECT_GE(raw->blackWinrate, 0.0);
    EXPECT_LE(raw->blackWinrate, 1.0);

    const auto owned = runTask(local.evaluate(true));
    ASSERT_TRUE(owned && owned->ownership);
    // One value for each point: 9 x 9 = 81.
    EXPECT_EQ(owned->ownership->size(), 81u);
    EXPECT_GT(owned->visits, 0);
    EXPECT_EQ(owned->boardSize, 9);
    for (double value : *owned->ownership) {
        EXPECT_GE(value, -1.0);
        EXPECT_LE(value, 1.0);
    }
    // Skips name, the three newGame commands and play black. Black has moved, so evaluate picks
    // White by itself. A search raises maxVisits to its own target and puts it back to 50
    // afterwards; protocol_version stands between them because KataGo ends a running analysis when
    // another command arrives.
    EXPECT_EQ(analysisCommands().mid(5),
              (QStringList{QStringLiteral("kata-raw-nn 0"), QStringLiteral("kata-set-param maxVisits 600"),
                           QStringLiteral("kata-analyze white interval 20 ownership true  [analyze 250ms +8000ms 宽限]"),
                           QStringLiteral("protocol_version"), QStringLiteral("kata-set-param maxVisits 50")}));
}

TEST_F(Engine, DeepAnalysis)
{
    LocalKataGoEngine &local = started();
    runTask(local.newGame(9, 7.5));
    // The 3 limits the result, not the command: the engine is asked for up to 40 moves, and at
    // most three of them are returned.
    const auto analysis = runTask(local.analyzeDeep(3, Stone::black));
    ASSERT_TRUE(analysis);
    ASSERT_TRUE(analysis->eval.ownership);
    EXPECT_EQ(analysis->eval.ownership->size(), 81u);
    ASSERT_FALSE(analysis->suggestions.empty());
    EXPECT_LE(analysis->suggestions.size(), 3u);
    for (std::size_t i = 0; i < analysis->suggestions.size(); ++i) {
        const MoveSuggestion &suggestion = analysis->suggestions[i];
        EXPECT_EQ(suggestion.order, int(i));
        ASSERT_FALSE(suggestion.pv.empty());
        // The expected line of play begins with the suggested move itself, not with the reply to
        // it.
        EXPECT_EQ(suggestion.pv.front(), suggestion.point);
        ASSERT_TRUE(suggestion.movesOwnership);
        EXPECT_EQ(suggestion.movesOwnership->size(), 81u);
    }
    // Here mid(4) skips name and the three newGame commands. The pattern is that of an owned
    // evaluation, with 1500 visits and the 300 ms budget in place of 600 and 250 ms.
    EXPECT_EQ(analysisCommands().mid(4),
              (QStringList{QStringLiteral("kata-set-param maxVisits 1500"),
                           QStringLiteral("kata-analyze black interval 20 maxmoves 40 ownership true movesOwnership "
                                          "true rootInfo true  [analyze 300ms +8000ms 宽限]"),
                           QStringLiteral("protocol_version"), QStringLiteral("kata-set-param maxVisits 50")}));
}

// Each kind of search ends at its own visit target when visits come fast, long before budgets of
// minutes; the evaluation reports the visits reached.
TEST_F(Engine, SearchesEndAtTheirVisitTargets)
{
    // At 300 visits a report, the targets of 600 and 1500 seen in the maxVisits commands are two
    // and five reports away, so the searches end quickly.
    box.setEnv("QUORVEL_FAKE_KATAGO_VISITS_PER_LINE", "300");
    LocalKataGoEngine &local = started();
    EngineTimings timings;
    // With ten minutes each, the budgets cannot be what ends these searches. The timings are
    // changed on a running engine and hold for the searches that follow.
    timings.evaluateBudget = timings.deepBudget = std::chrono::minutes(10);
    local.setTimings(timings);
    runTask(local.newGame(9, 7.5));
    const auto owned = runTask(local.evaluate(true));
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->visits, LocalKataGoEngine::evaluateVisits);
    const auto deep = runTask(local.analyzeDeep(3, Stone::black));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->eval.visits, LocalKataGoEngine::deepVisits);
}

namespace {

// Whether one of the eight turns and mirrorings of the board maps the position onto itself and
// the one point onto the other.
bool symmetricImages(const GoBoard &board, Point a, Point b)
{
    const int n = board.size();
    // The three bits of symmetry flip y, flip x and swap the axes, in that order, which gives the
    // eight symmetries of a square. With n = 9 and symmetry 5, (2, 3) is flipped to (2, 5) and
    // swapped to (5, 2), a quarter turn.
    for (int symmetry = 0; symmetry < 8; ++symmetry) {
        const auto turn = [&](Point p) {
            if (symmetry & 1)
                p.y = n - 1 - p.y;
            if (symmetry & 2)
                p.x = n - 1 - p.x;
            if (symmetry & 4)
                std::swap(p.x, p.y);
            return p;
        };
        // Symmetry 0 leaves each point where it is, so two equal points also count as images of
        // each other, and a move listed twice is caught too.
        bool maps = turn(a) == b;
        for (int y = 0; y < n && maps; ++y) {
            for (int x = 0; x < n && maps; ++x) {
                const Point image = turn({x, y});
                // Stones must match in colour as well as place. One mismatch rules this symmetry
                // out, and both loops stop on it.
                maps = board.stoneAt(x, y) == board.stoneAt(image.x, image.y);
            }
        }
        if (maps)
            return true;
    }
    return false;
}

}  // namespace

// On a symmetric position the engine lists each idea in all its turns; the suggestions are
// distinct ideas all the same, as many as were asked for, ranked 0, 1, 2.
TEST_F(Engine, SuggestionsOnSymmetricPositionsAreDistinctMoves)
{
    struct Case {
        const char *name;
        int size;
        std::vector<const char *> moves;  // Black first
    };
    // The empty boards and the centre stone keep all eight symmetries. The mirrored opening has
    // Black on Q16 and D16 and White on Q4 and D4, so besides the identity only the left-right
    // flip keeps it. In the diagonal one, the reflection across the line through D4 and Q16
    // (symmetry 7) does.
    const Case cases[] = {
        {"the empty 19 x 19 board", 19, {}},
        {"the empty 9 x 9 board", 9, {}},
        {"tengen on 9 x 9", 9, {"E5"}},
        {"a mirrored opening", 19, {"Q16", "Q4", "D16", "D4"}},
        {"a diagonal opening", 19, {"D4", "Q16"}},
    };
    // One engine serves all cases; newGame changes the board size and clears the previous
    // position.
    LocalKataGoEngine &local = started();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runTask(local.newGame(c.size, 7.5));
        // A second copy of the position, fed the same moves, because the symmetry check needs the
        // stones themselves.
        GoBoard board(c.size);
        Stone color = Stone::black;
        for (const char *move : c.moves) {
            const Point point = fromGtp(QString::fromLatin1(move), c.size);
            runTask(local.playMove(color, point));
            board.play(point.x, point.y, color);
            color = opponent(color);
        }
        // After the loop color is the side to move: White after the single E5, Black after the
        // four mirrored moves.
        const auto deep = runTask(local.analyzeDeep(3, color));
        ASSERT_TRUE(deep);
        const std::vector<MoveSuggestion> suggested = runTask(local.suggestMoves(3, color));
        for (const std::vector<MoveSuggestion> *list : {&deep->suggestions, &suggested}) {
            // Exactly three, not at most three: dropping the symmetric copies must not leave the
            // caller with fewer ideas than asked for.
            ASSERT_EQ(list->size(), 3u);
            for (std::size_t i = 0; i < list->size(); ++i) {
                EXPECT_EQ((*list)[i].order, int(i));
                // Compares each move with those ranked before it, so each pair is checked once.
                for (std::size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(symmetricImages(board, (*list)[j].point, (*list)[i].point))
                        << toGtp((*list)[j].point, c.size).toStdString() << " and "
                        << toGtp((*list)[i].point, c.size).toStdString();
            }
        }
    }
}

TEST_F(Engine, Suggestions)
{
    LocalKataGoEngine &local = started();
    runTask(local.newGame(9, 7.5));
    const auto suggestions = runTask(local.suggestMoves(3, Stone::white));
    ASSERT_FALSE(suggestions.empty());
    EXPECT_LE(suggestions.size(), 3u);
    // Plain suggestions ask for no ownership, as the command below shows, so the per-move maps
    // stay unset. The search still uses the deep analysis budget of 300 ms.
    EXPECT_FALSE(suggestions.front().movesOwnership);
    EXPECT_TRUE(analysisCommands()
                    .contains(QStringLiteral("kata-analyze white interval 20  [analyze 300ms +8000ms 宽限]")));
}

TEST_F(Engine, CancelledAnalysisEndsEarlyAndRefusesMore)
{
    LocalKataGoEngine &local = started();
    runTask(local.newGame(9, 7.5));
    auto thorough = local.analyzeDeep(2, Stone::black, true);
    // The cancel has to meet a search that is already running; one made earlier could keep the
    // search from being sent at all, and the stop entry checked below would be missing.
    ASSERT_TRUE(testsupport::waitFor([&] { return local.analysisProcess().analyzing(); }));
    local.cancelAnalysis();
    runTask(std::move(thorough));  // five minutes of budget: only the cancel ends it
    // A thorough analysis aims at 6000 visits, where the ordinary one aims at 1500.
    EXPECT_TRUE(analysisCommands().contains(QStringLiteral("kata-set-param maxVisits 6000")));
    EXPECT_EQ(transcriptEntries(analysisLog()).filter(QStringLiteral("analyze 被叫停")).size(), 1);
    // The cancel outlasts the search it ended: until resumeAnalysis, a new request comes back
    // empty without failing, and the transcript notes a search that was not sent.
    EXPECT_TRUE(runTask(local.suggestMoves(3, Stone::black)).empty());
    EXPECT_EQ(transcriptEntries(analysisLog()).filter(QStringLiteral("[analyze 已被叫停，不发]")).size(), 1);
    local.resumeAnalysis();
    EXPECT_FALSE(local.analysisProcess().stopRequested());
}

// A search whose process ends before the search does is no answer, whatever it reported so far:
// the caller hears of the failure, not of a shallow result that looks final.
TEST_F(Engine, ASearchCutShortByItsProcessEndingFails)
{
    struct Case {
        const char *name;
        std::function<QString(LocalKataGoEngine &)> search;
    };
    // The three searches return tasks of different result types; the generic lambda reduces each
    // to its failure text, so that one table can hold them.
    const auto failureOf = [](auto task) { return engineFailureOf(std::move(task)); };
    const Case cases[] = {
        {"an evaluation", [&](LocalKataGoEngine &e) { return failureOf(e.evaluate(true, Stone::black)); }},
        {"a deep analysis", [&](LocalKataGoEngine &e) { return failureOf(e.analyzeDeep(3, Stone::black)); }},
        {"suggestions", [&](LocalKataGoEngine &e) { return failureOf(e.suggestMoves(3, Stone::black)); }},
    };
    // One report, then the analysis process ends in place of the next.
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_AFTER_INFO", "1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalKataGoEngine &local = create();
        EngineTimings timings;
        // Long enough that the search cannot end by its budget before the process is gone. Set
        // before the start, so that newGame and the search both run under these timings.
        timings.evaluateBudget = timings.deepBudget = std::chrono::minutes(5);
        local.setTimings(timings);
        runTask(local.start());
        runTask(local.newGame(9, 7.5));
        // engineFailureOf gives this text for a task that succeeded, so anything else is a
        // failure. The wording is left open here.
        EXPECT_NE(c.search(local), QStringLiteral("(no failure)"));
        EXPECT_EQ(local.status(), EngineStatus::error);
    }
}

TEST_F(Engine, FinalScoreNeverFails)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_GARBLE_ON", "final_score");
    LocalKataGoEngine &garbled = started();
    // The reply was garbled, yet the caller sees a missing score and no exception.
    EXPECT_EQ(runTask(garbled.finalScore()), std::nullopt);

    box.unsetEnv("QUORVEL_FAKE_KATAGO_GARBLE_ON");
    LocalKataGoEngine &counting = started();
    runTask(counting.newGame(9, 7.5));
    const auto score = runTask(counting.finalScore());
    ASSERT_TRUE(score);
    // Whole points of area against a komi of 7.5.
    EXPECT_DOUBLE_EQ(std::fabs(std::fmod(*score, 1.0)), 0.5);

    // The analysis process dies: no score, and the engine is in error, its play process ended
    // with it.
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_ON", "final_score");
    LocalKataGoEngine &dying = started();
    EXPECT_EQ(runTask(dying.finalScore()), std::nullopt);
    EXPECT_EQ(dying.status(), EngineStatus::error);
    // The process that did not fail is merely stopped; the error belongs to the engine as a whole.
    EXPECT_EQ(dying.playProcess().status(), EngineStatus::stopped);
}

TEST_F(Engine, RankChanges)
{
    LocalKataGoEngine &local = create();
    const HumanRank strongest = humanRanks().back();
    // Set before the start, the rank is only remembered: nothing is launched, and the start sends
    // it as the last play command in place of rank_3d.
    runTask(local.setRank(strongest));
    EXPECT_FALSE(QFileInfo::exists(playLog()));
    runTask(local.start());
    EXPECT_EQ(playCommands().last(), QStringLiteral("kata-set-param humanSLProfile rank_5d"));

    runTask(local.setRank(humanRanks().front()));
    EXPECT_EQ(playCommands().last(), QStringLiteral("kata-set-param humanSLProfile rank_10k"));
    EXPECT_EQ(local.rank(), humanRanks().front());

    // The refusal also hits the rank command sent at start, and started still succeeds: a refused
    // rank does not stop the engine from being ready.
    box.setEnv("QUORVEL_FAKE_KATAGO_ERROR_ON", "kata-set-param humanSLProfile");
    LocalKataGoEngine &refusing = started();
    runTask(refusing.setRank(strongest));
    // setRank does not throw either. The refusal is left as a line among the play process's error
    // output, marked as ignorable.
    EXPECT_EQ(refusing.playProcess().stderrLines().last(),
              QStringLiteral("设置段位失败(可忽略): GoEngineException: stand-in failure"));
}

TEST_F(Engine, InstalledEngineConfigurations)
{
    const QString brew = box.brewPrefixes()[1];
    box.placeEngine(brew + QStringLiteral("/bin/katago"));
    box.placeModel(box.home() + QStringLiteral("/.katago/models/b18c384nbt-humanv0.bin.gz"));
    box.placeModel(box.home() + QStringLiteral("/.katago/models/normal.bin.gz"));
    const QString configs = brew + QStringLiteral("/opt/katago/share/katago/configs/");
    box.writeFile(configs + QStringLiteral("gtp_human5k_example.cfg"), "logDir = gtp_logs\nmaxVisits = 40\n");
    box.writeFile(configs + QStringLiteral("gtp_example.cfg"),
                  "logDir = gtp_logs\nrules = tromp-taylor\nreportAnalysisWinratesAs = SIDETOMOVE\n");
    const QString folder = box.home() + QStringLiteral("/.katago");
    // With the bundled binary gone, the engine found under the brew prefix is used, and its files
    // go to the .katago folder instead of the support folder.
    QFile::remove(box.runtime() + QStringLiteral("/katago"));

    runTask(create().start());
    EXPECT_EQ(engine->status(), EngineStatus::ready);
    // The template's relative logDir becomes absolute inside the folder and homeDataDir is
    // appended; the other settings pass through unchanged.
    EXPECT_EQ(EngineSandbox::readFile(folder + QStringLiteral("/quorvel_gtp.cfg")),
              QStringLiteral("logDir = %1/gtp_logs\nmaxVisits = 40\n\nhomeDataDir = %1/katago_home\n").arg(folder));
    // Rules are forced to chinese. The template's SIDETOMOVE line is blanked and BLACK is
    // appended, so win rates arrive from Black's side, as blackWinrate expects. The logs go to a
    // folder other than the play process's.
    EXPECT_EQ(EngineSandbox::readFile(folder + QStringLiteral("/quorvel_analysis.cfg")),
              QStringLiteral("logDir = %1/analysis_logs\nrules = chinese\n\n\nreportAnalysisWinratesAs = BLACK\n"
                             "homeDataDir = %1/katago_home\n")
                  .arg(folder));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/gtp_play.log")));

    // The play configuration is kept once written; the analysis one is written at every start
    // (a changed template takes effect) unless the user has tuned it.
    box.writeFile(folder + QStringLiteral("/quorvel_gtp.cfg"), "maxVisits = 40\n");
    box.writeFile(configs + QStringLiteral("gtp_example.cfg"), "logDir = gtp_logs\nnumSearchThreads = 6\n");
    runTask(create().start());
    // The file now lacks the lines a fresh one would have, yet it is left exactly as it was found.
    EXPECT_EQ(EngineSandbox::readFile(folder + QStringLiteral("/quorvel_gtp.cfg")), QStringLiteral("maxVisits = 40\n"));
    const QString analysis = EngineSandbox::readFile(folder + QStringLiteral("/quorvel_analysis.cfg"));
    // The new template value has come through, which shows that the untouched file from the
    // previous start was written again.
    EXPECT_TRUE(analysis.startsWith(QStringLiteral("logDir = %1/analysis_logs\nnumSearchThreads = 6\n").arg(folder)));
    // Changes one value in the generated text, as a user would, so the file no longer matches what
    // was written. From then on it must survive a start byte for byte.
    const QByteArray tuned = analysis.toUtf8().replace("numSearchThreads = 6", "numSearchThreads = 2");
    box.writeFile(folder + QStringLiteral("/quorvel_analysis.cfg"), tuned);
    runTask(create().start());
    EXPECT_EQ(engine->status(), EngineStatus::ready);
    EXPECT_EQ(EngineSandbox::readFile(folder + QStringLiteral("/quorvel_analysis.cfg")).toUtf8(), tuned);
}

}  // namespace

namespace {

// Each failure of the engine as the controller meets it: which call fails and with what, and
// the state the engine is left in.
TEST_F(Engine, FailuresReachTheCaller)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> env;
        std::function<QString(LocalKataGoEngine &)> act;  // the call, giving its failure
        QString failure;                                  // what the call fails with (prefix)
        EngineStatus after;
        bool laterCallsFail;  // with the same message
        // The general limit is generous so that slow machines do not trip it; the hanging case
        // sets two seconds, the figure its message quotes.
        std::chrono::milliseconds limit = std::chrono::minutes(2);
    };
    const auto failureOf = [](auto task) { return engineFailureOf(std::move(task)); };
    // An exit code of 134 is 128 + 6, and its message speaks of signal 6 and adds the reason the
    // process gave. The smaller codes 9 and 4 are reported as plain exit codes.
    const std::vector<Case> cases{
        {"the analysis process exits",
         {{"QUORVEL_FAKE_KATAGO_CRASH_ON", "kata-raw-nn"}, {"QUORVEL_FAKE_KATAGO_CRASH_CODE", "9"}},
         [&](LocalKataGoEngine &e) { return failureOf(e.evaluate()); },
         QStringLiteral("AI 引擎进程已退出（退出码 9）"),
         EngineStatus::error,
         true},
        {"the play process exits",
         {{"QUORVEL_FAKE_KATAGO_CRASH_ON", "genmove"}, {"QUORVEL_FAKE_KATAGO_CRASH_CODE", "4"}},
         [&](LocalKataGoEngine &e) { return failureOf(e.genMove(Stone::black)); },
         QStringLiteral("AI 引擎进程已退出（退出码 4）"),
         EngineStatus::error,
         true},
        {"the play process dies at its first search, saying why",
         {{"QUORVEL_FAKE_KATAGO_CRASH_ON", "genmove"},
          {"QUORVEL_FAKE_KATAGO_CRASH_CODE", "134"},
          {"QUORVEL_FAKE_KATAGO_CRASH_REASON", "CUDA Error: out of memory"}},
         [&](LocalKataGoEngine &e) { return failureOf(e.genMove(Stone::black)); },
         QStringLiteral("AI 引擎进程崩溃了（信号 6）：CUDA Error: out of memory"),
         EngineStatus::error,
         true},
        {"a reply past its time limit",
         {{"QUORVEL_FAKE_KATAGO_HANG_ON", "kata-raw-nn"}},
         [&](LocalKataGoEngine &e) { return failureOf(e.evaluate()); },
         QStringLiteral("AI 引擎无响应：kata-raw-nn 0 超过 2 秒没有回复"),
         EngineStatus::error,
         true,
         std::chrono::seconds(2)},
        {"a position command refused by one process only",
         {{"QUORVEL_FAKE_KATAGO_ERROR_ON", "play"}, {"QUORVEL_FAKE_KATAGO_ONLY", "analysis"}},
         [&](LocalKataGoEngine &e) {
             // The analysis process refuses while the play process accepts, and the call must
             // still fail. Both processes live on, so the engine stays ready.
             return failureOf(e.playMove(Stone::black, Point{2, 2}));
         },
         QStringLiteral("stand-in failure"),
         EngineStatus::ready,
         false},
        {"a refused search",
         {{"QUORVEL_FAKE_KATAGO_ERROR_ON", "kata-analyze"}},
         [&](LocalKataGoEngine &e) {
             // A refused search is not a failure of the call: analyzeDeep returns no value, and
             // the two texts tell the outcomes apart.
             return runTask(e.analyzeDeep(2, Stone::black)) ? QStringLiteral("(an analysis)")
                                                            : QStringLiteral("(none)");
         },
         QStringLiteral("(none)"),
         EngineStatus::ready,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[name, value] : c.env)
            box.setEnv(name, QString::fromUtf8(value));
        LocalKataGoEngine &local = create();
        EngineTimings timings;
        // The limit for one command's reply, and the thing that ends the hanging kata-raw-nn.
        // Timings are set before the start, so the start-up commands run under them too.
        timings.channel.commandLimit = c.limit;
        timings.channel.grace = std::chrono::minutes(5);  // a refused search must not wait it out
        timings.deepBudget = std::chrono::minutes(5);
        local.setTimings(timings);
        runTask(local.start());
        runTask(local.newGame(9, 7.5));
        const QString failure = c.act(local);
        EXPECT_TRUE(failure.startsWith(c.failure)) << qPrintable(failure);
        EXPECT_EQ(local.status(), c.after);
        if (c.laterCallsFail) {
            // An engine with a failed process is given up whole: its other process (with its
            // network loaded) ends as well, before anything starts it again.
            EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }));
            // Calls after the failure must repeat its message, including calls that have nothing
            // to do with the failed command.
            EXPECT_EQ(failureOf(local.playMove(Stone::white, Point{4, 4})).left(c.failure.size()), c.failure);
            EXPECT_EQ(failureOf(local.suggestMoves(3, Stone::black)).left(c.failure.size()), c.failure);
            // Started again, it works.
            for (const auto &[name, value] : c.env)
                box.unsetEnv(name);
            // Recovery is stop followed by start on the same object. The switches are removed
            // first, since the new processes inherit the environment as it is then.
            runTask(local.stop());
            runTask(local.start());
            EXPECT_EQ(local.status(), EngineStatus::ready);
        }
        // Needed for the cases that leave the engine ready, which skipped the removal above; for
        // the others it does nothing more. A leftover switch would spoil the next case.
        for (const auto &[name, value] : c.env)
            box.unsetEnv(name);
        engine.reset();
        EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }));
    }
}

// What the engine writes about the user's games is the user's alone.
TEST_F(Engine, ItsFoldersAndTranscriptsArePrivate)
{
    QDir().mkpath(box.support());
    // Qt keeps the rights in four hex digits: owner, current user, group, others. 0x7755 is
    // therefore the usual 0755, readable by others, and the start has to narrow it to 0700
    // although the folder already exists.
    QFile::setPermissions(box.support(), QFileDevice::Permissions(0x7755));  // made earlier with looser rights
    started();
    const auto mode = [](const QString &path) {
        struct stat status {};
        EXPECT_EQ(stat(QFile::encodeName(path).constData(), &status), 0) << qPrintable(path);
        // Masks off the file type bits, so that the result compares directly with 0700 and 0600.
        return status.st_mode & 0777;
    };
    for (const QString &folder : {box.support(), box.support() + QStringLiteral("/katago_logs"),
                                  box.support() + QStringLiteral("/katago_home")})
        EXPECT_EQ(mode(folder), 0700u) << qPrintable(folder);
    EXPECT_EQ(mode(playLog()), 0600u);
    EXPECT_EQ(mode(analysisLog()), 0600u);
}

// A network the engine cannot read: the failure carries the engine's reason without the
// exception's "what():" prefix, and the transcript records the exit.
TEST_F(Engine, AStartThatAbortsSaysWhy)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_CORRUPT_MODEL", "1");
    const QString failure = engineFailureOf(create().start());
    EXPECT_EQ(failure, QStringLiteral("AI 引擎进程崩溃了（信号 6）：Error loading or parsing model file ")
                           + box.runtime() + QStringLiteral("/models/normal.bin.gz: Z_DATA_ERROR"));
    // The transcript carries the very text the caller gets, framed like the other session marks.
    EXPECT_TRUE(transcriptEntries(playLog()).contains(QStringLiteral("==== ") + failure + QStringLiteral(" ====")));
    // No waiting: once the failed start has been reported, no process may be left.
    EXPECT_EQ(liveEngineChildren(), 0);
}

// A configuration the player damaged (cut short, edited wrongly, overwritten with random bytes) is
// refused by the engine as KataGo refuses it: the failure names the file and its folder in Chinese
// and says that removing it brings the bundled settings back, carries nothing of what the file
// holds, and the file is left as the player made it. Removed, it is written anew.
TEST_F(Engine, ADamagedConfigurationIsNamedAndKept)
{
    QByteArray noise;
    for (int i = 0; noise.size() < 300; ++i) {
        const char byte = char((i * 37 + 11) % 256);
        if (byte != '#' && byte != '=' && byte != '\n' && byte != '\r')
            noise += byte;
    }
    struct Case {
        const char *name;
        const char *file;
        std::function<QByteArray(const QByteArray &)> damage;
        // Left empty where the number depends on the length of the generated file; the check then
        // looks for the file name alone.
        QString line;  // the line the engine names
    };
    const Case cases[] = {
        {"the play configuration cut in half",
         "quorvel_gtp.cfg",
         [](const QByteArray &whole) { return whole.left(whole.indexOf('=', whole.size() / 2)); },
         {}},
        {"the analysis configuration edited wrongly",
         "quorvel_analysis.cfg",
         [](const QByteArray &whole) { return whole + "numSearchThreads 4\n"; },
         {}},
        {"the play configuration of random bytes", "quorvel_gtp.cfg", [&noise](const QByteArray &) { return noise; },
         QStringLiteral("（第 1 行有误）")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = box.support() + QLatin1Char('/') + QLatin1String(c.file);
        runTask(create().start());  // writes both configurations
        ASSERT_EQ(engine->status(), EngineStatus::ready);
        // The engine is ended before its file is damaged, so the next start is the first to read
        // the damage.
        engine.reset();
        const QByteArray damaged = c.damage(EngineSandbox::readFile(path).toUtf8());
        box.writeFile(path, damaged);

        const QString failure = engineFailureOf(create().start());
        EXPECT_TRUE(failure.contains(QStringLiteral("读不了配置文件 ") + QLatin1String(c.file) + c.line))
            << qPrintable(failure);
        // Where it is: from "~" under the home folder.
        QString folder = box.support();
        // The slash in the comparison keeps a sibling folder such as /home/ab from passing as part
        // of the home folder /home/a. For a match, /home/a/x becomes ~/x.
        if (folder.startsWith(QDir::homePath() + QLatin1Char('/')))
            folder = QLatin1Char('~') + folder.mid(QDir::homePath().size());
        EXPECT_TRUE(failure.contains(QStringLiteral("删除它即可恢复自带设置，它在 ") + folder + QStringLiteral("。")))
            << qPrintable(failure);
        // Raw bytes of the file decoded into the message would show up as replacement characters;
        // their absence, and that of the wrong line below, shows that no content is quoted.
        EXPECT_FALSE(failure.contains(QChar::ReplacementCharacter)) << qPrintable(failure);
        EXPECT_FALSE(failure.contains(QStringLiteral("numSearchThreads 4"))) << qPrintable(failure);
        engine.reset();
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Compared as bytes, since decoding the random content to text would lose information.
        EXPECT_EQ(kept.readAll(), damaged);
        kept.close();
        EXPECT_EQ(liveEngineChildren(), 0);

        // Removing the file is what the message advises, so the advice itself is tested: the same
        // start must now succeed.
        ASSERT_TRUE(QFile::remove(path));
        runTask(create().start());
        EXPECT_EQ(engine->status(), EngineStatus::ready);
        engine.reset();
    }
}

// A start succeeds only with both processes alive: a play process that fails right after its
// answer to "name" (it dies while it loads its second network, or floods its output in place of
// the networks it has) fails the start with its reason and leaves nothing running.
TEST_F(Engine, AStartEndsWithLiveProcessesOrFails)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> env;
        // Tells a process that ended by itself from one that was stopped for flooding its output;
        // callers can branch on it without reading the message.
        EngineFailure::Kind kind;
        QString failure;
    };
    const Case cases[] = {
        {"dies after its name",
         {{"QUORVEL_FAKE_KATAGO_EXIT_AFTER_NAME", "1"},
          {"QUORVEL_FAKE_KATAGO_CRASH_CODE", "134"},
          {"QUORVEL_FAKE_KATAGO_CRASH_REASON", "Error loading human SL model: out of memory"}},
         EngineFailure::Kind::exited,
         QStringLiteral("AI 引擎进程崩溃了（信号 6）：Error loading human SL model: out of memory")},
        {"one endless line for its networks",
         {{"QUORVEL_FAKE_KATAGO_ENDLESS_ON", "kata-get-models"}, {"QUORVEL_FAKE_KATAGO_ENDLESS_FORM", "line"}},
         EngineFailure::Kind::overLimit,
         QStringLiteral("AI 引擎输出异常：一行超过 4 MB，已停止引擎")},
        {"endless lines for its networks",
         {{"QUORVEL_FAKE_KATAGO_ENDLESS_ON", "kata-get-models"}},
         EngineFailure::Kind::overLimit,
         QStringLiteral("AI 引擎输出异常：kata-get-models 的回复超过 10000 行，已停止引擎")},
    };
    // Set once for the whole table and kept between the cases: the analysis process behaves
    // normally, so the failure comes from the play process alone.
    box.setEnv("QUORVEL_FAKE_KATAGO_ONLY", "play");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[name, value] : c.env)
            box.setEnv(name, QString::fromUtf8(value));
        LocalKataGoEngine &local = create();
        // Caught by hand because the kind is checked as well as the message, and engineFailureOf
        // gives only text.
        try {
            runTask(local.start());
            ADD_FAILURE() << "the start succeeded";
        } catch (const GoEngineException &error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.message(), c.failure);
        }
        EXPECT_NE(local.status(), EngineStatus::ready);
        EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }));
        for (const auto &[name, value] : c.env)
            box.unsetEnv(name);
    }
}

// The play process's networks say whether the ranks differ; an older engine without
// kata-get-models cannot say until it refuses a rank, and plays on either way.
TEST_F(Engine, RankSupportComesFromTheNetworks)
{
    struct Case {
        bool refuses;
        bool oldEngine;
        RankSupport expected;
    };
    // A refusal settles the question with any engine. Without one, a network list is needed to say
    // available; an engine that cannot list its networks stays unknown.
    const Case cases[] = {
        {false, false, RankSupport::available},
        {true, false, RankSupport::unavailable},
        {false, true, RankSupport::unknown},
        {true, true, RankSupport::unavailable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "refuses " << c.refuses << ", old engine " << c.oldEngine);
        // Both switches are cleared first, since those of the previous case are still set.
        box.unsetEnv("QUORVEL_FAKE_KATAGO_REFUSE_PROFILE");
        box.unsetEnv("QUORVEL_FAKE_KATAGO_NO_MODELS_COMMAND");
        if (c.refuses)
            box.setEnv("QUORVEL_FAKE_KATAGO_REFUSE_PROFILE", "1");
        if (c.oldEngine)
            box.setEnv("QUORVEL_FAKE_KATAGO_NO_MODELS_COMMAND", "1");
        LocalKataGoEngine &local = started();
        // Known right after the start, because the start itself sends a rank and so meets the
        // refusal.
        EXPECT_EQ(local.rankSupport(), c.expected);
        runTask(local.newGame(9, 7.5));
        EXPECT_TRUE(runTask(local.genMove(Stone::black)).point);
        EXPECT_EQ(local.status(), EngineStatus::ready);
    }
}

// KataGo refuses every rank profile of a network that is not a human-imitation one, and ends the
// refusal with one empty line too many: the replies after it must still meet their commands.
TEST_F(Engine, RankRefusalsKeepTheBoardsInStep)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_REFUSE_PROFILE", "1");
    LocalKataGoEngine &local = started();
    runTask(local.newGame(9, 7.5));
    // An independent record of the game: if replies slip by one command, the engine's moves stop
    // fitting this board and playMove rejects one.
    GoGame game(9, 7.5);
    Stone toMove = Stone::black;
    for (int round = 0; round < 100; ++round) {
        // Walks through the ranks over and over, so each round puts a refused command directly
        // before genmove, where a leftover empty line would do harm.
        runTask(local.setRank(humanRanks()[std::size_t(round) % humanRanks().size()]));
        const EngineMove move = runTask(local.genMove(toMove));
        if (move.point) {
            ASSERT_TRUE(game.playMove(move.point->x, move.point->y, toMove).ok)
                << "round " << round << ": the engine played on a board that is not the application's";
        } else {
            // A move without a point is recorded as a pass, so that the turn order here stays that
            // of the engine.
            game.pass(toMove);
        }
        toMove = opponent(toMove);
    }
    EXPECT_EQ(local.status(), EngineStatus::ready);
    EXPECT_TRUE(local.playProcess().stderrLines().last().startsWith(QStringLiteral("设置段位失败(可忽略): ")));
}

}  // namespace
