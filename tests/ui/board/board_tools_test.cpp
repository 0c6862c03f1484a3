// The board toolbars, the set-up taps and completion, the study panel, the opponent card and the
// stone-label selector, and what the board shows of set-up, trial, variations and review: the
// priority and variation rules by table, then the real game page driven as a user would, over the
// in-process test engine.

#include "button_names.h"
#include "page_teardown.h"
#include "run_task.h"
#include "temp_home.h"
#include "test_engine.h"

#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/board/board_state.h"
#include "ui/board/board_toolbars.h"
#include "ui/board/board_view.h"
#include "ui/game/game_layout_area.h"
#include "ui/game/game_page.h"
#include "ui/game/opponent_card.h"
#include "ui/game/setup_done_dialog.h"
#include "ui/game/stone_label_row.h"
#include "ui/game/study_panel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------------------------
// Pure rules

TEST(StateBarRules, PriorityOutsideFocusModeAndTheStackInIt)
{
    // One set of flags and both answers for it: the single toolbar of the normal layout and the
    // ordered list shown in focus mode.
    struct Case {
        StateBarFlags flags;
        StateBar strip;
        std::vector<StateBar> stack;
    };
    // The rows fix two different orders. For the single strip, set-up wins over review trial,
    // review trial over trial, and trial over variation. The stack runs set-up, variation, trial,
    // review trial, so with trial and variation both on the strip shows the trial while the stack
    // lists the variation first.
    const Case cases[] = {
        {{}, StateBar::none, {}},
        {{.setupMode = true, .reviewTrialActive = true}, StateBar::setup, {StateBar::setup, StateBar::reviewTrial}},
        {{.trialActive = true, .variationShown = true}, StateBar::trial, {StateBar::variation, StateBar::trial}},
        {{.reviewTrialActive = true, .trialActive = true},
         StateBar::reviewTrial,
         {StateBar::trial, StateBar::reviewTrial}},
        {{.variationShown = true}, StateBar::variation, {StateBar::variation}},
        {{true, true, true, true},
         StateBar::setup,
         {StateBar::setup, StateBar::variation, StateBar::trial, StateBar::reviewTrial}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(stateBarFor(c.flags), c.strip);
        EXPECT_EQ(stackedStateBars(c.flags), c.stack);
    }
}

TEST(StateBarRules, VariationControlsAlongTheLine)
{
    // The first five fields are the input of variationBarLook, the rest what the toolbar must then
    // show. The counter text also names the row when a check fails.
    struct Case {
        int step, total;
        bool playing;
        int candidates, selected;
        bool back, forward, pause;
        const char *tip, *counter;
        bool choice;
        int shownSelected;
    };
    // Back is off at step 1 and forward at the last step. The play button offers a replay only
    // when stopped at the end; while playing it offers a pause, even there. The candidate choice
    // needs at least two candidates, and a selection out of range is clamped: 7 of 3 becomes 2,
    // and -1 becomes 0.
    const Case cases[] = {
        {1, 5, false, 0, 0, false, true, false, "播放", "1 / 5", false, 0},
        {2, 5, true, 1, 0, true, true, true, "暂停", "2 / 5", false, 0},
        {5, 5, false, 3, 1, true, false, false, "重播", "5 / 5", true, 1},
        {5, 5, true, 3, 7, true, false, true, "暂停", "5 / 5", true, 2},  // beyond the list: the last
        {3, 5, false, 2, -1, true, true, false, "播放", "3 / 5", true, 0},
    };
    for (const Case &c : cases) {
        const auto look = variationBarLook(c.step, c.total, c.playing, c.candidates, c.selected);
        EXPECT_EQ(look.backEnabled, c.back) << c.counter;
        EXPECT_EQ(look.forwardEnabled, c.forward) << c.counter;
        EXPECT_EQ(look.pauseIcon, c.pause) << c.counter;
        EXPECT_EQ(look.playTip, QString::fromUtf8(c.tip)) << c.counter;
        EXPECT_EQ(look.counter, QString::fromUtf8(c.counter));
        EXPECT_EQ(look.showCandidates, c.choice) << c.counter;
        EXPECT_EQ(look.selected, c.shownSelected) << c.counter;
    }
    // Rows count from the bottom and the column letters skip I. On 19 lines, {3, 15} is column D
    // and row 19 - 15 = 4, and {16, 3} is R and 19 - 3 = 16.
    const std::vector<VariationCandidate> three = {{Stone::black, 0, {3, 15}, {}},
                                                   {Stone::black, 1, {16, 3}, {}},
                                                   {Stone::black, 2, {9, 9}, {}}};
    EXPECT_EQ(candidateLabels(three, 19), (std::vector<QString>{"D4", "R16", "K10"}));
    EXPECT_EQ(candidateLabels({{Stone::white, 0, {0, 0}, {}}}, 9), (std::vector<QString>{"A9"}));
}

// ---------------------------------------------------------------------------------------------
// The page

using testsupport::waitFor;
using namespace std::chrono_literals;

// Runs a real GamePage inside a navigator, with the hub supplying the engines. A test calls
// start() first, then drives the page by clicks and taps or calls its controller directly, and
// reads the result from the controller, the widgets and the painter's input.
class BoardToolsTest : public ::testing::Test {
protected:
    void start(QSize size = {1360, 820})
    {
        // The page creates its controller from the hub's factory, so the hub can be given the
        // controller only afterwards. Waiting until the engine is ready and idle keeps start-up
        // work from mixing with what a test does next.
        page = new GamePage(nullptr, hub.factory());
        hub.controller = page->controller();
        navigator.setHome(page);
        navigator.resize(size);
        navigator.show();
        ASSERT_TRUE(waitFor([&] { return c()->engineReady() && !c()->aiThinking(); }));
    }
    void TearDown() override
    {
        // The hub's last check needs the live controller, so it comes before the pages close. The
        // controller pointer is then cleared, since the hub must not keep it once the page is
        // gone. A test that never called start() has no page to check.
        if (page)
            hub.checkBelief(QStringLiteral("at the end"));
        EXPECT_TRUE(hub.violations.isEmpty()) << hub.violations.join('\n').toStdString();
        hub.controller = nullptr;
        EXPECT_TRUE(testsupport::closeAllPages(navigator));
        page = nullptr;
    }
    GameController *c() const { return page->controller(); }
    // Drives a controller coroutine to its end before the test goes on. Work that the call leaves
    // running, such as an AI reply, still needs a waitFor.
    void run(QCoro::Task<> task) { testsupport::runTask(std::move(task)); }
    // Handles the events pending now, so that queued updates and layouts reach the widgets. It
    // does not wait for the engine or for timers.
    void settle() { QCoreApplication::processEvents(); }

    // Both objects are of the same class and hold toolbars with the same roles; the strip serves
    // the normal layouts and the stack serves focus mode.
    StateBars *strip() const { return page->findChild<StateBars *>("stateBarStrip"); }
    StateBars *stack() const { return page->findChild<StateBars *>("stateBarStack"); }
    // A control of the toolbar strip, as the player sees it.
    template <typename T = QAbstractButton>
    T *bar(const char *name) const
    {
        // The search stays inside the strip, so a control of the same name in the stack is not
        // picked up. The result is null when no child has both the name and the type.
        return strip()->findChild<T *>(QString::fromLatin1(name));
    }
    bool barShown(const char *name) const
    {
        QWidget *w = strip()->findChild<QWidget *>(QString::fromLatin1(name));
        // Visibility is asked relative to the page, so a toolbar whose strip is hidden counts as
        // not shown.
        return w && strip()->isVisibleTo(page) && w->isVisibleTo(page);
    }
    void click(QAbstractButton *button)
    {
        // A failed assertion here leaves only this helper, not the calling test, which goes on
        // with its next line.
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisibleTo(page)) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // A click on an intersection (or beyond the grid), where the player sees it.
    void tapBoard(double x, double y)
    {
        // Coordinates are in cells from the top-left intersection and may be fractional or
        // negative: x = -0.9 lands nine tenths of a cell left of column 0, which is how the tests
        // tap the margin.
        BoardView *view = page->layoutArea()->boardView();
        const auto g = BoardPainter::geometry(view->canvasRect().size(), c()->size());
        const QPoint onPage =
            view->mapTo(page, view->toView(g.origin + QPointF(g.margin + x * g.cell, g.margin + y * g.cell)).toPoint());
        // Looks up the child widget that really lies at that point and sends it the click. A panel
        // covering the board would therefore take the tap, as it would from a player's mouse.
        QWidget *target = page->childAt(onPage);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(page, onPage));
        settle();
    }
    // Gives what the board view's present painter was told to draw. Call it again after each
    // change instead of keeping the reference, since the view is given a new painter as the game
    // moves on.
    const BoardPainter::Input &shown() const { return page->layoutArea()->boardView()->painter().input(); }
    QString toastText() const
    {
        // Returns the text of the first visible toast, or an empty string when there is none.
        for (QWidget *entry : navigator.overlay()->entries())
            if (entry->objectName() == "appToast" && entry->isVisible())
                return entry->property("message").toString();
        return {};
    }
    template <typename T>
    static std::vector<T> listOf(const BoardPainter::List<T> &list)
    {
        // The painter's lists are shared pointers and null when there is nothing to draw; here
        // that becomes an empty vector, so tests can compare contents directly.
        return list ? *list : std::vector<T>{};
    }

    // Members are destroyed in reverse order: the navigator goes before the hub that supplied its
    // page's engines, and the temporary home, made first, outlives both.
    testsupport::TempHome home;
    testsupport::TestEngineHub hub;
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
    GamePage *page = nullptr;
};

