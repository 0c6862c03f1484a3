// The game's settings in their dialog on the real page (the window too narrow for the left
// column): they reach the controller, and the dialog goes when the column shows.

#include "support/queued_work.h"
#include "ui/game/page_fixture.h"

using namespace pagetest;

namespace {

class GameSettingsTest : public PageFixture {};

}  // namespace

TEST_F(GameSettingsTest, SettingsReachTheControllerAndCloseWhenTheLeftColumnShows)
{
    navigator.resize(1100, 720);  // the left rail: settings live in the dialog
    testsupport::drainQueuedWork();
    play({3, 3});
    page->showGameSettings();
    ASSERT_TRUE(dialogShown("gameSettingsDialog"));
    EXPECT_EQ(testsupport::unnamedButtons(navigator.topRoute()), QStringList());
    auto *rank = inTop<QComboBox>("rankSelector");
    auto *size = inTop<QComboBox>("sizeSelector");
    auto *colour = inTop<QAbstractButton>("colorSelector");
    ASSERT_TRUE(rank && size && colour);
    EXPECT_EQ(rank->currentText(), "业余3段");
    EXPECT_EQ(colour->text(), "执黑·我先手");
    EXPECT_TRUE(inTop("confirmMoveCard")->isVisibleTo(navigator.topRoute()));

    // A rank keeps the game and its moves.
    rank->setCurrentIndex(rank->findText("业余5段"));
    emit rank->activated(rank->currentIndex());
    ASSERT_TRUE(waitFor([&] { return c()->rank().profile == "rank_5d"; }));
    EXPECT_EQ(c()->game()->moves().size(), 2u);

    // The size in use starts nothing; another size starts a new game of that size.
    const auto game = c()->game();
    emit size->activated(size->findData(19));
    testsupport::drainQueuedWork();  // a new game would have begun by now
    EXPECT_EQ(c()->game(), game);
    emit size->activated(size->findData(9));
    ASSERT_TRUE(waitFor([&] { return c()->size() == 9 && c()->game()->moves().empty(); }));
    EXPECT_EQ(size->currentText(), "9 路");

    // The labels and the confirmation switch.
    QTest::mouseClick(inTop<QAbstractButton>("stoneLabel_coordinate"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return c()->stoneLabelMode() == StoneLabelMode::coordinate; }));
    inTop("confirmMoveCard")->findChild<PillSwitch *>()->click();
    EXPECT_TRUE(c()->confirmMove());

    // Free play: the board size alone.
    runTask(c()->setMode(GameMode::freePlay));
    testsupport::drainQueuedWork();
    EXPECT_FALSE(rank->isVisibleTo(navigator.topRoute()));
    EXPECT_FALSE(colour->isVisibleTo(navigator.topRoute()));
    EXPECT_TRUE(size->isVisibleTo(navigator.topRoute()));
    EXPECT_FALSE(inTop("confirmMoveCard")->isVisibleTo(navigator.topRoute()));

    // Wide enough for the full left column: the dialog goes after that frame.
    navigator.resize(1360, 820);
    EXPECT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }, std::chrono::seconds(5)));
}
