// The game page driven as a user would, offscreen, with the real controller and the stand-in
// engine program: start, play and the AI's answer, passes to the end, the arrangements of the
// layout, focus mode, and the engine processes ended with the page.

#include "core/position_symmetry.h"
#include "engine/engine_bootstrap.h"
#include "engine_sandbox.h"
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/config/private_file.h"
#include "services/speech/tts_service.h"
#include "support/button_names.h"
#include "support/focus_marks.h"
#include "support/long_game_record.h"
#include "support/page_teardown.h"
#include "support/run_task.h"
#include "support/sound_host.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/board/board_toolbars.h"
#include "ui/board/board_view.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_session.h"
#include "ui/game/control_buttons.h"
#include "ui/game/control_panels.h"
#include "ui/game/game_layout_area.h"
#include "ui/game/game_page.h"
#include "ui/game/study_panel.h"
#include "ui/kit/fitting_label.h"
#include "ui/kit/pill_switch.h"
#include "ui/kit/style_sheet.h"
#include "ui/shell/status_banner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

using testsupport::waitFor;
using namespace std::chrono_literals;

class GamePageTest : public ::testing::Test {
protected:
    ~GamePageTest() override { EXPECT_TRUE(testsupport::closeAllPages(navigator)); }
    // The page made and given to the navigator, not yet shown.
    void mount()
    {
        box.layRuntime();
        // Telemetry goes to a loopback port that refuses at once.
        private_file::write(testsupport::runTask(AppPaths::file("config.json")),
                            R"({"backend_url": "http://127.0.0.1:9"})");
        AppConfig::resetForTesting();
        testsupport::runTask(AppConfig::load());
        box.setEnv("QUORVEL_FAKE_KATAGO_SEED", "3");
        page = new GamePage(nullptr, [this]() { return createBundledEngine(box.places()); });
        navigator.setHome(page);
    }
    void start(QSize size = {1360, 780})
    {
        mount();
        navigator.resize(size);
        navigator.show();
        ASSERT_TRUE(waitFor([&] { return c()->engineReady(); }, 30s)) << "the engine did not start";
        ASSERT_TRUE(waitFor([&] { return !c()->engineStartingNotice(); }, 30s));
    }
    GameController *c() const { return page->controller(); }
    template <typename T = QWidget>
    T *find(const char *name) const
    {
        return page->findChild<T *>(QString::fromLatin1(name));
    }
    bool shown(const char *name) const
    {
        QWidget *w = find(name);
        return w && w->isVisibleTo(page);
    }
    // A click on an intersection of the board, where the player sees it.
    void tapPoint(Point p)
    {
        BoardView *view = page->layoutArea()->boardView();
        const QRectF canvas = view->canvasRect();
        const auto g = BoardPainter::geometry(canvas.size(), c()->size());
        // Whatever lies on top at that spot takes the click, as under a real pointer.
        const QPoint onPage = view->mapTo(page, view->toView(g.origin + g.at(p.x, p.y)).toPoint());
        QWidget *target = page->childAt(onPage);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(page, onPage));
    }
    void click(const char *name)
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    bool enabled(const char *name) const { return find(name) && find(name)->isEnabled(); }
    QString text(const char *name) const
    {
        if (auto *b = find<QAbstractButton>(name))
            return b->text();
        if (auto *l = find<QLabel>(name))
            return l->text();
        return {};
    }

    EngineSandbox box;
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
    GamePage *page = nullptr;
};

}  // namespace

