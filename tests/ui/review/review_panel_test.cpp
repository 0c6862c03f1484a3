// The review panel over the real controller and the in-process test engine: navigation, the
// chart's thresholds and seeking, the card of a move, the bad-move tab with its comparisons, the
// trial strip and leaving review. The analyses are replaced by a crafted list after review began,
// so that the bad moves sit where the test wants them.
#include "controller/controller_fixture.h"
#include "services/llm/llm_service.h"
#include "services/speech/tts_service.h"
#include "support/sound_host.h"
#include "support/standin_backend_client.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/account/login_dialog.h"
#include "ui/kit/speak_controls.h"
#include "ui/kit/style_sheet.h"
#include "ui/review/review_panel.h"
#include "ui/review/review_session.h"
#include "ui/review/winrate_chart.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Six moves on 19x19, the fifth a pass.
const QString kRecord = QStringLiteral("(;GM[1]FF[4]SZ[19]KM[7.5]RE[W+R];B[bc];W[ce];B[dc];W[ee];B[];W[ge])");

// The engine's win rate and lead after each number of moves of a record.
struct Evaluation {
    double winrate = 0.5;
    double lead = 0;
};

// What the engine says of kRecord, so that the whole-game analysis finds: move 1 Black's mistake
// at the bounds (5% and 2.0 points), move 2 White's blunder, move 3 Black's blunder of 9.95
// points, move 5 a pass that lost much (never a bad move).
const std::vector<Evaluation> kEvaluations = {{0.55, 3.25}, {0.5, 1.25}, {0.67, 6.2}, {0.55, -3.75},
                                              {0.55, 8.0},  {0.35, 0.0}, {0.35, 0.0}};

// A record of `moves` moves in rows, Black on the even rows and White on the odd ones, the last
// column left free so that no stone is ever captured.
QString rowsRecord(int moves)
{
    QString sgf = QStringLiteral("(;GM[1]FF[4]SZ[19]KM[7.5]");
    for (int k = 0; k < moves; ++k) {
        const int x = k / 2 % 18, y = 2 * (k / 2 / 18) + k % 2;
        sgf += QStringLiteral(";%1[%2%3]")
                   .arg(QLatin1Char(k % 2 ? 'W' : 'B'))
                   .arg(QLatin1Char(char('a' + x)))
                   .arg(QLatin1Char(char('a' + y)));
    }
    return sgf + QLatin1Char(')');
}

class ReviewPanelTest : public ControllerTest {
protected:
    void TearDown() override
    {
        panel.reset();
        ControllerTest::TearDown();
        c.reset();
        EXPECT_TRUE(testsupport::waitForDetachedWork());
    }

    // The engine answers each position of a record with the evaluation for its number of moves.
    void scriptEvaluations(std::vector<Evaluation> byMoves)
    {
        hub.evaluationOf = [byMoves = std::move(byMoves)](const GoGame &position) -> std::optional<BoardEval> {
            const std::size_t k = position.moves().size();
            if (k >= byMoves.size())
                return std::nullopt;
            return BoardEval{byMoves[k].winrate, byMoves[k].lead, std::nullopt, position.size(), 0};
        };
    }

    // Opens the record (with the user's colour when given) and reviews it, the engine answering
    // with `evaluations`.
    void review(std::optional<Stone> focus, std::vector<Evaluation> evaluations = kEvaluations,
                const QString &record = kRecord)
    {
        scriptEvaluations(std::move(evaluations));
        run(c->importSgf(record, focus));
        run(c->enterReview());
        ASSERT_TRUE(c->reviewing());
        ASSERT_EQ(c->analyses().size(), c->reviewMoves().size() + 1);
    }