TEST_F(BoardToolsTest, SetupToolbarPlacesErasesAndFinishes)
{
    start();
    run(c()->setMode(GameMode::freePlay));
    c()->enterSetup();
    settle();
    ASSERT_TRUE(barShown("setupBar"));
    EXPECT_FALSE(bar("setupUndo")->isEnabled());  // nothing to take back yet
    // The strip sits under the right column, its bottom level with the board's.
    const QRect stripRect = strip()->geometry();
    EXPECT_EQ(stripRect.height(), 56);
    // QRect::right() is the last column inside the rectangle, hence the width less one.
    EXPECT_EQ(stripRect.right(), page->layoutArea()->width() - 1);

    tapBoard(3, 3);
    EXPECT_EQ(c()->game()->board().stoneAt(3, 3), Stone::black);
    EXPECT_TRUE(bar("setupUndo")->isEnabled());
    click(bar("setupWhite"));
    EXPECT_EQ(c()->setupBrush(), Stone::white);
    EXPECT_TRUE(bar<BarButton>("setupWhite")->selected);
    EXPECT_FALSE(bar<BarButton>("setupBlack")->selected);
    tapBoard(4, 3);
    EXPECT_EQ(c()->game()->board().stoneAt(4, 3), Stone::white);
    tapBoard(-0.9, 3);  // in the margin beyond half a cell: no point, no edit
    EXPECT_EQ(c()->game()->board().stoneCount(), 2);
    click(bar("setupEraser"));
    tapBoard(3, 3);
    EXPECT_EQ(c()->game()->board().stoneAt(3, 3), Stone::empty);
    // Undo also takes back an erasure, so the black stone removed just before returns.
    click(bar("setupUndo"));
    EXPECT_EQ(c()->game()->board().stoneAt(3, 3), Stone::black);

    // The set-up-done dialog: "再摆一会儿" keeps set-up and the board.
    click(bar("setupDone"));
    auto *dialog = qobject_cast<SetupDoneDialog *>(navigator.topRoute());
    EXPECT_EQ(testsupport::unnamedButtons(dialog), QStringList());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QWidget *>("setupDoneHint")->property("text").toString(),
              "两方都由你自己走，AI 只在你问的时候支招。");
    click(dialog->findChild<QAbstractButton *>("setupDoneLater"));
    // routeCount() leaves out the home page, so zero means that the dialog has closed.
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));
    EXPECT_TRUE(c()->setupMode());
    EXPECT_EQ(c()->game()->board().stoneCount(), 2);

    // White to move first.
    click(bar("setupDone"));
    // Each press of the button opens a new dialog; the pointer to the closed one must not be used
    // again.
    dialog = qobject_cast<SetupDoneDialog *>(navigator.topRoute());
    ASSERT_NE(dialog, nullptr);
    click(dialog->findChild<QAbstractButton *>("setupDoneWhite"));
    ASSERT_TRUE(waitFor([&] { return !c()->setupMode(); }));
    EXPECT_TRUE(c()->game()->hasSetup());
    EXPECT_EQ(c()->game()->toPlay(), Stone::white);
    EXPECT_FALSE(strip()->any());
    EXPECT_FALSE(strip()->isVisibleTo(page));
    EXPECT_TRUE(toastText().isEmpty());  // no dead stones: no toast
}