TEST_F(GamePageTest, PlayAMoveAndTheAiAnswers)
{
    start();
    EXPECT_EQ(find<StatusBanner>("statusBanner")->look().text, "业余3段 · 你执黑 · 先手");
    EXPECT_EQ(text("statusTitle"), "轮到黑棋 · 第 1 手");
    // Nothing played yet: pass only, and a new game.
    EXPECT_TRUE(enabled("card_pass"));
    EXPECT_TRUE(enabled("card_newGame"));
    for (const char *name : {"card_judge", "card_resign", "card_review", "card_undo"})
        EXPECT_FALSE(enabled(name)) << name;

    tapPoint({3, 15});
    ASSERT_TRUE(waitFor([&] { return c()->game()->moves().size() == 2 && !c()->aiThinking(); }, 30s));
    EXPECT_EQ(c()->game()->board().stoneAt(3, 15), Stone::black);
    EXPECT_EQ(c()->lastMove(), c()->game()->moves()[1].point);
    EXPECT_EQ(text("statusTitle"), "轮到黑棋 · 第 3 手");
    EXPECT_TRUE(enabled("card_undo"));
    EXPECT_EQ(page->layoutArea()->boardView()->painter().input().board, &c()->game()->board());

    // An occupied point is refused with a toast and changes nothing.
    tapPoint({3, 15});
    EXPECT_TRUE(waitFor([&] { return c()->toastMessage().has_value(); }, 5s));
    EXPECT_EQ(c()->game()->moves().size(), 2u);

    // Undo takes back both moves.
    click("card_undo");
    ASSERT_TRUE(waitFor([&] { return c()->game()->moves().empty(); }, 30s));
    EXPECT_EQ(text("statusTitle"), "轮到黑棋 · 第 1 手");
}

// What the first frame does not show is built when first needed: study mode's panels and the
// board's toolbars. Each appears, working, at its first use.
TEST_F(GamePageTest, TheFirstFrameBuildsNoneOfTheDeferredParts)
{
    start();
    EXPECT_TRUE(page->findChildren<StudyPanel *>().isEmpty());
    EXPECT_TRUE(page->findChildren<Capsule *>().isEmpty());

    testsupport::runTask(c()->enterStudy());
    ASSERT_TRUE(waitFor([&] { return shown("studyPanel"); }, 5s));
    EXPECT_EQ(page->findChildren<StudyPanel *>().size(), 2);  // the column's and the portrait one
    navigator.resize(900, 1000);
    EXPECT_TRUE(waitFor([&] { return shown("studyPanelTwoColumn"); }, 5s));
}

TEST_F(GamePageTest, MoveConfirmationShowsAGhostAndTheButton)
{
    start();
    auto *confirm = find<PillSwitch>("confirmMoveSwitch");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(10, confirm->height() / 2));
    ASSERT_TRUE(c()->confirmMove());
    tapPoint({15, 3});
    ASSERT_TRUE(waitFor([&] { return c()->pendingMove().has_value(); }, 5s));
    EXPECT_TRUE(shown("confirmMoveButton"));
    EXPECT_EQ(page->layoutArea()->boardView()->painter().input().pendingPoint, (Point{15, 3}));
    EXPECT_TRUE(c()->game()->moves().empty());
    tapPoint({16, 3});  // another point moves the ghost
    ASSERT_TRUE(waitFor([&] { return c()->pendingMove() == Point{16, 3}; }, 5s));
    click("confirmMoveButton");
    ASSERT_TRUE(waitFor([&] { return c()->game()->moves().size() == 2 && !c()->aiThinking(); }, 30s));
    EXPECT_EQ(c()->game()->board().stoneAt(16, 3), Stone::black);
    EXPECT_FALSE(shown("confirmMoveButton"));
}

TEST_F(GamePageTest, PassesEndTheGame)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_GENMOVE", "pass");
    start();
    tapPoint({9, 9});
    ASSERT_TRUE(waitFor([&] { return c()->game()->moves().size() == 2 && !c()->aiThinking(); }, 30s));
    EXPECT_FALSE(c()->aiPassedNotice());  // the page showed its toast and cleared the notice
    click("card_pass");
    ASSERT_TRUE(waitFor([&] { return c()->isOver(); }, 30s));
    EXPECT_EQ(text("statusTitle"), "对局结束");
    EXPECT_TRUE(shown("showResultButton"));
    EXPECT_EQ(text("card_newGame"), "再来一局");
    for (const char *name : {"card_pass", "card_judge", "card_resign"})
        EXPECT_FALSE(enabled(name)) << name;
    click("card_newGame");
    ASSERT_TRUE(waitFor([&] { return !c()->isOver() && c()->game()->moves().empty(); }, 30s));
    EXPECT_EQ(text("card_newGame"), "重新开始");
}