    void open(QSize size = {380, 800})
    {
        panel = std::make_unique<ReviewPanel>(c.get(), nullptr, nullptr, &session);
        panel->resize(size);
        panel->show();
    }
    // Whether the body stands where the panel places it: the panel's width, and its height or the
    // rows' least height if more. The rows' layout requests, after which the panel places the body
    // again, come through the event loop.
    bool placed() const
    {
        QWidget *body = find("review_body");
        const int least = body->layout()->minimumSize().height();
        return body->geometry() == QRect(0, 0, panel->width(), std::max(panel->height(), least));
    }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return panel->findChild<T *>(name);
    }
    bool shown(const QString &name) const
    {
        QWidget *w = find(name);
        return w && w->isVisibleTo(panel.get());
    }
    bool enabled(const QString &name) const { return find(name) && find(name)->isEnabled(); }
    QString text(const QString &name) const
    {
        if (auto *b = find<QAbstractButton>(name))
            return b->text();
        if (auto *l = find<QLabel>(name))
            return l->text();
        return {};
    }
    void click(const QString &name)
    {
        auto *w = find(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        ASSERT_TRUE(w->isEnabled()) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
    }
    QString coord(int move) const
    {
        return QString::fromStdString(coordLabel(*c->reviewMoves()[std::size_t(move - 1)].point, 19));
    }

    ReviewSession session;
    // The explanation kept for a review position, or none; read without adding an entry.
    std::optional<QString> explanation(int position) const
    {
        const auto found = session.explanations.find(position);
        if (found == session.explanations.end())
            return std::nullopt;
        return found->second;
    }
    std::unique_ptr<ReviewPanel> panel;
};

}  // namespace

TEST_F(ReviewPanelTest, NavigationFollowsTheCursor)
{
    review(Stone::black);
    open();
    EXPECT_EQ(text("review_result"), c->reviewResultText().value_or(QString()));
    EXPECT_TRUE(shown("review_result"));
    // At the last move: forwards is off, both sides of the slash read 6.
    EXPECT_EQ(text("review_moveLabel"), "第 6 / 6 手");
    EXPECT_FALSE(enabled("review_next"));
    EXPECT_FALSE(enabled("review_last"));

    click("review_first");
    EXPECT_EQ(c->reviewCursor(), 0);
    EXPECT_EQ(text("review_moveLabel"), "开局（空盘）");
    EXPECT_FALSE(enabled("review_first"));
    EXPECT_FALSE(enabled("review_previous"));
    EXPECT_TRUE(shown("review_hint"));
    EXPECT_FALSE(shown("review_card"));

    click("review_next");
    click("review_next");
    EXPECT_EQ(c->reviewCursor(), 2);
    EXPECT_EQ(text("review_moveLabel"), "第 2 / 6 手");
    click("review_previous");
    EXPECT_EQ(c->reviewCursor(), 1);

    auto *slider = find<QSlider>("review_slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->maximum(), 6);
    slider->setValue(4);
    EXPECT_EQ(c->reviewCursor(), 4);
    EXPECT_EQ(slider->value(), 4);
    click("review_last");
    EXPECT_EQ(c->reviewCursor(), 6);
    EXPECT_EQ(slider->value(), 6);
}

TEST_F(ReviewPanelTest, ChartAndGapFollowThePanelsHeight)
{
    review(Stone::black);
    struct Row {
        int height;
        bool chart;
        int gap;
    } rows[] = {{800, true, 20}, {561, true, 20}, {560, true, 8}, {521, true, 8}, {520, false, 8}, {400, false, 8}};
    open();
    for (const Row &r : rows) {
        panel->resize(380, r.height);
        EXPECT_EQ(shown("winrateChart"), r.chart) << r.height;
        EXPECT_EQ(find("review_gap")->maximumHeight(), r.gap) << r.height;
    }

    // A click on the chart seeks to the nearest position; the chart shows the cursor and focus.
    panel->resize(380, 800);
    auto *chart = find<WinrateChart>("winrateChart");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->painter().cursor, 6);
    EXPECT_EQ(chart->painter().focus, Stone::black);
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(int(chart->width() * 2.0 / 6.0), chart->height() / 2));
    EXPECT_EQ(c->reviewCursor(), 2);
    EXPECT_EQ(chart->painter().cursor, 2);
}