TEST_F(BoardToolsTest, FinishingAnEmptyBoardOrOneWithDeadStones)
{
    start();
    run(c()->setMode(GameMode::freePlay));
    c()->enterSetup();
    settle();
    click(bar("setupDone"));
    EXPECT_TRUE(waitFor([&] { return toastText() == "棋盘还是空的，先摆几颗子"; }));
    EXPECT_EQ(navigator.routeCount(), 0);
    EXPECT_TRUE(c()->setupMode());

    // One Black stone inside four White ones.
    tapBoard(9, 9);
    click(bar("setupWhite"));
    // These are the four neighbours of (9, 9), so the black stone has no liberties left. Set-up
    // still lets it stand, which the count of five shows; such stones are removed only on
    // finishing.
    for (const Point p : {Point{8, 9}, Point{10, 9}, Point{9, 8}, Point{9, 10}})
        tapBoard(p.x, p.y);
    EXPECT_EQ(c()->game()->board().stoneCount(), 5);
    click(bar("setupCancel"));  // cancel brings back the board from before set-up
    EXPECT_FALSE(c()->setupMode());
    EXPECT_EQ(c()->game()->board().stoneCount(), 0);

    c()->enterSetup();
    settle();
    // Set-up starts again with the black brush, although white was chosen before the cancel. With
    // a white stone here all five would be one living group and nothing would be taken off.
    tapBoard(9, 9);
    click(bar("setupWhite"));
    for (const Point p : {Point{8, 9}, Point{10, 9}, Point{9, 8}, Point{9, 10}})
        tapBoard(p.x, p.y);
    click(bar("setupDone"));
    auto *dialog = qobject_cast<SetupDoneDialog *>(navigator.topRoute());
    ASSERT_NE(dialog, nullptr);
    click(dialog->findChild<QAbstractButton *>("setupDoneBlack"));
    EXPECT_TRUE(waitFor([&] { return toastText() == "已提掉 1 颗没气的子"; }));
    // Finishing has removed the enclosed stone, and the toast's count of one matches it.
    EXPECT_EQ(c()->game()->board().stoneAt(9, 9), Stone::empty);
    EXPECT_EQ(c()->game()->toPlay(), Stone::black);
}