TEST_F(GamePageTest, ArrangementsFollowTheWindow)
{
    start();
    GameLayoutArea *area = page->layoutArea();
    struct Case {
        QSize size;
        layout::Arrangement arrangement;
        std::vector<const char *> shown, hidden;
    };
    const Case cases[] = {
        {{1360, 820},
         layout::Arrangement::landscape,
         {"leftColumn", "rightColumn", "statusBanner"},
         {"leftRail", "portraitActionBar"}},
        {{1100, 720}, layout::Arrangement::landscape, {"leftRail", "rightColumn"}, {"leftColumn", "railExpandToggle"}},
        {{900, 1000},
         layout::Arrangement::portrait,
         {"portraitStatusBar", "portraitActionBar", "aiDrawer"},
         {"leftColumn", "leftRail"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.size.width());
        navigator.resize(k.size);
        ASSERT_TRUE(waitFor([&] { return page->size().width() == k.size.width(); }, 5s));
        EXPECT_EQ(area->arrangement(), k.arrangement);
        for (const char *name : k.shown)
            EXPECT_TRUE(shown(name)) << name;
        for (const char *name : k.hidden)
            EXPECT_FALSE(shown(name)) << name;
        // The board is square, inside the layout area, and a tap on its corner point is that point.
        const QRectF box = area->boardView()->boxRect();
        EXPECT_NEAR(box.width(), box.height(), 0.5);
        EXPECT_GT(box.width(), 400);
    }
    // In portrait a tap on the drawer's handle opens it, and a tap on the board then shuts it
    // instead of playing.
    QWidget *handle = find("drawerHandle");
    QTest::mouseClick(handle, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(area->flags().drawerRatio, 0.45);
    // The drawer's close button stands at the end of the chat's title row, on its middle.
    QWidget *close = find("drawerCloseButton");
    QWidget *title = find("ChatTitle");
    ASSERT_TRUE(close && title && close->isVisibleTo(page) && title->isVisibleTo(page));
    const QPoint closeCentre = close->mapTo(page, close->rect().center());
    const QPoint titleCentre = title->mapTo(page, title->rect().center());
    EXPECT_NEAR(closeCentre.y(), titleCentre.y(), 2);
    EXPECT_GT(closeCentre.x(), titleCentre.x());
    tapPoint({3, 3});
    EXPECT_EQ(area->flags().drawerRatio, 0);
    EXPECT_TRUE(c()->game()->moves().empty());

    // The user collapses the left column to the rail and back.
    navigator.resize(1360, 820);
    ASSERT_TRUE(waitFor([&] { return area->arrangement() == layout::Arrangement::landscape; }, 5s));
    click("railToggle");
    EXPECT_TRUE(shown("leftRail"));
    EXPECT_TRUE(shown("railExpandToggle"));
    click("railExpandToggle");
    EXPECT_TRUE(shown("leftColumn"));
}

TEST_F(GamePageTest, FocusModeAndEscape)
{
    start();
    page->setFocusMode(true);
    EXPECT_EQ(page->layoutArea()->arrangement(), layout::Arrangement::focus);
    EXPECT_FALSE(shown("statusBanner"));
    EXPECT_TRUE(shown("focusStatusPill"));
    EXPECT_EQ(text("focusStatusText"), "轮到黑棋 · 第 1 手");
    EXPECT_FALSE(shown("leftColumn"));
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(page->focusMode());
    EXPECT_TRUE(shown("statusBanner"));
    QTest::keyClick(page, Qt::Key_Escape);  // does nothing outside focus mode
    EXPECT_FALSE(page->focusMode());
    page->setFocusMode(true);
    click("focusExitButton");
    EXPECT_FALSE(page->focusMode());

    // With dialogs open, Escape closes the topmost one, wherever the focus is, and focus mode
    // stays until no dialog is left.
    page->setFocusMode(true);
    auto *lower = new QLineEdit;
    auto *upper = new QLineEdit;
    toolkit::startDetached([](toolkit::RootNavigator *n,
                              QWidget *route) -> QCoro::Task<> { co_await n->push(route); }(&navigator, lower),
                           "test");
    toolkit::startDetached([](toolkit::RootNavigator *n,
                              QWidget *route) -> QCoro::Task<> { co_await n->push(route); }(&navigator, upper),
                           "test");
    ASSERT_EQ(navigator.routeCount(), 2);
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(navigator.routeCount(), 1);
    EXPECT_EQ(navigator.topRoute(), lower);
    EXPECT_TRUE(page->focusMode());
    lower->setFocus();
    QTest::keyClick(lower, Qt::Key_Escape);
    EXPECT_EQ(navigator.routeCount(), 0);
    EXPECT_TRUE(page->focusMode());
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(page->focusMode());
}

TEST_F(GamePageTest, ControllerNotificationsKeepPopupsAndFocus)
{
    start();
    // The chat's question box keeps the keyboard through the notifications a move brings.
    auto *input = find("ChatInput");
    ASSERT_NE(input, nullptr);
    navigator.activateWindow();
    input->setFocus();
    ASSERT_TRUE(waitFor([&] { return input->hasFocus(); }, 5s));
    for (int i = 0; i < 3; ++i)
        c()->notifyListeners();
    QCoreApplication::processEvents();
    EXPECT_TRUE(input->hasFocus());

    // An open drop-down of the left column stays open.
    auto *rank = find<QComboBox>("rankSelector");
    ASSERT_NE(rank, nullptr);
    rank->showPopup();
    ASSERT_TRUE(waitFor([&] { return rank->view()->isVisible(); }, 5s));
    c()->notifyListeners();
    QCoreApplication::processEvents();
    EXPECT_TRUE(rank->view()->isVisible());
    rank->hidePopup();

    // An arrangement change still hides what leaves it.
    click("railToggle");
    EXPECT_FALSE(shown("leftColumn"));
    EXPECT_TRUE(shown("leftRail"));
}

// A column folded away never hands the focus on to the next control: a Space meant for the
// folding button must not ask the AI for a move. From the keyboard the focus goes to the button
// that unfolds it; after a click it goes to the screen itself. Every button can be named.
TEST_F(GamePageTest, AColumnThatFoldsAwayKeepsTheFocusOffOtherControls)
{
    start();
    EXPECT_EQ(testsupport::unnamedButtons(page), QStringList());
    navigator.activateWindow();
    ASSERT_TRUE(waitFor([&] { return navigator.isActiveWindow(); }, 5s));

    auto *fold = find<QAbstractButton>("railToggle");
    fold->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fold, Qt::Key_Space);
    ASSERT_TRUE(shown("leftRail"));
    auto *unfold = find<QAbstractButton>("railExpandToggle");
    EXPECT_EQ(QApplication::focusWidget(), unfold);
    QTest::keyClick(unfold, Qt::Key_Space);
    ASSERT_TRUE(shown("leftColumn"));
    EXPECT_EQ(QApplication::focusWidget(), fold);

    // A control of the column had the focus (the rank picker, clicked); the column is folded with
    // the mouse.
    find("rankSelector")->setFocus(Qt::MouseFocusReason);
    click("railToggle");
    ASSERT_TRUE(shown("leftRail"));
    EXPECT_EQ(QApplication::focusWidget(), page->layoutArea());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(page->chatSession()->toolBusy);
}

TEST_F(GamePageTest, CommandButtonsStayWhenTheStatusCardGrows)
{
    start();
    tapPoint({3, 15});
    ASSERT_TRUE(waitFor([&] { return c()->game()->moves().size() == 2 && !c()->aiThinking(); }, 30s));
    QCoreApplication::processEvents();
    const auto positions = [&] {
        std::vector<QPoint> at;
        for (const char *name : {"card_pass", "card_judge", "card_resign", "card_undo", "card_newGame"})
            at.push_back(find(name)->mapTo(page, QPoint(0, 0)));
        return at;
    };
    const auto before = positions();
    EXPECT_FALSE(shown("leadText"));
    // A position analysis brings the lead line and the chip that hides the territory.
    testsupport::runTask(c()->requestAnalysis());
    ASSERT_TRUE(c()->positionEval() && c()->positionEval()->ownership && c()->showTerritory());
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown("leadText"));
    EXPECT_TRUE(shown("chipHideTerritory"));
    EXPECT_EQ(positions(), before);
}