TEST_F(ReviewPanelTest, TheCardOfAMove)
{
    review(Stone::black);
    open();
    struct Row {
        int cursor;
        QString title;
        QString tag;
        std::optional<QString> loss;
        QString line;
    } rows[] = {
        {1, "第 1 手 · " + coord(1), "你下的", std::nullopt, "这手之后：黑棋胜率约 50%，黑棋 领先约 1.3 目"},
        {2, "第 2 手 · " + coord(2), "AI 下的", "损失 17%", "这手之后：黑棋胜率约 67%，黑棋 领先约 6.2 目"},
        {3, "第 3 手 · " + coord(3), "你下的", "损失 12%", "这手之后：黑棋胜率约 55%，白棋 领先约 3.8 目"},
        {5, "第 5 手 · 停一手", "你下的", "损失 20%", "这手之后：黑棋胜率约 35%，黑棋 领先约 0.0 目"},
    };
    for (const Row &r : rows) {
        c->reviewSeek(r.cursor);
        EXPECT_TRUE(shown("review_card")) << r.cursor;
        EXPECT_FALSE(shown("review_hint")) << r.cursor;
        EXPECT_EQ(text("review_cardTitle"), r.title);
        EXPECT_EQ(text("review_cardTag"), r.tag);
        EXPECT_EQ(shown("review_cardLoss"), r.loss.has_value()) << r.cursor;
        if (r.loss) {
            EXPECT_EQ(text("review_cardLoss"), *r.loss);
        }
        // Read as shown: the phrases' joiners and no-break spaces aside.
        EXPECT_EQ(text("review_cardLine").remove(QChar(0x2060)).replace(QChar(0x00A0), u' '), r.line);
        EXPECT_EQ(text("review_explain"), "AI 讲解这手");
    }
    // Without the coach the comment button is off and does nothing.
    EXPECT_FALSE(enabled("review_explain"));
    panel->explain();
    EXPECT_FALSE(session.explaining);
    EXPECT_TRUE(session.explanations.empty());
}

TEST_F(ReviewPanelTest, WithoutAFocusEveryMoveCountsAndNoTagShows)
{
    review(std::nullopt);
    open();
    c->reviewSeek(2);
    EXPECT_TRUE(shown("review_card"));
    EXPECT_FALSE(shown("review_cardTag"));
    EXPECT_EQ(text("review_tabMistakes"), "恶手与失误 · 3");
    EXPECT_EQ(find<WinrateChart>("winrateChart")->painter().focus, std::nullopt);
}