TEST_F(BoardToolsTest, VariationToolbarStepsAndATapStopsIt)
{
    start();
    run(c()->setMode(GameMode::freePlay));
    // One real move comes first, so that the test can show later that the variation and the tap
    // left the game's own record at one move.
    ASSERT_TRUE(testsupport::runTask(c()->humanPlay({3, 3})));
    c()->startVariation({{15, 15}, {15, 3}, {3, 15}}, Stone::white, QStringLiteral("变化"), false);
    settle();
    ASSERT_TRUE(barShown("variationBar"));
    // A variation opens with its first stone already on the board, so the counter starts at 1 and
    // both ways back are disabled.
    EXPECT_EQ(bar("variationCounter")->text(), "1 / 3");
    EXPECT_FALSE(bar("variationFirst")->isEnabled());
    EXPECT_FALSE(bar("variationPrev")->isEnabled());
    EXPECT_EQ(bar("variationPlay")->toolTip(), "播放");
    EXPECT_FALSE(bar<QComboBox>("variationCandidates")->isVisibleTo(page));  // no candidates outside review
    // Variation stones continue no numbering here (offset 0); suggestions are hidden.
    EXPECT_EQ(listOf(shown().variation), (std::vector<NumberedStone>{{Stone::white, {15, 15}, 1}}));

    click(bar("variationNext"));
    EXPECT_EQ(c()->variationStep(), 2);
    click(bar("variationLast"));
    EXPECT_EQ(bar("variationCounter")->text(), "3 / 3");
    EXPECT_FALSE(bar("variationNext")->isEnabled());
    EXPECT_FALSE(bar("variationLast")->isEnabled());
    EXPECT_EQ(bar("variationPlay")->toolTip(), "重播");
    // The painter is given the stones up to the present step: one at step 1, all three at step 3.
    EXPECT_EQ(listOf(shown().variation).size(), 3u);
    // Going to the first step means step 1, with one stone shown, not an empty variation.
    click(bar("variationFirst"));
    EXPECT_EQ(c()->variationStep(), 1);
    click(bar("variationPlay"));
    EXPECT_TRUE(c()->variationPlaying());
    EXPECT_EQ(bar("variationPlay")->toolTip(), "暂停");
    EXPECT_TRUE(bar<BarButton>("variationPlay")->alt);

    // A tap on the board, even in its margin, only stops the variation.
    tapBoard(-1.2, -1.2);
    EXPECT_TRUE(c()->variationMoves().empty());
    // Still the single move played at the start: the tap was used up by stopping the variation and
    // played nothing.
    EXPECT_EQ(c()->game()->moves().size(), 1u);
    EXPECT_FALSE(shown().variation);

    c()->startVariation({{15, 15}}, Stone::white, QStringLiteral("变化"), false);
    settle();
    click(bar("variationClose"));
    EXPECT_TRUE(c()->variationMoves().empty());
}

