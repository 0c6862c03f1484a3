// The review panel on the game page, driven offscreen with the real controller, the stand-in
// engine program and the stand-in backend: a finished record is reviewed, the player seeks by the
// chart, asks for the coach's comment (asked with the engine's facts of the move), compares a bad
// move's actual and recommended play from the list, switches tabs and leaves review.
#include "engine/engine_bootstrap.h"
#include "engine_sandbox.h"
#include "support/page_teardown.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/chat/chat_panel.h"
#include "ui/game/game_layout_area.h"
#include "ui/game/game_page.h"
#include "ui/game/side_panels.h"
#include "ui/review/review_panel.h"
#include "ui/review/review_session.h"
#include "ui/review/winrate_chart.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A finished 19x19 record of 40 moves, White won by resignation.
const QString kRecord =
    QStringLiteral("(;GM[1]FF[4]SZ[19]KM[7.5]RE[W+R]"
                   ";B[pd];W[dp];B[pp];W[dd];B[fc];W[cf];B[jd];W[qj];B[nq];W[qf];B[cn];W[fq];B[kq];W[ci];B[ec];W[de]"
                   ";B[qc];W[oc];B[pc];W[od];B[nc];W[ob];B[qb];W[rc];B[jq];W[ho];B[mp];W[on];B[lo];W[kn];B[qm];W[pm]"
                   ";B[ql];W[pl];B[rn];W[rm];B[qo];W[ro];B[mc];W[ld])");

using testsupport::waitFor;
using namespace std::chrono_literals;

class ReviewPageTest : public ::testing::Test {
protected:
    ~ReviewPageTest() override { EXPECT_TRUE(testsupport::closeAllPages(navigator)); }
    void start()
    {
        box.layRuntime();
        box.setEnv("QUORVEL_FAKE_KATAGO_SEED", "5");
        backend = std::make_unique<testsupport::StandinBackend>();
        backend->pointApplicationHere();
        page = new GamePage(nullptr, [this]() { return createBundledEngine(box.places()); });
        navigator.setHome(page);
        navigator.resize(1360, 900);
        navigator.show();
        ASSERT_TRUE(waitFor([&] { return c()->engineReady() && !c()->engineStartingNotice(); }, 60s));
    }
    GameController *c() const { return page->controller(); }
    ReviewPanel *panel() const { return page->reviewPanel(); }
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return panel() ? panel()->findChild<T *>(name) : nullptr;
    }
    bool shown(const QString &name) const
    {
        QWidget *w = find(name);
        return w && w->isVisibleTo(page);
    }
    void click(const QString &name)
    {
        QWidget *w = find(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        ASSERT_TRUE(w->isEnabled()) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
    }
    QString text(const QString &name) const
    {
        if (auto *b = find<QAbstractButton>(name))
            return b->text();
        if (auto *l = find<QLabel>(name))
            return l->text();
        return {};
    }
    // Opens the record as the user's (Black) and reviews it, as the review button does.
    void reviewRecord()
    {
        toolkit::startDetached(c()->importSgf(kRecord, Stone::black), "打开棋谱");
        ASSERT_TRUE(waitFor([&] { return c()->isRecord() && c()->game()->moves().size() == 40; }, 60s));
        toolkit::startDetached(c()->enterReview(), "复盘");
        ASSERT_TRUE(waitFor([&] { return c()->reviewing(); }, 120s)) << "the whole-game analysis did not end";
        ASSERT_NE(panel(), nullptr);
    }

    EngineSandbox box;
    std::unique_ptr<testsupport::StandinBackend> backend;
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
    GamePage *page = nullptr;
};

}  // namespace