TEST_F(ReviewPanelTest, BadMovesTabAndTheComparisons)
{
    review(Stone::black);
    open();
    EXPECT_EQ(text("review_tabMistakes"), "恶手与失误 · 2");
    auto *tabs = find<QStackedWidget>("review_tabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 0);
    click("review_tabMistakes");
    EXPECT_EQ(session.bottomTab, ReviewSession::BottomTab::mistakes);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(shown("review_mistakesHint"));
    EXPECT_FALSE(shown("review_noMistakes"));

    // Black's mistake and blunder, in move order, with their labels; White's blunder and the
    // pass are not listed.
    ASSERT_NE(find("review_row_1"), nullptr);
    ASSERT_NE(find("review_row_3"), nullptr);
    EXPECT_EQ(find("review_row_2"), nullptr);
    EXPECT_EQ(find("review_row_5"), nullptr);
    EXPECT_LT(find("review_row_1")->y(), find("review_row_3")->y());
    EXPECT_EQ(find("review_row_1")->findChild<QLabel *>("review_rowLoss")->text(), "-5% · 亏 2.0 目");
    EXPECT_EQ(find("review_row_3")->findChild<QLabel *>("review_rowLoss")->text(), "-12% · 亏 10 目");

    // The actual continuation from move 3: the cursor goes before it, the row is selected and
    // its "实战" lit.
    click("review_actual_3");
    EXPECT_EQ(c->reviewCursor(), 2);
    EXPECT_FALSE(c->variationMoves().empty());
    EXPECT_TRUE(c->variationIsActual());
    EXPECT_TRUE(find("review_actual_3")->property("lit").toBool());
    EXPECT_FALSE(find("review_recommended_3")->property("lit").toBool());
    EXPECT_FALSE(find("review_actual_1")->property("lit").toBool());

    // The engine's recommendation in place of move 1.
    click("review_recommended_1");
    ASSERT_TRUE(waitFor([&] { return !c->reviewBusy() && !c->variationMoves().empty() && c->reviewCursor() == 0; }));
    ASSERT_TRUE(waitFor([&] {
        return find("review_recommended_1") && find("review_recommended_1")->property("lit").toBool();
    }));
    EXPECT_FALSE(c->variationIsActual());
    EXPECT_FALSE(find("review_actual_1")->property("lit").toBool());
    EXPECT_FALSE(find("review_actual_3")->property("lit").toBool());

    // Back to the first tab.
    click("review_tabComment");
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(ReviewPanelTest, BadMoveRowsFitTheirWidth)
{
    // Under the application's style sheet, as a player sees the rows.
    qApp->setStyleSheet(theme::styleSheet());
    struct Restore {
        ~Restore() { qApp->setStyleSheet({}); }
    } restore;
    // Long texts: three-digit move numbers and three-digit point losses, Black's moves 137 (67%,
    // 164 points) and 139 (100%, 125 points) of a long record.
    std::vector<Evaluation> evaluations(141, Evaluation{0.5, 0});
    evaluations[136] = {0.9, 100};
    evaluations[137] = {0.23, -64};
    evaluations[138] = {1.0, 61};
    evaluations[139] = {0.0, -64};
    evaluations[140] = {0.0, -64};
    review(Stone::black, evaluations, rowsRecord(140));
    session.mutate([&] { session.bottomTab = ReviewSession::BottomTab::mistakes; });

    // 600 leaves room for one line; 362 (the right column of a 1100x720 window) and 300 do not
    // with these texts, so the buttons go under them.
    const struct {
        int width;
        bool oneLine;
    } cases[] = {{600, true}, {362, false}, {300, false}};
    for (const auto &[width, oneLine] : cases) {
        SCOPED_TRACE(width);
        panel.reset();
        open({width, 800});
        ASSERT_TRUE(waitFor([&] { return placed(); }));
        for (int k : {137, 139}) {
            auto *row = find(QStringLiteral("review_row_%1").arg(k));
            ASSERT_NE(row, nullptr) << k;
            auto *number = row->findChild<QLabel *>("review_rowNumber");
            auto *loss = row->findChild<QLabel *>("review_rowLoss");
            auto *actual = find(QStringLiteral("review_actual_%1").arg(k));
            auto *recommended = find(QStringLiteral("review_recommended_%1").arg(k));
            // Every text whole, the number and its loss on one line, nothing past the row's edge
            // and the row inside the panel.
            for (QLabel *label : {number, loss})
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                    << label->text().toStdString();
            EXPECT_EQ(number->y(), loss->y());
            EXPECT_LT(number->geometry().right(), loss->x());
            EXPECT_LE(loss->geometry().right(), row->width() - 8);
            EXPECT_LT(actual->geometry().right(), recommended->x());
            EXPECT_LE(recommended->geometry().right(), row->width() - 8);
            EXPECT_LE(row->mapTo(panel.get(), QPoint(row->width(), 0)).x(), width - 14);
            if (oneLine)  // the buttons beside the texts, a clear gap between
                EXPECT_LE(loss->geometry().right() + 8, actual->x());
            else  // the buttons under the texts
                EXPECT_GT(actual->y(), loss->geometry().bottom());
        }
    }
}

TEST_F(ReviewPanelTest, ALowPanelCutsItsRowsOffInsteadOfSqueezingThem)
{
    // 168 px: the portrait drawer at its peek, under its handle.
    review(Stone::black);
    open({600, 168});
    ASSERT_TRUE(waitFor([&] { return placed(); }));
    const char *rows[] = {"review_moveLabel", "review_slider", "review_variation", "review_tabComment"};
    int above = 0;
    for (const char *name : rows) {
        QWidget *w = find(QString::fromLatin1(name));
        ASSERT_TRUE(w && w->isVisibleTo(panel.get())) << name;
        const QRect box(w->mapTo(panel.get(), QPoint(0, 0)), w->size());
        EXPECT_GE(box.height(), w->minimumSizeHint().height()) << name;
        EXPECT_GE(box.top(), above) << name << " overlaps the row above";
        above = box.bottom();
    }
    EXPECT_GT(above, panel->height()) << "the lowest rows run on past the panel's edge";
    // Given its height again, the panel fills it.
    panel->resize(600, 800);
    EXPECT_TRUE(waitFor([&] { return find("review_body")->height() == 800; }));
}

TEST_F(ReviewPanelTest, TrialStripAndBusyButtons)
{
    review(Stone::black);
    open();
    EXPECT_TRUE(shown("review_variation"));
    EXPECT_FALSE(shown("review_trialStrip"));
    click("review_trial");
    ASSERT_TRUE(waitFor([&] { return c->reviewTrialActive() && !c->reviewBusy(); }));
    EXPECT_TRUE(shown("review_trialStrip"));
    EXPECT_FALSE(shown("review_variation"));
    EXPECT_FALSE(shown("review_trial"));
    click("review_tabMistakes");
    EXPECT_FALSE(enabled("review_actual_1"));
    EXPECT_FALSE(enabled("review_recommended_3"));
    run(c->reviewExitTrial());
    EXPECT_TRUE(enabled("review_actual_1"));

    // While the engine's line is fetched, "看变化" is an inert busy version and "试下" is off.
    click("review_variation");
    if (c->reviewBusy()) {
        EXPECT_TRUE(shown("review_variationBusy"));
        EXPECT_FALSE(shown("review_variation"));
        EXPECT_FALSE(enabled("review_trial"));
    }
    ASSERT_TRUE(waitFor([&] { return !c->reviewBusy(); }));
    EXPECT_FALSE(c->variationMoves().empty());
    EXPECT_TRUE(enabled("review_trial"));
}

TEST_F(ReviewPanelTest, ExitLeavesReview)
{
    review(Stone::black);
    open();
    click("review_exit");
    ASSERT_TRUE(waitFor([&] { return !c->reviewing(); }));
}

TEST_F(ReviewPanelTest, NoBadMovesLine)
{
    review(Stone::black, std::vector<Evaluation>(7));  // the engine finds every position level
    open();
    EXPECT_EQ(text("review_tabMistakes"), "恶手与失误");
    click("review_tabMistakes");
    EXPECT_TRUE(shown("review_noMistakes"));
    EXPECT_FALSE(shown("review_mistakesHint"));
    EXPECT_FALSE(shown("review_mistakes"));
}

// ---- The coach's comment, against the stand-in backend ----

namespace {

const QString kStream = QStringLiteral("/api/quorvel/c/ai/chat/stream");

QJsonObject streamOf(const QStringList &pieces, int chunkDelayMs = 30)
{
    QJsonArray chunks;
    for (const QString &piece : pieces)
        chunks.append(QStringLiteral("data: {\"delta\":\"%1\"}\n\n").arg(piece));
    chunks.append(QStringLiteral("data: {\"done\":true}\n\n"));
    return {{"status", 200},
            {"chunks", chunks},
            {"chunkDelayMs", chunkDelayMs},
            {"headers", QJsonObject{{"Content-Type", "text/event-stream"}}}};
}

class ReviewCommentTest : public ReviewPanelTest {
protected:
    void SetUp() override
    {
        ReviewPanelTest::SetUp();
        backend.pointApplicationHere();
    }
    void TearDown() override
    {
        while (navigator.pop()) {}  // a login dialog asked for closes, and its wait ends
        ReviewPanelTest::TearDown();
    }
    void openWithCoach(QSize size = {380, 800})
    {
        panel = std::make_unique<ReviewPanel>(c.get(), &llm, nullptr, &session);
        panel->resize(size);
        panel->show();
    }
    QString lastPrompt() const
    {
        for (const auto &r : backend.log())
            if (r.path == kStream) {
                const QJsonArray messages = r.json().value("messages").toArray();
                return messages.last().toObject().value("content").toString();
            }
        return {};
    }

    // The hint of the login dialog the application's navigator shows, or none.
    std::optional<QString> loginHint() const
    {
        QWidget *top = navigator.topRoute();
        const auto *hint = qobject_cast<LoginDialog *>(top) ? top->findChild<QLabel *>("loginHint") : nullptr;
        return hint ? std::optional<QString>(hint->text()) : std::nullopt;
    }

    testsupport::StandinBackend backend;
    LlmService llm;
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};  // where the login dialog opens
};

}  // namespace

TEST_F(ReviewCommentTest, TheCommentStreamsUnderItsOwnPosition)
{
    review(Stone::black);
    openWithCoach();
    c->reviewSeek(3);
    backend.script("POST", kStream, streamOf({"这手", "脱先", "太早了。"}, 80));
    click("review_explain");
    EXPECT_TRUE(session.explaining);
    EXPECT_TRUE(shown("review_explaining"));
    EXPECT_FALSE(shown("review_explain"));
    // While it is worked out the position holds the placeholder, then the growing text.
    EXPECT_EQ(session.explanations.count(3), 1u);
    ASSERT_TRUE(waitFor([&] {
        return explanation(3).value_or(QString()).startsWith(QStringLiteral("这手")) && session.explaining;
    }));
    // Moving on does not move the comment; a second comment elsewhere is refused meanwhile.
    c->reviewSeek(1);
    panel->explain();
    EXPECT_EQ(session.explanations.count(1), 0u);
    ASSERT_TRUE(waitFor([&] { return !session.explaining; }));
    EXPECT_EQ(explanation(3), QStringLiteral("这手脱先太早了。"));
    EXPECT_EQ(session.explanations.size(), 1u);
    EXPECT_FALSE(shown("review_commentBox"));  // at move 1 there is none
    c->reviewSeek(3);
    EXPECT_TRUE(shown("review_commentBox"));
    EXPECT_EQ(text("review_comment"), "这手脱先太早了。");
    EXPECT_EQ(text("review_explain"), "重新讲解");

    // The prompt names the move, its coordinate and whose it was.
    const QString prompt = lastPrompt();
    EXPECT_TRUE(prompt.contains(coord(3))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("第 3 手"))) << prompt.toStdString();
}