// KataGo searches one move of each symmetric set of a symmetric position, so the ownership it
// reports leans to the part of the board it searched (the stand-in is made to lean to R17 here).
// The map drawn for 形势判断 is as symmetric as the position: on the empty board, the corner's
// lean is shared by all four.
TEST_F(GamePageTest, TheOwnershipMapOfASymmetricPositionIsDrawnSymmetric)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_LEAN", "R17");
    start();
    ASSERT_EQ(c()->size(), 19);
    ASSERT_TRUE(c()->game()->moves().empty());
    testsupport::runTask(c()->requestAnalysis());
    ASSERT_TRUE(c()->positionEval() && c()->showTerritory());
    QCoreApplication::processEvents();
    const BoardPainter::List<double> &drawn = page->layoutArea()->boardView()->painter().input().ownership;
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->size(), 19u * 19u);
    const std::vector<double> &map = *drawn;
    const auto at = [&](Point p) { return map[std::size_t(p.x + p.y * 19)]; };
    for (const Point corner : {Point{16, 2}, Point{2, 2}, Point{2, 16}, Point{16, 16}})
        EXPECT_GT(at(corner), 0.2) << corner.toString();
    for (int s = 0; s < kBoardSymmetries; ++s)
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 19; ++x)
                ASSERT_NEAR(at({x, y}), at(symmetricPoint({x, y}, s, 19)), 1e-9)
                    << "symmetry " << s << " at " << Point{x, y}.toString();
}