TEST_F(ReviewPageTest, ReviewAFinishedRecord)
{
    start();
    // Leftovers of an earlier review are gone when a review starts.
    page->reviewSession()->mutate([&] {
        page->reviewSession()->bottomTab = ReviewSession::BottomTab::mistakes;
        page->reviewSession()->explanations[3] = QStringLiteral("旧的讲解");
    });
    reviewRecord();
    EXPECT_EQ(page->reviewSession()->bottomTab, ReviewSession::BottomTab::comment);
    EXPECT_TRUE(page->reviewSession()->explanations.empty());

    // The panel sits in the right column, at the last move, with the record's result.
    EXPECT_TRUE(page->layoutArea()->rightColumn()->isAncestorOf(panel()));
    EXPECT_TRUE(panel()->isVisibleTo(page));
    EXPECT_EQ(text("review_moveLabel"), "第 40 / 40 手");
    EXPECT_EQ(text("review_result"), c()->reviewResultText().value_or(QString()));
    ASSERT_EQ(c()->analyses().size(), 41u);

    // A click on the chart seeks the review board.
    auto *chart = find<WinrateChart>("winrateChart");
    ASSERT_TRUE(chart && chart->isVisibleTo(page)) << "a 900-px window leaves room for the chart";
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(chart->width() / 4, chart->height() / 2));
    EXPECT_EQ(c()->reviewCursor(), 10);
    EXPECT_EQ(c()->reviewGame()->moves().size(), 10u);
    EXPECT_EQ(text("review_moveLabel"), "第 10 / 40 手");
    EXPECT_TRUE(text("review_cardTitle").startsWith(QStringLiteral("第 10 手 · ")));

    // The coach's comment on move 10 streams in from the backend and stays with that move.
    QJsonArray chunks;
    for (const char *piece : {"这手", "占了大场，", "方向正确。"})
        chunks.append(QStringLiteral("data: {\"delta\":\"%1\"}\n\n").arg(QString::fromUtf8(piece)));
    chunks.append(QStringLiteral("data: {\"done\":true}\n\n"));
    backend->script("POST", "/api/quorvel/c/ai/chat/stream",
                    {{"status", 200},
                     {"chunks", chunks},
                     {"chunkDelayMs", 60},
                     {"headers", QJsonObject{{"Content-Type", "text/event-stream"}}}});
    click("review_explain");
    ASSERT_TRUE(waitFor([&] { return !page->reviewSession()->explaining; }, 60s));
    EXPECT_EQ(page->reviewSession()->explanations.at(10), "这手占了大场，方向正确。");
    EXPECT_TRUE(shown("review_commentBox"));
    EXPECT_EQ(text("review_comment"), "这手占了大场，方向正确。");
    EXPECT_EQ(text("review_explain"), "重新讲解");
    // It was asked with the engine's facts of move 10, worked out on the engine.
    QString prompt;
    for (const auto &request : backend->log())
        if (request.path == "/api/quorvel/c/ai/chat/stream")
            prompt = request.json().value("messages").toArray().last().toObject().value("content").toString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("\n\n【引擎事实】\n【实际这手：第 10 手 白 "))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("落点："))) << prompt.toStdString();

    // The bad-move tab lists Black's bad moves; the first one's actual continuation and the
    // engine's recommendation are compared on the board.
    click("review_tabMistakes");
    ASSERT_EQ(page->reviewSession()->bottomTab, ReviewSession::BottomTab::mistakes);
    std::vector<int> listed;
    for (const auto &a : c()->analyses())
        if (find(QStringLiteral("review_row_%1").arg(a.moveNumber)))
            listed.push_back(a.moveNumber);
    for (int k : listed)
        EXPECT_EQ(c()->analyses()[std::size_t(k)].color, Stone::black) << k;
    ASSERT_FALSE(listed.empty()) << "the stand-in's evaluations swing enough for Black to have bad moves";
    const int k = listed.front();
    click(QStringLiteral("review_actual_%1").arg(k));
    EXPECT_EQ(c()->reviewCursor(), k - 1);
    EXPECT_TRUE(c()->variationIsActual());
    EXPECT_EQ(c()->variationOffset(), k - 1);
    click(QStringLiteral("review_recommended_%1").arg(k));
    ASSERT_TRUE(waitFor([&] { return !c()->reviewBusy() && !c()->loadingRecommendedAt(); }, 60s));
    EXPECT_FALSE(c()->variationMoves().empty());
    EXPECT_FALSE(c()->variationIsActual());
    ASSERT_TRUE(waitFor(
        [&] {
            auto *lit = find(QStringLiteral("review_recommended_%1").arg(k));
            return lit && lit->property("lit").toBool();
        },
        60s));
    click("review_tabComment");
    EXPECT_EQ(page->reviewSession()->bottomTab, ReviewSession::BottomTab::comment);

    // Leaving review removes the panel; a second review shows one panel, not the old one beside it.
    click("review_exit");
    ASSERT_TRUE(waitFor([&] { return !c()->reviewing(); }, 60s));
    ASSERT_TRUE(waitFor([&] { return page->reviewPanel() == nullptr; }, 60s));
    const auto shownPanels = [&] {
        int count = 0;
        for (auto *p : page->findChildren<ReviewPanel *>())
            count += p->isVisibleTo(page) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(shownPanels(), 0);
    toolkit::startDetached(c()->enterReview(), "复盘");
    ASSERT_TRUE(waitFor([&] { return c()->reviewing() && page->reviewPanel(); }, 120s));
    EXPECT_EQ(shownPanels(), 1);

    // In the portrait drawer, too, the review stands alone: the chat under it stays hidden.
    auto *chat = page->findChild<ChatPanel *>();
    ASSERT_NE(chat, nullptr);
    navigator.resize(900, 1000);
    page->layoutArea()->expandAiPanel();
    ASSERT_TRUE(waitFor([&] { return page->reviewPanel()->isVisibleTo(page); }, 60s));
    testsupport::pumpEvents(std::chrono::milliseconds(100));
    EXPECT_FALSE(chat->isVisibleTo(page));
    EXPECT_EQ(shownPanels(), 1);

    // There is no action bar in review: the drawer reaches the page's bottom and the bad-move list
    // runs down to the drawer's bottom, no empty band under it.
    click("review_tabMistakes");
    testsupport::pumpEvents(std::chrono::milliseconds(100));
    QWidget *drawer = page->findChild<QWidget *>("aiDrawer");
    ASSERT_NE(drawer, nullptr);
    const QRect drawerBox(drawer->mapTo(page, QPoint(0, 0)), drawer->size());
    const QWidget *area = page->layoutArea();
    EXPECT_EQ(drawerBox.bottom(), area->mapTo(page, QPoint(0, area->height() - 1)).y());
    QWidget *list = find("review_mistakes");
    ASSERT_TRUE(list && list->isVisibleTo(page));
    const int listBottom = list->mapTo(page, QPoint(0, list->height() - 1)).y();
    EXPECT_GE(listBottom, drawerBox.bottom() - 16) << "the list stops short of the drawer's bottom";
    EXPECT_LE(listBottom, drawerBox.bottom());
}