TEST_F(ReviewCommentTest, FailuresAndTheLoginHint)
{
    review(Stone::black);
    openWithCoach();

    // A pass gets no comment.
    c->reviewSeek(5);
    panel->explain();
    EXPECT_FALSE(session.explaining);
    EXPECT_TRUE(session.explanations.empty());

    // A failing backend: the failure's text becomes the comment.
    c->reviewSeek(2);
    backend.script("POST", kStream, {{"status", 500}, {"json", QJsonObject{{"message", "服务忙"}}}});
    click("review_explain");
    ASSERT_TRUE(waitFor([&] { return !session.explaining; }));
    EXPECT_TRUE(explanation(2).value_or(QString()).startsWith(QStringLiteral("讲解失败：")))
        << explanation(2).value_or(QStringLiteral("(none)")).toStdString();
    EXPECT_EQ(text("review_explain"), "重新讲解");

    // Login required: no comment stays, the login dialog is asked for with the hint.
    c->reviewSeek(4);
    backend.script("POST", kStream, {{"status", 401}, {"json", QJsonObject{{"message", "未登录"}}}});
    click("review_explain");
    ASSERT_TRUE(waitFor([&] { return !session.explaining; }));
    EXPECT_EQ(session.explanations.count(4), 0u);
    ASSERT_TRUE(waitFor([&] { return loginHint().has_value(); }));
    EXPECT_EQ(loginHint(), QStringLiteral("登录后即可使用 AI 功能"));
    EXPECT_EQ(navigator.routeCount(), 1);
}