TEST_F(BoardToolsTest, TrialToolbarAndTrialNumbersWithLabels)
{
    start();
    ASSERT_TRUE(testsupport::runTask(c()->humanPlay({3, 3})));
    // Two moves are the player's and the AI's reply. Waiting for the AI to be idle as well keeps
    // its turn from overlapping the trial.
    ASSERT_TRUE(waitFor([&] { return c()->game()->moves().size() == 2 && !c()->aiThinking(); }));
    // Coordinates on every stone, but not on numbered trial stones or the last-move stone.
    click(page->findChild<QAbstractButton *>("stoneLabel_coordinate"));
    ASSERT_TRUE(waitFor([&] { return c()->stoneLabelMode() == StoneLabelMode::coordinate; }));
    // Where the AI answers is the engine's choice, so the point is read from the game and not
    // assumed.
    const Point aiMove = *c()->game()->moves()[1].point;
    // Reads the painter's input anew at each call, so the same question can be put before and
    // after the trial starts.
    auto labelled = [&](Point p) {
        for (const LabelMark &m : listOf(shown().labels))
            if (m.point == p)
                return true;
        return false;
    };
    EXPECT_TRUE(labelled({3, 3}));
    EXPECT_FALSE(labelled(aiMove));  // the last move carries its dot

    run(c()->startTrial({15, 15}));
    ASSERT_TRUE(waitFor([&] { return !c()->aiThinking(); }));
    settle();
    ASSERT_TRUE(barShown("trialBar"));
    EXPECT_TRUE(bar("trialUndo")->isEnabled());
    const auto numbers = listOf(shown().moveNumbers);
    ASSERT_FALSE(numbers.empty());
    // Trial stones are numbered from 1 on their own, though the game already has two moves.
    EXPECT_EQ(numbers.front(), (MoveNumberMark{{15, 15}, 1}));
    EXPECT_FALSE(labelled({15, 15}));
    EXPECT_TRUE(labelled({3, 3}));

    click(bar("trialUndo"));
    // The undo is finished when nothing of the trial is left to take back; only then can the
    // button's disabled state be checked.
    ASSERT_TRUE(waitFor([&] { return !c()->canTrialUndo(); }));
    settle();
    EXPECT_FALSE(bar("trialUndo")->isEnabled());
    click(bar("trialClose"));
    ASSERT_TRUE(waitFor([&] { return !c()->trialActive(); }));
    settle();
    EXPECT_FALSE(strip()->isVisibleTo(page));
    // The trial was played beside the game, whose two moves are unchanged after it closes.
    EXPECT_EQ(c()->game()->moves().size(), 2u);
}

TEST_F(BoardToolsTest, ReviewTrialTapsPlayAndTheBoardShowsTheReviewLine)
{
    start();
    run(c()->setMode(GameMode::freePlay));
    // In free play both colours are played by hand, so these four calls make exactly four moves
    // with no AI reply between them.
    for (const Point p : {Point{2, 2}, Point{16, 16}, Point{2, 16}, Point{16, 2}})
        ASSERT_TRUE(testsupport::runTask(c()->humanPlay(p)));
    run(c()->enterReview());
    ASSERT_TRUE(c()->reviewing());
    // Stops after the second move, so the last move shown is (16, 16), and the trial branches off
    // from there.
    c()->reviewSeek(2);
    settle();
    // Compares addresses: the painter must draw the review game's own board, not the main game's
    // or a copy.
    EXPECT_EQ(shown().board, &c()->reviewGame()->board());
    EXPECT_EQ(shown().lastMove, (Point{16, 16}));
    EXPECT_FALSE(shown().ownership);
    tapBoard(9, 9);  // review without review trial: taps do nothing
    EXPECT_EQ(c()->reviewGame()->moves().size(), 2u);

    run(c()->reviewStartTrial());
    settle();
    ASSERT_TRUE(barShown("reviewTrialBar"));
    EXPECT_FALSE(bar("reviewTrialUndo")->isEnabled());
    tapBoard(9, 9);
    // Two moves up to the review position, the tapped stone and the AI's answer make four.
    // reviewBusy() must be false too, or the undo below could meet work still under way.
    ASSERT_TRUE(waitFor([&] { return c()->reviewGame()->moves().size() == 4 && !c()->reviewBusy(); }));
    settle();
    EXPECT_EQ(shown().lastMove, c()->reviewTrialLastMove());
    EXPECT_EQ(listOf(shown().moveNumbers), c()->reviewTrialMoves());
    EXPECT_EQ(listOf(shown().moveNumbers).front(), (MoveNumberMark{{9, 9}, 1}));
    EXPECT_TRUE(bar("reviewTrialUndo")->isEnabled());
    click(bar("reviewTrialUndo"));
    // One undo takes back the tapped stone together with the answer, from four moves to two.
    ASSERT_TRUE(waitFor([&] { return c()->reviewGame()->moves().size() == 2 && !c()->reviewBusy(); }));
    click(bar("reviewTrialClose"));
    ASSERT_TRUE(waitFor([&] { return !c()->reviewTrialActive(); }));
    settle();
    EXPECT_FALSE(strip()->isVisibleTo(page));
}