// The shut portrait drawer shows a peek of the review: its header, move row and actions whole,
// and in review trial the trial strip whole, none cut at the drawer's edge.
TEST_F(ReviewPageTest, TheShutPortraitDrawerShowsTheReviewsRowsWhole)
{
    start();
    reviewRecord();
    navigator.resize(900, 1000);
    page->layoutArea()->collapseAiPanel();
    ASSERT_TRUE(waitFor([&] { return page->size() == QSize(900, 1000); }, 5s));
    testsupport::pumpEvents(std::chrono::milliseconds(100));
    ASSERT_EQ(page->layoutArea()->arrangement(), layout::Arrangement::portrait);
    ASSERT_EQ(page->layoutArea()->flags().drawerRatio, 0);
    const auto whole = [&](const char *name) {
        QWidget *w = find(name);
        return w && w->isVisibleTo(page) && w->visibleRegion().boundingRect().size() == w->size();
    };
    for (const char *name : {"review_exit", "review_first", "review_next", "review_variation", "review_trial"})
        EXPECT_TRUE(whole(name)) << name;

    // Trying moves shuts the drawer; the strip that replaces the actions shows whole.
    click("review_trial");
    ASSERT_TRUE(waitFor([&] { return c()->reviewTrialActive() && !c()->reviewBusy(); }, 60s));
    testsupport::pumpEvents(std::chrono::milliseconds(100));
    ASSERT_EQ(page->layoutArea()->flags().drawerRatio, 0);
    EXPECT_TRUE(whole("review_trialText"));
    EXPECT_TRUE(whole("review_exit"));

    // Opened, the drawer shows the rows the peek left out.
    page->layoutArea()->expandAiPanel();
    testsupport::pumpEvents(std::chrono::milliseconds(100));
    EXPECT_TRUE(shown("review_slider"));
    EXPECT_TRUE(shown("review_tabs"));
}