TEST_F(ReviewCommentTest, AReplyArrivingAfterThePanelWentIsStillStored)
{
    review(Stone::black);
    openWithCoach();
    c->reviewSeek(1);
    backend.script("POST", kStream, streamOf({"先占", "大场。"}, 150));
    click("review_explain");
    ASSERT_TRUE(waitFor([&] {
        const std::optional<QString> shown = explanation(1);
        return shown && *shown != QStringLiteral("正在推演这手棋的得失…");
    }));
    panel.reset();
    ASSERT_TRUE(waitFor([&] { return !session.explaining; }));
    EXPECT_EQ(explanation(1), QStringLiteral("先占大场。"));
}

// A comment still streaming when review ends belongs to that review: the next review's comment
// button is free, and the late reply lands nowhere, least of all on the same move of another game.
TEST_F(ReviewCommentTest, ACommentOfAnEarlierReviewNeverReachesTheNextOne)
{
    review(Stone::black);
    openWithCoach();
    c->reviewSeek(3);
    backend.script("POST", kStream, streamOf({"这手", "脱先", "太早了。"}, 150));
    click("review_explain");
    ASSERT_TRUE(waitFor([&] { return explanation(3).value_or(QString()).startsWith(QStringLiteral("这手")); }));

    // Review is left and another record reviewed; the game page begins each review afresh.
    panel.reset();
    run(c->exitReview());
    run(c->importSgf(QStringLiteral("(;SZ[19]KM[7.5];B[pd];W[dp];B[pp];W[dd])")));
    run(c->enterReview());
    ASSERT_TRUE(c->reviewing());
    session.reset();
    openWithCoach();
    c->reviewSeek(3);
    EXPECT_FALSE(session.explaining);
    EXPECT_TRUE(shown("review_explain"));
    EXPECT_FALSE(shown("review_explaining"));

    ASSERT_TRUE(testsupport::waitForDetachedWork());
    EXPECT_EQ(session.explanations.count(3), 0u);
    EXPECT_FALSE(session.explaining);
    EXPECT_FALSE(shown("review_commentBox"));
}