TEST_F(BoardToolsTest, FocusModeStacksTheToolbarsAboveTheBoard)
{
    start();
    run(c()->setMode(GameMode::freePlay));
    ASSERT_TRUE(testsupport::runTask(c()->humanPlay({3, 3})));
    c()->startVariation({{15, 15}, {15, 3}}, Stone::white, QStringLiteral("变化"), false);
    page->setFocusMode(true);
    settle();
    ASSERT_TRUE(stack()->isVisibleTo(page));
    EXPECT_FALSE(strip()->isVisibleTo(page));
    EXPECT_TRUE(stack()->toolbar(StateBar::variation)->isVisibleTo(page));
    EXPECT_FALSE(stack()->toolbar(StateBar::setup)->isVisibleTo(page));
    // The board starts under the stack.
    BoardView *view = page->layoutArea()->boardView();
    // The board's box is in the view's coordinates and is mapped into the layout area, where the
    // stack's geometry can be compared with it.
    EXPECT_GE(view->mapTo(page->layoutArea(), view->boxRect().topLeft().toPoint()).y(), stack()->geometry().bottom());
    page->setFocusMode(false);
    settle();
    EXPECT_FALSE(stack()->isVisibleTo(page));
    EXPECT_TRUE(strip()->isVisibleTo(page));
}