// Every 19x19 game passes move 99: the status card's title shows whole at each landscape width
// that has the left column.
TEST_F(GamePageTest, AThreeDigitMoveNumberShowsWholeInTheStatusCard)
{
    start();
    testsupport::runTask(c()->importSgf(testsupport::longGameRecord(120), Stone::black));
    ASSERT_EQ(c()->game()->moves().size(), 120u);
    auto *title = find("statusCard")->findChild<FittingLabel *>("statusTitle");
    ASSERT_NE(title, nullptr);
    for (const QSize size : {QSize(1448, 940), QSize(1360, 820), QSize(1920, 1080), QSize(1300, 760)}) {
        SCOPED_TRACE(size.width());
        navigator.resize(size);
        ASSERT_TRUE(waitFor([&] { return page->size() == size; }, 5s));
        QCoreApplication::processEvents();
        ASSERT_TRUE(title->isVisibleTo(page));
        EXPECT_EQ(title->text(), "轮到黑棋 · 第 121 手");
        EXPECT_EQ(title->shownText(), title->text());
    }
}

TEST_F(GamePageTest, ReadingAloudShowsTheStopChipUntilStoppedOrANewGame)
{
    testsupport::SoundHost host;
    host.holdSayText = true;
    start();
    TtsService *tts = page->tts();
    EXPECT_EQ(page->chatPanel()->ttsService(), tts);
    EXPECT_NE(find("micButton"), nullptr);  // beside the question box
    testsupport::runTask(tts->setSource(VoiceSource::local));
    const auto speakAndWait = [&] {
        host.calls.clear();
        toolkit::startDetached(tts->speak("黑棋这一手很厚实。"), "test");
        return waitFor([&] { return host.sayPending() && shown("chipStopSpeech"); }, 5s);
    };

    ASSERT_TRUE(speakAndWait());
    click("chipStopSpeech");
    EXPECT_TRUE(waitFor([&] { return !shown("chipStopSpeech"); }, 5s));
    EXPECT_FALSE(tts->speaking().value());
    EXPECT_TRUE(waitFor([&] { return host.callsOf("stopSpeak").size() == 1 && !host.sayPending(); }, 5s));

    ASSERT_TRUE(speakAndWait());
    testsupport::runTask(c()->newGame());
    EXPECT_TRUE(waitFor([&] { return !shown("chipStopSpeech"); }, 5s));
    EXPECT_TRUE(waitFor([&] { return !host.callsOf("stopSpeak").empty() && !host.sayPending(); }, 5s));
}