TEST_F(ReviewCommentTest, TheCommentsReadAloudControlsFollowTheSpeech)
{
    review(Stone::black);
    TtsService tts;
    panel = std::make_unique<ReviewPanel>(c.get(), &llm, &tts, &session);
    panel->resize(380, 800);
    panel->show();
    c->reviewSeek(2);
    EXPECT_EQ(panel->findChild<SpeakControls *>(), nullptr);
    session.mutate([&] { session.explanations[2] = QStringLiteral("白棋这手过分了。"); });
    auto controls = [&] {
        for (auto *s : panel->findChildren<SpeakControls *>())
            if (s->isVisibleTo(panel.get()))
                return s;
        return static_cast<SpeakControls *>(nullptr);
    };
    ASSERT_NE(controls(), nullptr);
    EXPECT_FALSE(controls()->speaking());
    EXPECT_TRUE(controls()->replayButton()->isEnabled());
    tts.speaking().setValue(true);
    ASSERT_NE(controls(), nullptr);
    EXPECT_TRUE(controls()->speaking());
    EXPECT_TRUE(controls()->stopButton()->isEnabled());
    tts.speaking().setValue(false);
    EXPECT_FALSE(controls()->speaking());
    panel.reset();
}

TEST_F(ReviewCommentTest, AFinishedCommentIsReadAloudOnlyWhenReadingAloudIsOnAndThePanelShown)
{
    review(Stone::black);
    testsupport::SoundHost host;
    TtsService tts;
    testsupport::runTask(tts.setSource(VoiceSource::local));
    panel = std::make_unique<ReviewPanel>(c.get(), &llm, &tts, &session);
    panel->resize(380, 800);
    panel->show();

    struct Case {
        int move;
        bool autoSpeak;
        bool hideWhileStreaming;
        QStringList pieces;
    };
    // Read aloud last, so that nothing spoken before it can hide behind it.
    const std::vector<Case> cases{
        {2, false, false, {"这手", "不读。"}},
        {3, true, true, {"面板", "已经收起。"}},
        {4, true, false, {"这手", "要读出来。"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.move);
        testsupport::runTask(tts.setAutoSpeak(k.autoSpeak));
        panel->show();
        c->reviewSeek(k.move);
        backend.script("POST", kStream, streamOf(k.pieces, 60));
        click("review_explain");
        if (k.hideWhileStreaming)
            panel->hide();
        ASSERT_TRUE(waitFor([&] { return !session.explaining; }));
        EXPECT_EQ(explanation(k.move), k.pieces.join(QString()));
    }
    ASSERT_TRUE(waitFor([&] { return !host.callsOf("sayText").empty(); }));
    const auto said = host.callsOf("sayText");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said.front().stringArg("text"), QStringLiteral("这手要读出来。"));
    panel.reset();
    // The reading waits for the host to report the speech's end: it ends here, while the host and
    // the speech service it talks to still exist.
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}