TEST_F(BoardToolsTest, StudyPanelComposesAndSolves)
{
    start();
    EXPECT_EQ(page->findChild<StudyPanel *>("studyPanel"), nullptr);  // built when study mode is first entered
    run(c()->enterStudy());
    settle();
    auto *panel = page->findChild<StudyPanel *>("studyPanel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisibleTo(page));
    EXPECT_FALSE(strip()->isVisibleTo(page));  // the panel has the set-up controls in landscape
    EXPECT_EQ(panel->statusText(), "摆棋中 · 点棋盘放子");
    using K = StudyPanel::Key;
    // While composing, only the set-up controls can act; undo, restart and next belong to solving
    // and stay disabled until set-up is finished.
    EXPECT_FALSE(panel->button(K::undoSetup)->isEnabled());
    for (K k : {K::undo, K::restart, K::next})
        EXPECT_FALSE(panel->button(k)->isEnabled());
    EXPECT_TRUE(panel->button(K::done)->isEnabled());
    EXPECT_TRUE(panel->button(K::done)->highlighted());
    EXPECT_TRUE(panel->button(K::black)->highlighted());

    tapBoard(4, 4);
    EXPECT_TRUE(panel->button(K::undoSetup)->isEnabled());
    click(panel->button(K::white));
    EXPECT_TRUE(panel->button(K::white)->highlighted());
    tapBoard(5, 5);
    click(panel->button(K::done));
    auto *dialog = qobject_cast<SetupDoneDialog *>(navigator.topRoute());
    ASSERT_NE(dialog, nullptr);
    // Study mode has no chat to ask the AI in: the hint promises nothing of the sort.
    EXPECT_EQ(dialog->findChild<QWidget *>("setupDoneHint")->property("text").toString(),
              "两方都由你自己走，AI 不插手，专心解题。");
    click(dialog->findChild<QAbstractButton *>("setupDoneBlack"));
    ASSERT_TRUE(waitFor([&] { return !c()->setupMode(); }));
    settle();
    // The counter names the move about to be played, so it reads 1 before any move and 2 after the
    // first.
    EXPECT_EQ(panel->statusText(), "轮到黑棋 · 第 1 手");
    EXPECT_EQ(panel->capturesText(), "黑 0 · 白 0");
    EXPECT_FALSE(panel->button(K::restart)->isEnabled());
    EXPECT_TRUE(panel->button(K::next)->isEnabled());
    EXPECT_FALSE(panel->button(K::black)->isEnabled());
    // The emphasis follows the phase: on the done key while composing, on undo while solving.
    EXPECT_TRUE(panel->button(K::undo)->highlighted());

    // The same tap that placed a set-up stone before now plays a move of the solution.
    tapBoard(10, 10);
    ASSERT_TRUE(waitFor([&] { return c()->game()->moves().size() == 1; }));
    settle();
    EXPECT_EQ(panel->statusText(), "轮到白棋 · 第 2 手");
    EXPECT_TRUE(panel->button(K::restart)->isEnabled());
    EXPECT_TRUE(panel->button(K::undo)->isEnabled());
    click(panel->button(K::restart));
    EXPECT_TRUE(c()->game()->moves().empty());
    // Restart drops the moves played but keeps the problem: the two stones set up at (4, 4) and
    // (5, 5) remain.
    EXPECT_EQ(c()->game()->board().stoneCount(), 2);
    click(panel->button(K::next));
    EXPECT_TRUE(c()->setupMode());
    // Next begins a new problem, so it returns to set-up with an empty board, unlike restart.
    EXPECT_EQ(c()->game()->board().stoneCount(), 0);

    // Portrait: the board and the two-column panel, no drawer or action bar.
    navigator.resize(800, 1000);
    settle();
    // Portrait uses a second StudyPanel under another name, so the text and geometry below must be
    // read from this one and not from the landscape panel.
    auto *twoColumn = page->findChild<StudyPanel *>("studyPanelTwoColumn");
    ASSERT_TRUE(twoColumn && twoColumn->isVisibleTo(page));
    EXPECT_FALSE(page->findChild<QWidget *>("aiDrawer")->isVisibleTo(page));
    EXPECT_GE(twoColumn->geometry().top(), page->layoutArea()->boardView()->geometry().bottom() - 8);
    EXPECT_EQ(twoColumn->statusText(), "摆棋中 · 点棋盘放子");
    EXPECT_TRUE(strip()->isVisibleTo(page));  // the set-up toolbar under the board
}

TEST_F(BoardToolsTest, PortraitToolbarTakesTheActionBarsPlace)
{
    start({800, 1000});
    run(c()->setMode(GameMode::freePlay));
    c()->enterSetup();
    settle();
    ASSERT_TRUE(strip()->isVisibleTo(page));
    const QRect area = page->layoutArea()->rect();
    EXPECT_EQ(strip()->geometry().bottom(), area.bottom());
    EXPECT_EQ(strip()->geometry().height(), 52);
    // Either outcome is accepted: no action bar on the page at all, or one that is hidden.
    EXPECT_FALSE(page->findChild<QWidget *>("portraitActionBar")
                 && page->findChild<QWidget *>("portraitActionBar")->isVisibleTo(page));
    // The drawer is open over the board, yet set-up taps still reach the board.
    page->layoutArea()->flags().drawerRatio = 0.45;
    // The ratio was written straight into the layout's flags, so the layout is run again before
    // the tap to bring the drawer to that height.
    page->layoutArea()->relayout();
    tapBoard(3, 3);
    EXPECT_EQ(c()->game()->board().stoneAt(3, 3), Stone::black);
}

// An engine whose networks have no ranks: the picker keeps its choice, its note and the banner's
// rank slot say that ranks are unavailable. The note comes after the card is on screen, so it
// moves none of the card's controls.
TEST_F(BoardToolsTest, RanksTheEngineCannotPlay)
{
    start();
    settle();
    auto *card = page->findChild<OpponentCard *>("opponentCard");
    ASSERT_TRUE(card);
    auto *note = card->findChild<QLabel *>("rankNote");
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isVisibleTo(page));
    const auto onPage = [&](const char *name) {
        return card->findChild<QWidget *>(QString::fromLatin1(name))->mapTo(page, QPoint(0, 0));
    };
    // Taken while the note is still hidden; these are the places the controls must keep once it
    // appears.
    const QPoint rankAt = onPage("rankSelector"), sizeAt = onPage("sizeSelector"), colourAt = onPage("colorSelector");

    // The engine says that its networks have no ranks.
    hub.rankSupport = RankSupport::unavailable;
    // Setting the present rank once more is enough to bring the engine's new answer to the card,
    // without changing the player's choice.
    run(c()->setRank(c()->rank()));
    ASSERT_TRUE(waitFor([&] { return note->isVisibleTo(page); }));
    settle();
    EXPECT_EQ(card->findChild<QComboBox *>("rankSelector")->currentText(), "业余3段");
    EXPECT_TRUE(note->text().startsWith("当前引擎不支持段位"));
    const QString banner = page->findChild<QWidget *>("statusBanner")->property("text").toString();
    EXPECT_TRUE(banner.startsWith("当前引擎不支持段位 · ")) << banner.toStdString();
    EXPECT_EQ(onPage("rankSelector"), rankAt);
    EXPECT_EQ(onPage("sizeSelector"), sizeAt);
    EXPECT_EQ(onPage("colorSelector"), colourAt);
    // The note sits lower than the colour selector, which is why it can come and go without
    // pushing any of the three controls.
    EXPECT_GT(note->mapTo(page, QPoint(0, 0)).y(), colourAt.y());

    // An engine that plays ranks again takes the note away.
    hub.rankSupport = RankSupport::available;
    run(c()->setRank(humanRanks().back()));
    settle();
    EXPECT_FALSE(note->isVisibleTo(page));
    EXPECT_TRUE(page->findChild<QWidget *>("statusBanner")->property("text").toString().startsWith("业余5段 · "));
}