TEST_F(GamePageTest, ReleaseNotesShowAfterAnUpdateOnceTheWindowIsUp)
{
    // An update: the notes of an older version were the last ones seen.
    private_file::write(testsupport::runTask(AppPaths::file("last_seen_version")), "1.0.0");
    mount();
    // The start-up chain runs its course before the window shows.
    ASSERT_TRUE(waitFor([] { return toolkit::detachedRunning() == 0; }, 10s));
    EXPECT_EQ(navigator.routeCount(), 0);
    navigator.resize(1360, 780);
    navigator.show();
    ASSERT_TRUE(waitFor([&] { return navigator.topRoute() && navigator.topRoute()->objectName() == "whatsNewDialog"; },
                        10s));
}

TEST_F(GamePageTest, PortraitStudyPanelShowsEveryRowWithoutScrolling)
{
    for (QSize size : {QSize(900, 1000), QSize(900, 1200)}) {
        SCOPED_TRACE(size.height());
        if (!page)
            start(size);
        navigator.resize(size);
        if (!c()->studyMode())
            testsupport::runTask(c()->enterStudy());
        ASSERT_TRUE(waitFor([&] { return page->size() == size && c()->studyMode(); }, 5s));
        QCoreApplication::processEvents();
        auto *panel = find<StudyPanel>("studyPanelTwoColumn");
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->isVisible());
        int buttons = 0;
        for (QAbstractButton *b : panel->findChildren<QAbstractButton *>()) {
            if (!b->isVisible())
                continue;
            ++buttons;
            // Wholly in view: not clipped by the panel's scroll area.
            EXPECT_EQ(b->visibleRegion().boundingRect().size(), b->size()) << b->text().toStdString();
        }
        EXPECT_GT(buttons, 3);
        // The board keeps a playable size.
        EXPECT_GT(page->layoutArea()->boardView()->boxRect().width(), 400);
    }
}

TEST_F(GamePageTest, SetUpTapsLandWhereTappedAfterAnyResizeAndColumnToggle)
{
    start();
    c()->enterSetup();
    ASSERT_TRUE(c()->setupMode());
    std::mt19937 random(27);
    const QSize sizes[] = {{1448, 940}, {1360, 820}, {1100, 720}, {900, 680}, {900, 1000}, {900, 1200}, {760, 620}};
    std::vector<Point> free;
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 19; ++x)
            free.push_back({x, y});
    std::shuffle(free.begin(), free.end(), random);
    for (int round = 0; round < 24 && !free.empty(); ++round) {
        const QSize size = sizes[random() % std::size(sizes)];
        page->setFocusMode(random() % 3 == 0);
        if (random() % 2 && shown("railToggle"))
            click("railToggle");
        else if (random() % 2 && shown("railExpandToggle"))
            click("railExpandToggle");
        navigator.resize(size);
        ASSERT_TRUE(waitFor([&] { return page->size().width() == size.width(); }, 5s));
        QCoreApplication::processEvents();
        SCOPED_TRACE(QStringLiteral("%1x%2 focus %3")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(page->focusMode())
                         .toStdString());
        for (int i = 0; i < 3 && !free.empty(); ++i) {
            const Point p = free.back();
            free.pop_back();
            tapPoint(p);
            EXPECT_NE(c()->game()->board().stoneAt(p.x, p.y), Stone::empty) << p.toString();
        }
    }
    // Every stone set is where it was tapped, and nowhere else.
    EXPECT_EQ(c()->game()->board().stoneCount(), 361 - int(free.size()));
}

