// The controller's operations fired in random order and at random moments against the test
// engine. After every step the engine must hold what the controller believes it holds and the
// controller's board must be the one its record gives; at the end every operation must have
// finished: none waits forever.
#include "controller_fixture.h"
#include "fake_move_facts.h"
#include "game_controller_test_seam.h"

#include <random>

namespace {

// One started operation. The flag is shared because the wrapper coroutine in start() sets it while
// drain() reads it through this record, which may move when the vector grows. The task is kept
// here until drain() has seen the flag set.
struct Pending {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    QCoro::Task<> task;
};

}  // namespace

class RandomOperationsTest : public ControllerTest {
protected:
    // Starts nothing itself: a QCoro task runs eagerly, so op has already gone as far as its first
    // suspension when it arrives here. The wrapper awaits the rest and marks the end, which lets
    // operations overlap while the test goes on to its next step.
    void start(QCoro::Task<> op, const char *name)
    {
        trail_ << QStringLiteral("%1:%2").arg(step_).arg(QString::fromLatin1(name));
        Pending p;
        auto done = p.done;
        auto failures = failures_;
        // The lambda captures nothing and takes all it needs by value: parameters are copied or
        // moved into the coroutine's frame, whereas captures would die with the temporary lambda
        // at the end of this statement.
        p.task = [](QCoro::Task<> op, std::shared_ptr<bool> done, std::shared_ptr<QStringList> failures,
                    QString name) -> QCoro::Task<> {
            try {
                co_await std::move(op);
            } catch (const std::exception &e) {
                // A throwing operation is noted by name and still counts as done, so drain() does
                // not wait for it; the test reads the list at its end.
                failures->append(name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
            }
            *done = true;
        }(std::move(op), done, failures, QString::fromLatin1(name));
        pending_.push_back(std::move(p));
    }

    // Every started operation must end; the event loop runs while they do.
    void drain()
    {
        const bool allDone = waitFor(
            [&] { return std::all_of(pending_.begin(), pending_.end(), [](const Pending &p) { return *p.done; }); },
            std::chrono::seconds(30));
        ASSERT_TRUE(allDone) << "an operation never finished (step " << step_ << ")";
        // Dropped only once every flag is set, so no task is destroyed while its wrapper is still
        // suspended.
        pending_.clear();
    }

    // While a review is on the engine, its moves must be the first reviewPos() moves of the line
    // on screen: the trial's moves during a trial, the record's otherwise. At position 3 the
    // engine holds exactly three moves, and they match entries 0 to 2 of the line by point;
    // colours are not compared here.
    void checkReviewLine()
    {
        if (!c->reviewing() || GameControllerTestSeam::engineBelief(*c).reviewPos() < 0 || !c->reviewGame()
            || hub.engines.empty() || !c->engineReady())
            return;
        const auto &line = c->reviewTrialActive() ? c->reviewGame()->moves() : c->reviewMoves();
        const auto &held = engine().position().moves();
        if (c->reviewBusy())
            return;  // a trial move is under way
        // Both lengths are checked before the loop, which indexes the two lists up to this
        // position.
        ASSERT_LE(GameControllerTestSeam::engineBelief(*c).reviewPos(), int(line.size())) << "step " << step_;
        ASSERT_EQ(int(held.size()), GameControllerTestSeam::engineBelief(*c).reviewPos()) << "step " << step_;
        for (int i = 0; i < GameControllerTestSeam::engineBelief(*c).reviewPos(); ++i)
            ASSERT_EQ(held[std::size_t(i)].point, line[std::size_t(i)].point) << "step " << step_;
    }

    // The game's set-up and moves played again on a fresh board.
    static GoGame replayed(const GoGame &g)
    {
        GoGame replay(g.size(), g.komi());
        for (const PlacedStone &s : g.setup())
            replay.setupStone(s.point.x, s.point.y, s.stone);
        // The side to move given here does not matter: each move below is replayed with its own
        // recorded colour, and the caller compares only the boards.
        if (g.hasSetup())
            replay.commitSetup(Stone::black);
        for (const Move &m : g.moves()) {
            if (m.point)
                replay.playMove(m.point->x, m.point->y, m.color);
            else
                replay.pass(m.color);
        }
        return replay;
    }
    static QString describe(const GoGame &g)
    {
        QStringList parts;
        parts << QStringLiteral("setup %1 toPlay %2 stones %3 moves:")
                     .arg(g.setup().size())
                     .arg(int(g.toPlay()))
                     .arg(g.board().stoneCount());
        for (const Move &m : g.moves())
            parts << (m.point ? QString::fromStdString(coordLabel(*m.point, g.size())) : QStringLiteral("pass"));
        return parts.join(' ');
    }
    // Puts the controller's game beside the engine's, so a failure shows where they part. The
    // epoch pair is the one the engine was last believed synced to, then the game's present one.
    QString state() const
    {
        return QStringLiteral("\ncontroller: ") + describe(*c->game()) + QStringLiteral("\nengine: ")
               + (hub.engines.empty() ? QString() : describe(hub.current()->position()))
               + QStringLiteral("\nsynced %1 epoch %2/%3 setupMode %4 reviewing %5")
                     .arg(GameControllerTestSeam::engineBelief(*c).syncedMoves())
                     .arg(GameControllerTestSeam::engineBelief(*c).syncedEpoch())
                     .arg(c->game()->positionEpoch())
                     .arg(c->setupMode())
                     .arg(c->reviewing());
    }
    // The recent operations, shown when a check fails.
    QString recent() const { return trail_.mid(std::max<qsizetype>(0, trail_.size() - 25)).join(' '); }
    QStringList trail_;
    std::vector<Pending> pending_;
    // Shared with the wrapper coroutines, which append to it whenever their operation fails.
    std::shared_ptr<QStringList> failures_ = std::make_shared<QStringList>();
    // A member and not a loop variable, because the helpers name the step in the trail and in
    // their messages.
    int step_ = 0;
};

TEST_F(RandomOperationsTest, EngineAndBeliefAgreeAfterEveryStep)
{
    FakeMoveFacts facts;
    GameControllerTestSeam::setMoveFactsSource(*c, facts.source(hub));
    c->setBackgroundEnabled(true);
    GameControllerTestSeam::holdVariationClock(*c);
    run(c->newGame(9));
    run(c->warmUpEngine());

    // A fixed seed; QUORVEL_RANDOM_SEED explores others.
    const unsigned seed = qEnvironmentVariableIsSet("QUORVEL_RANDOM_SEED")
                              ? unsigned(qEnvironmentVariableIntValue("QUORVEL_RANDOM_SEED"))
                              : 20261216u;
    // The generator's sequence is fixed by the standard, and a plain remainder is used because the
    // library's distributions may differ between implementations: one seed gives the same draws
    // everywhere.
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto point = [&] { return Point{pick(9), pick(9)}; };

    for (step_ = 0; step_ < 3000; ++step_) {
        // Six of the thirty values play a move, so one step in five does, enough to keep the game
        // growing under the other operations.
        int op = pick(30);
        // While a position is being set up the screen offers only the set-up bar.
        if (c->setupMode() && op != 25 && op != 26)
            op = pick(2) ? 25 : 26;
        switch (op) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            // Many random points are occupied or refused, so the bool result is dropped; then()
            // also turns the task into the type start() takes.
            start(c->humanPlay(point()).then([](bool) {}), "humanPlay");
            break;
        case 6:
            start(c->pass(), "pass");
            break;
        case 7:
            start(c->undo(), "undo");
            break;
        case 8:
            // Drawn again to keep it rare: 1/30 times 1/4 is one step in 120, so games have time
            // to grow between resets.
            if (pick(4) == 0)
                start(c->newGame(9), "newGame");
            break;
        case 9:
            start(c->requestJudge(), "requestJudge");
            break;
        case 10:
            start(c->requestAnalysis(), "requestAnalysis");
            break;
        case 11:
            start(c->requestSuggestions(), "requestSuggestions");
            break;
        case 12:
            start(c->quietDeepAnalyze().then([](auto) {}), "quietDeepAnalyze");
            break;
        case 13:
            start(c->ensureLiveReview(std::chrono::milliseconds(pick(3))).then([](auto) {}), "ensureLiveReview");
            break;
        case 14:
            start(c->analyzeGame(), "analyzeGame");
            break;
        case 15:
            start(c->enterReview(), "enterReview");
            break;
        case 16:
            start(c->exitReview(), "exitReview");
            break;
        case 17:
            trail_ << QStringLiteral("seek");
            // Can lie past the end of the record, and is called whether or not a review is open.
            c->reviewSeek(pick(40));
            break;
        case 18:
            start(c->reviewShowVariation(), "reviewShowVariation");
            break;
        case 19:
            start(c->reviewStartTrial(), "reviewStartTrial");
            break;
        case 20:
            start(c->reviewTrialPlay(point()), "reviewTrialPlay");
            break;
        case 21:
            // The conditional evaluates only the chosen call, which matters because calling either
            // one already starts it.
            start(pick(2) ? c->reviewTrialUndo() : c->reviewExitTrial(), "reviewTrialUndo/Exit");
            break;
        case 22:
            start(c->startTrial(point()), "startTrial");
            break;
        case 23:
            start(pick(2) ? c->trialUndo() : c->exitTrial(), "trialUndo/exitTrial");
            break;
        case 24:
            if (pick(3) == 0)
                start(c->setMode(c->mode() == GameMode::vsAI ? GameMode::freePlay : GameMode::vsAI), "setMode");
            break;
        case 25:
            trail_ << QStringLiteral("setup");
            if (!c->setupMode() && pick(3) == 0)
                c->enterSetup();
            else if (c->setupMode())
                c->setupStoneAt(pick(10), pick(10));
            break;
        // Cancels one time in three and commits otherwise. Cancelling is a plain call, so a small
        // coroutine makes it a task for start(), with the controller as a parameter and not a
        // capture.
        case 26:
            // Black moves first: the test engine, like a real one, takes the side to move of a
            // set-up position from the next move, so its belief check would differ until then.
            if (c->setupMode())
                start(pick(3) == 0 ? [](GameController *c) -> QCoro::Task<> { c->cancelSetup(); co_return; }(c.get())
                                   : c->commitSetup(Stone::black).then([](auto) {}),
                      "commitSetup");
            break;
        case 27:
            start(c->reviewShowRecommendedBefore(pick(30)), "reviewShowRecommendedBefore");
            break;
        case 28:
            trail_ << QStringLiteral("variation");
            c->startVariation({point(), point(), point()}, Stone::black, QStringLiteral("t"));
            GameControllerTestSeam::tick(*c);
            break;
        case 29:
            start(c->quietEvaluate().then([](auto) {}), "quietEvaluate");
            break;
        }
        // Random timing: let a few turns of the event loop pass, or none.
        for (int turns = pick(4); turns > 0; --turns)
            QCoreApplication::processEvents();
        ASSERT_TRUE(hub.violations.isEmpty())
            << "step " << step_ << ": " << hub.violations.join('\n').toStdString() << "\nafter "
            << recent().toStdString()
            << "\nengine: " << hub.log.mid(std::max<qsizetype>(0, hub.log.size() - 40)).join(" | ").toStdString()
            << state().toStdString();
        // The controller's own board is the one its record gives.
        if (!c->setupMode()) {
            ASSERT_TRUE(replayed(*c->game()).board() == c->game()->board())
                << "step " << step_ << ": the board differs from its record\nafter " << recent().toStdString()
                << state().toStdString();
        }
        checkEngineInStep();
        ASSERT_TRUE(hub.violations.isEmpty())
            << "step " << step_ << "\nafter " << recent().toStdString()
            << "\nengine: " << hub.log.mid(std::max<qsizetype>(0, hub.log.size() - 40)).join(" | ").toStdString()
            << state().toStdString();
        checkReviewLine();
        // True at steps 39, 79 and so on: up to 40 steps of operations may overlap, then all must
        // end and the engine is compared again with nothing started here still running.
        if (step_ % 40 == 39) {
            drain();
            checkEngineInStep();
        }
    }
    // At 3000 steps the drain at step 2999 has already emptied the list; this one covers a step
    // count that is not a multiple of 40.
    drain();
    EXPECT_TRUE(failures_->isEmpty()) << failures_->join('\n').toStdString();
    // Left alone, the controller ends idle: no busy flag stays set.
    ASSERT_TRUE(waitFor([&] { return !GameControllerTestSeam::background(*c).running; }));
    EXPECT_FALSE(c->aiThinking());
    EXPECT_FALSE(c->positionBusy());
    EXPECT_FALSE(c->suggesting());
    EXPECT_FALSE(c->reviewBusy());
    EXPECT_FALSE(GameControllerTestSeam::liveReviewBusy(*c));
    EXPECT_FALSE(c->analysing());
    // A count, so it shows an unbalanced job that a flag could hide: each job begun must also have
    // been ended.
    EXPECT_EQ(GameControllerTestSeam::background(*c).foregroundJobs, 0);
    EXPECT_FALSE(GameControllerTestSeam::leaseHeld(*c));
}