// An engine error comes and goes under the player's hand (every tap tries the engine again): the
// card shows it under its last row, and none of its controls moves when it comes or goes.
TEST_F(BoardToolsTest, AnEngineErrorMovesNoneOfTheCardsControls)
{
    start();
    settle();
    auto *card = page->findChild<OpponentCard *>("opponentCard");
    ASSERT_TRUE(card);
    QWidget *errorBox = card->findChild<QWidget *>("opponentError");
    ASSERT_TRUE(errorBox);
    // Collects the positions as one vector, so a single comparison covers all three controls. The
    // colour selector is last, and back() relies on that below.
    const auto controlsOnPage = [&] {
        std::vector<QPoint> at;
        for (const char *name : {"rankSelector", "sizeSelector", "colorSelector"})
            at.push_back(card->findChild<QWidget *>(QString::fromLatin1(name))->mapTo(page, QPoint(0, 0)));
        return at;
    };
    const auto before = controlsOnPage();
    EXPECT_FALSE(errorBox->isVisibleTo(page));

    // The engine exits and cannot start again: the tap's stone stays, the AI's turn fails.
    hub.failStarts = 1;
    // The single failed start set above is used up by the next attempt, so the tap after that
    // finds an engine that starts again.
    hub.current()->die();
    tapBoard(3, 3);
    // The error alone is not enough to wait for: the controller must also have given up the AI's
    // turn before the layout is compared.
    ASSERT_TRUE(waitFor([&] { return c()->errorMessage() && !c()->aiThinking(); }));
    settle();
    ASSERT_TRUE(errorBox->isVisibleTo(page));
    EXPECT_EQ(controlsOnPage(), before);
    EXPECT_GT(errorBox->mapTo(page, QPoint(0, 0)).y(), before.back().y());

    // The next tap starts it: the error goes, and again nothing moves.
    tapBoard(3, 4);
    ASSERT_TRUE(waitFor([&] { return c()->engineReady() && !c()->aiThinking(); }));
    settle();
    EXPECT_FALSE(c()->errorMessage());
    EXPECT_FALSE(errorBox->isVisibleTo(page));
    EXPECT_EQ(controlsOnPage(), before);
}

TEST_F(BoardToolsTest, OpponentCardAndStoneLabels)
{
    start();
    auto *card = page->findChild<OpponentCard *>("opponentCard");
    ASSERT_TRUE(card && card->isVisibleTo(page));
    auto *rank = card->findChild<QComboBox *>("rankSelector");
    auto *size = card->findChild<QComboBox *>("sizeSelector");
    auto *color = card->findChild<QAbstractButton *>("colorSelector");
    EXPECT_EQ(rank->currentText(), "业余3段");
    EXPECT_EQ(size->currentText(), "19 路");
    EXPECT_EQ(color->text(), "执黑·我先手");

    // The rank changes and the game goes on.
    ASSERT_TRUE(testsupport::runTask(c()->humanPlay({3, 3})));
    ASSERT_TRUE(waitFor([&] { return c()->game()->moves().size() == 2 && !c()->aiThinking(); }));
    settle();
    // activated is emitted by hand because Qt sends it only for a user's choice, not when code
    // changes the index. Row 0 stands for the first entry of humanRanks().
    emit rank->activated(0);
    ASSERT_TRUE(waitFor([&] { return c()->rank() == humanRanks()[0]; }));
    EXPECT_EQ(c()->game()->moves().size(), 2u);
    // The present size starts nothing; another one a new game of that size.
    emit size->activated(size->findData(19));
    settle();
    EXPECT_EQ(c()->game()->moves().size(), 2u);
    emit size->activated(size->findData(9));
    // The new game stays empty because the player still has Black and the AI waits for the first
    // move.
    ASSERT_TRUE(waitFor([&] { return c()->size() == 9 && c()->game()->moves().empty(); }));
    settle();
    EXPECT_EQ(size->currentText(), "9 路");
    // Changing sides starts a new game where the AI opens.
    click(color);
    // With the player now White the AI moves first, so the new game is ready once it holds exactly
    // one move and the AI is idle.
    ASSERT_TRUE(waitFor([&] {
        return c()->humanColor() == Stone::white && c()->game()->moves().size() == 1 && !c()->aiThinking();
    }));
    settle();
    EXPECT_EQ(color->text(), "执白·AI先手");

    // Free play: only the board size.
    run(c()->setMode(GameMode::freePlay));
    // Free play has no opponent to set up, so rank and colour are hidden while the size remains.
    settle();
    EXPECT_FALSE(rank->isVisibleTo(page));
    EXPECT_FALSE(color->isVisibleTo(page));
    EXPECT_TRUE(size->isVisibleTo(page));

    // The stone-label selector of the control card.
    auto *row = page->findChild<StoneLabelRow *>("stoneLabelRowDense");
    ASSERT_TRUE(row && row->isVisibleTo(page));
    EXPECT_TRUE(row->segment(StoneLabelMode::none)->isChecked());
    click(row->segment(StoneLabelMode::moveNumber));
    ASSERT_TRUE(waitFor([&] { return c()->stoneLabelMode() == StoneLabelMode::moveNumber; }));
    EXPECT_TRUE(row->segment(StoneLabelMode::moveNumber)->isChecked());
    // The segments exclude each other: choosing move numbers must also clear the one checked
    // before.
    EXPECT_FALSE(row->segment(StoneLabelMode::none)->isChecked());
}

}  // namespace