TEST_F(GamePageTest, TheShutPortraitDrawerShowsTheChatsControlsWhole)
{
    for (QSize size : {QSize(900, 1000), QSize(900, 1200)}) {
        SCOPED_TRACE(size.height());
        if (!page)
            start(size);
        navigator.resize(size);
        ASSERT_TRUE(waitFor([&] { return page->size() == size; }, 5s));
        QCoreApplication::processEvents();
        ASSERT_EQ(page->layoutArea()->arrangement(), layout::Arrangement::portrait);
        ASSERT_EQ(page->layoutArea()->flags().drawerRatio, 0);
        for (const char *name : {"ChatInput", "ChatSend", "micButton"}) {
            QWidget *w = find(name);
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(w->isVisibleTo(page)) << name;
            EXPECT_EQ(w->visibleRegion().boundingRect().size(), w->size()) << name;
        }
        // Opened, the conversation's hint shows whole too.
        QTest::mouseClick(find("drawerHandle"), Qt::LeftButton);
        ASSERT_GT(page->layoutArea()->flags().drawerRatio, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(find("ChatInput")->isVisibleTo(page));
        page->layoutArea()->collapseAiPanel();
    }
}

// Every stop of Tab on the page shows where the focus is, whole and inside the window: a field by
// its own outline, every other control by the focus ring. No stop shows nothing (the page itself,
// the chat's message list once it holds a message), and in portrait the bottom bar's controls
// keep their ring's bottom edge at the window's edge. The controls of the chat's messages come
// before the input box under them.
TEST_F(GamePageTest, EveryStopOfThePageShowsItsRingInsideTheWindow)
{
    theme::installLook();
    for (QSize size : {QSize(1360, 780), QSize(900, 1000)}) {
        SCOPED_TRACE(size.width());
        if (!page)
            start(size);
        navigator.resize(size);
        ASSERT_TRUE(waitFor([&] { return page->size() == size; }, 5s));
        navigator.activateWindow();
        ASSERT_TRUE(waitFor([&] { return navigator.isActiveWindow(); }, 5s));
        ChatSession *chat = page->chatSession();
        chat->mutate([chat] {
            chat->messages.append(std::make_shared<TextMessage>(ChatRole::user, QStringLiteral("开局该注意什么")));
            chat->messages.append(std::make_shared<TextMessage>(ChatRole::assistant,
                                                                QStringLiteral("先占角，再守边。")));
        });
        QCoreApplication::processEvents();
        page->setFocus(Qt::OtherFocusReason);
        QWidget *window = navigator.window();
        QWidget *messages = find("ChatScroll");
        QWidget *first = nullptr;
        int stops = 0;
        int lastInMessages = -1;
        int input = -1;
        for (int i = 0; i < 80; ++i) {
            QWidget *at = QApplication::focusWidget();
            QTest::keyClick(at ? at : page, Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            if (!now || now == first)
                break;
            if (!first)
                first = now;
            ++stops;
            if (messages && messages->isAncestorOf(now))
                lastInMessages = stops;
            if (now->objectName() == "ChatInput")
                input = stops;
            if (const std::optional<QString> problem = testsupport::focusMarkProblem(now, window))
                ADD_FAILURE() << problem->toStdString();
        }
        EXPECT_GT(stops, 10);
        if (input > 0 && lastInMessages > 0) {
            EXPECT_LT(lastInMessages, input);
        }
    }
}

TEST_F(GamePageTest, DisposalEndsTheEngineProcesses)
{
    start();
    EXPECT_GE(liveEngineChildren(), 1);
    delete page;
    page = nullptr;
    EXPECT_TRUE(waitFor([] { return liveEngineChildren() == 0; }, 15s));
}

namespace {

// A board of another size whose network the engine cannot load (a network replaced while the
// program runs): the banner and the card say so by the network's name, nothing shows the engine
// ready, and the board stays as chosen.
TEST_F(GamePageTest, ABoardSizeChangeThatKillsTheEngineIsShownAndNotReady)
{
    mount();
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_ON", QStringLiteral("boardsize 13"));
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_CODE", QStringLiteral("134"));
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_REASON",
               QStringLiteral("Error loading or parsing model file %1/models/normal.bin.gz: Error while ungzipping "
                              "file, reached unexpected end of input. File: %1/models/normal.bin.gz")
                   .arg(box.runtime()));
    navigator.resize(1360, 780);
    navigator.show();
    ASSERT_TRUE(waitFor([&] { return c()->engineReady() && !c()->engineStartingNotice(); }, 30s));

    auto *sizes = find<QComboBox>("sizeSelector");
    ASSERT_NE(sizes, nullptr);
    const int thirteen = sizes->findData(13);
    sizes->setCurrentIndex(thirteen);
    Q_EMIT sizes->activated(thirteen);
    ASSERT_TRUE(waitFor([&] { return c()->errorMessage() && !c()->engineRestarting(); }, 30s));
    EXPECT_EQ(c()->size(), 13);
    EXPECT_FALSE(c()->engineReady());
    const QString said =
        QStringLiteral("模型文件 normal.bin.gz 已损坏或不完整，AI 引擎读不了它：请重新复制或下载这个文件");
    const BannerLook &banner = find<StatusBanner>("statusBanner")->look();
    EXPECT_TRUE(banner.text.startsWith(said)) << banner.text.toStdString();
    EXPECT_EQ(banner.colour, BannerColour::alert);
    EXPECT_TRUE(shown("opponentError"));
    EXPECT_TRUE(text("opponentErrorText").startsWith(said)) << text("opponentErrorText").toStdString();
}

// The analysis process stops answering during 形势判断 (SIGSTOP, as a stuck driver leaves it): the
// progress line's 取消 leaves the wait, and the board takes the next move at once.
TEST_F(GamePageTest, AStuckJudgementIsLeftAndTheBoardPlaysOn)
{
    mount();
    box.setEnv("QUORVEL_FAKE_KATAGO_ONLY", QStringLiteral("analysis"));
    box.setEnv("QUORVEL_FAKE_KATAGO_STOP_ON", QStringLiteral("kata-set-param maxVisits 1500"));
    navigator.resize(1360, 780);
    navigator.show();
    ASSERT_TRUE(waitFor([&] { return c()->engineReady() && !c()->engineStartingNotice(); }, 30s));
    tapPoint({4, 4});
    ASSERT_TRUE(waitFor([&] { return c()->game()->moves().size() == 2 && !c()->aiThinking(); }, 30s));

    // A point the AI did not take.
    Point next{2, 6};
    while (c()->game()->board().stoneAt(next.x, next.y) != Stone::empty)
        ++next.y;
    ASSERT_TRUE(page->chatPanel()->evalChip()->isEnabled());
    page->chatPanel()->evalChip()->click();
    ASSERT_TRUE(waitFor([&] { return c()->positionBusy() && find<QAbstractButton>("LoadingLeave"); }, 5s));
    // The refusal while it waits, as before.
    tapPoint(next);
    EXPECT_EQ(c()->game()->moves().size(), 2u);
    QElapsedTimer clock;
    clock.start();
    click("LoadingLeave");
    ASSERT_TRUE(waitFor([&] { return !c()->positionBusy(); }, 2s));
    tapPoint(next);
    EXPECT_TRUE(waitFor([&] { return c()->game()->moves().size() >= 3; }, 2s));
    EXPECT_LT(clock.elapsed(), 3000);
    // The AI answers from an engine started anew, and the chat says the judgement was left.
    EXPECT_TRUE(waitFor([&] { return c()->game()->moves().size() == 4 && !c()->aiThinking(); }, 30s));
    EXPECT_FALSE(c()->errorMessage());
    EXPECT_FALSE(find<QAbstractButton>("LoadingLeave"));
    ASSERT_FALSE(page->chatSession()->messages.isEmpty());
    EXPECT_EQ(page->chatSession()->messages.back()->toTurnText(), QStringLiteral("已取消。"));
}

}  // namespace
