// Pictures of the game screen as a player sees it: the application's frame in a real window
// (run under Xvfb with the xcb platform), driven through a short game with the bundled stand-in
// engine, saved at the window sizes that matter, and the keyboard's focus on the screen. Usage:
// screen_tour OUTDIR
// Runs in a scratch HOME so that nothing of the user's is read or written.

#include "support/app_tour.h"
#include "support/long_game_record.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/board/board_view.h"
#include "ui/game/game_layout_area.h"
#include "ui/game/game_page.h"
#include "ui/review/review_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;
using testsupport::pumpEvents;
using testsupport::waitFor;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: screen_tour OUTDIR\n");
        return 2;
    }
    testsupport::TempHome home;
    QApplication app(argc, argv);
    testsupport::AppTour tour(argv[1]);
    toolkit::BinaryMessenger messenger;  // nobody answers: no sounds, no file dialogs
    GamePage *page = tour.start(&messenger);
    if (!page)
        return 1;
    GameController *c = page->controller();
    auto shot = [&](const char *name) { tour.shot(name, nullptr, 400ms); };
    auto resize = [&](int w, int h) { tour.resize(w, h); };
    auto tap = [&](Point p) {
        BoardView *view = page->layoutArea()->boardView();
        const QRectF canvas = view->canvasRect();
        const auto g = BoardPainter::geometry(canvas.size(), c->size());
        const QPoint at = view->mapTo(page, view->toView(g.origin + g.at(p.x, p.y)).toPoint());
        QWidget *target = page->childAt(at);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(page, at));
    };
    auto play = [&](Point p) {
        const auto before = c->game()->moves().size();
        tap(p);
        waitFor([&] { return c->game()->moves().size() >= before + 2 && !c->aiThinking(); });
    };

    waitFor([&] { return c->engineReady() && !c->engineStartingNotice(); });
    shot("1-start-1360x820");
    // AI 支招 on the empty board: three different ideas on the board and in the panel.
    testsupport::runTask(c->requestSuggestions());
    shot("1b-suggestions-empty-1360x820");
    // 形势判断 on the empty board: the map is as symmetric as the board (run the tour with
    // QUORVEL_FAKE_KATAGO_LEAN=R17 to see it even out an engine that leans to one corner).
    testsupport::runTask(c->requestAnalysis());
    shot("1c-judgement-empty-1360x820");
    c->dismissJudge();
    for (Point p : {Point{15, 3}, Point{3, 15}, Point{16, 15}, Point{2, 3}, Point{9, 9}, Point{13, 16}})
        play(p);
    tour.shotAtSizes("2-vsai", 400ms);
    {
        // An evaluation on the status card: the lead line and the chip join it; the commands stay.
        testsupport::runTask(c->requestAnalysis());
        shot("2b-lead-line-1360x820");
        c->dismissJudge();
    }
    resize(900, 1000);
    page->layoutArea()->expandAiPanel();
    shot("5-portrait-drawer-900x1000");
    page->layoutArea()->collapseAiPanel();
    resize(1360, 820);
    page->setFocusMode(true);
    shot("6-focus-1360x820");
    page->setFocusMode(false);
    c->setConfirmMove(true);
    tap({4, 4});
    shot("7-confirm-1360x820");
    // A move on the first line's middle, where the button's own place lies: it moves above.
    tap({9, 18});
    for (const QSize size : {QSize(1920, 1080), QSize(1100, 720), QSize(900, 680), QSize(900, 1000)}) {
        resize(size.width(), size.height());
        shot(testsupport::tourName("7b-confirm-k1", size).constData());
    }
    resize(1360, 820);
    tap({4, 4});
    toolkit::startDetached(c->commitPending(), "tour");
    waitFor([&] { return !c->pendingMove() && !c->aiThinking(); });
    // On 9 lines the board is smaller than its box: the button stays on it, beside a stone on the
    // first line.
    if (auto *sizes = page->findChild<QComboBox *>("sizeSelector")) {
        const int nine = sizes->findText(QStringLiteral("9 路"));
        sizes->setCurrentIndex(nine);
        emit sizes->activated(nine);
        waitFor([&] { return c->game()->size() == 9 && c->engineReady(); }, 30s);
        pumpEvents(400ms);
        tap({4, 8});
        shot("7c-confirm-9-lines-e1-1360x820");
        toolkit::startDetached(c->commitPending(), "tour");
        waitFor([&] { return !c->pendingMove() && !c->aiThinking(); });
        // Back to 19 lines for the rest of the tour.
        const int nineteen = sizes->findText(QStringLiteral("19 路"));
        sizes->setCurrentIndex(nineteen);
        emit sizes->activated(nineteen);
        waitFor([&] { return c->game()->size() == 19 && c->engineReady(); }, 30s);
        pumpEvents(400ms);
    }
    c->setConfirmMove(false);

    // The board toolbars: trial play, a variation, set-up and its dialog, study mode, review trial.
    // A click on the button of that name that the player sees.
    auto click = [&](const char *name) {
        for (auto *button : page->findChildren<QAbstractButton *>(QString::fromLatin1(name)))
            if (button->isVisible())
                return QTest::mouseClick(button, Qt::LeftButton);
    };
    toolkit::startDetached(c->setStoneLabelMode(StoneLabelMode::coordinate), "tour");
    toolkit::startDetached(c->startTrial({10, 12}), "tour");
    waitFor([&] { return c->trialActive() && !c->aiThinking(); });
    shot("8-trial-labels-1360x820");
    toolkit::startDetached(c->exitTrial(), "tour");
    waitFor([&] { return !c->trialActive(); });
    toolkit::startDetached(c->setStoneLabelMode(StoneLabelMode::none), "tour");
    c->startVariation({{10, 12}, {11, 12}, {10, 11}, {11, 10}, {12, 11}}, c->game()->toPlay(), QStringLiteral("变化"),
                      false, 3);
    shot("9-variation-1360x820");
    page->setFocusMode(true);
    shot("10-focus-variation-1360x820");
    page->setFocusMode(false);
    c->stopVariation();
    // Set-up is reached as a player reaches it: through the study mode ("做题模式"), which opens on
    // an empty board for composing a problem; once it is composed the problem is solved.
    toolkit::startDetached(c->enterStudy(), "tour");
    waitFor([&] { return c->studyMode() && c->setupMode(); });
    for (Point p : {Point{5, 5}, Point{6, 6}})
        tap(p);
    click("study_white");
    for (Point p : {Point{6, 5}, Point{5, 6}})
        tap(p);
    tour.shotAtSizes("11-setup", 400ms);
    click("study_done");
    waitFor([&] { return toolkit::rootNavigatorKey.currentState()->topRoute() != nullptr; });
    shot("13-setup-done-dialog-1360x820");
    if (QWidget *dialog = toolkit::rootNavigatorKey.currentState()->topRoute())
        if (auto *black = dialog->findChild<QAbstractButton *>(QStringLiteral("setupDoneBlack")))
            QTest::mouseClick(black, Qt::LeftButton);
    waitFor([&] { return !c->setupMode(); });
    for (Point p : {Point{4, 5}, Point{7, 6}})
        tap(p);
    tour.shotAtSizes("14-study", 400ms);
    toolkit::startDetached(c->setMode(GameMode::freePlay), "tour");
    waitFor([&] { return !c->studyMode(); });
    for (Point p : {Point{15, 3}, Point{3, 15}, Point{16, 15}, Point{2, 3}}) {
        const auto before = c->game()->moves().size();
        tap(p);
        waitFor([&] { return c->game()->moves().size() > before; });
    }
    tour.shotAtSizes("15-freeplay", 400ms);
    toolkit::startDetached(c->enterReview(), "tour");
    waitFor([&] { return c->reviewing() && !c->analysing(); }, 60s);
    toolkit::startDetached(c->reviewStartTrial(), "tour");
    waitFor([&] { return c->reviewTrialActive() && !c->reviewBusy(); });
    tap({9, 9});
    waitFor([&] { return !c->reviewBusy() && c->reviewTrialMoves().size() == 1; });
    shot("16-review-trial-1360x820");
    resize(1100, 720);
    shot("16c-review-trial-1100x720");
    resize(900, 1000);
    shot("16d-review-trial-portrait-900x1000");
    resize(1360, 820);
    toolkit::startDetached(c->reviewExitTrial(), "tour");
    waitFor([&] { return !c->reviewTrialActive() && !c->reviewBusy(); });
    toolkit::startDetached(c->exitReview(), "tour");
    waitFor([&] { return !c->reviewing(); });

    // The review of a finished 19x19 record, the user playing Black.
    c->setConfirmMove(false);
    const QString record =
        QStringLiteral("(;GM[1]FF[4]SZ[19]KM[7.5]PB[我]PW[AI]RE[W+R]"
                       ";B[pd];W[dp];B[pp];W[dd];B[fc];W[cf];B[jd];W[qj];B[nq];W[qf];B[cn];W[fq];B[kq];W[ci];B[ec];W[de]"
                       ";B[qc];W[oc];B[pc];W[od];B[nc];W[ob];B[qb];W[rc];B[jq];W[ho];B[mp];W[on];B[lo];W[kn];B[qm];W[pm]"
                       ";B[ql];W[pl];B[rn];W[rm];B[qo];W[ro];B[mc];W[ld];B[me];W[gd];B[nf];W[hg];B[eh];W[dj];B[lj];W[jk]"
                       ";B[mh];W[ol];B[ok];W[nk];B[pk];W[nj];B[fo];W[hn];B[ck];W[bk];B[dm];W[cm])");
    toolkit::startDetached(c->importSgf(record, Stone::black), "打开棋谱");
    waitFor([&] { return c->isRecord() && c->game()->moves().size() == 60; });
    // The record's own result, not a count of its last position.
    waitFor([&] { return toolkit::rootNavigatorKey.currentState()->topRoute() != nullptr; });
    tour.shotAtSizes("16b-record-result", 400ms);
    toolkit::rootNavigatorKey.currentState()->pop();
    toolkit::startDetached(c->enterReview(), "复盘");
    waitFor([&] { return c->reviewing(); }, 180s);
    c->reviewSeek(37);
    shot("17-review-1360x820");
    // How a comment reads once the coach has answered (no backend here: the text is put in).
    page->reviewSession()->mutate([&] {
        page->reviewSession()->explanations[37] =
            QStringLiteral("这手 R5 在右下角补强，本身不坏，但此时上边黑棋还有断点没补，白棋一旦先手切断，"
                           "上边一块就要做活，损失比右下角的收益大得多。下次遇到类似局面，先看看自己哪块棋最薄。");
    });
    shot("17b-review-comment-1360x820");
    page->reviewSession()->mutate([&] { page->reviewSession()->bottomTab = ReviewSession::BottomTab::mistakes; });
    shot("18-review-mistakes-1360x820");
    resize(1100, 720);
    shot("19-review-1100x720");
    resize(900, 680);
    shot("19b-review-900x680");
    resize(900, 1000);
    // In portrait the review opens its drawer by itself; the shut drawer is the other picture.
    shot("20b-review-portrait-drawer-900x1000");
    page->layoutArea()->collapseAiPanel();
    shot("20-review-portrait-900x1000");
    resize(1360, 820);

    // A game played here and counted at its end: the result dialog with its detail and the
    // sign-in offer.
    toolkit::startDetached(c->exitReview(), "tour");
    waitFor([&] { return !c->reviewing(); });
    toolkit::startDetached(c->newGame(), "tour");
    waitFor([&] { return c->game()->moves().empty() && !c->isRecord(); });
    tap({3, 3});
    waitFor([&] { return c->game()->moves().size() == 1; });
    toolkit::startDetached(c->pass(), "tour");
    waitFor([&] { return c->game()->moves().size() == 2; });
    toolkit::startDetached(c->pass(), "tour");
    waitFor([&] { return toolkit::rootNavigatorKey.currentState()->topRoute() != nullptr; }, 60s);
    tour.shotAtSizes("21-result", 400ms);
    // Closed, the result opens again from the status card, the rail or the portrait status bar.
    toolkit::rootNavigatorKey.currentState()->pop();
    for (const QSize size : {QSize(1920, 1080), QSize(1100, 720), QSize(900, 680), QSize(900, 1000)}) {
        resize(size.width(), size.height());
        shot(testsupport::tourName("21b-result-closed", size).constData());
    }
    resize(1360, 820);

    // A 9-line board, smaller than its box: the shadow under it. Stones on the first lines sit
    // beside the coordinates, on 9 and on 13 lines.
    toolkit::startDetached(c->importSgf(QStringLiteral("(;GM[1]FF[4]SZ[9]KM[7.5];B[aa];W[da];B[ad];W[ia];B[ai];W[ca])"),
                                        Stone::black),
                           "tour");
    waitFor([&] { return c->size() == 9 && c->game()->moves().size() == 6; });
    shot("22-nine-lines-1360x820");
    toolkit::startDetached(c->importSgf(QStringLiteral("(;GM[1]FF[4]SZ[13]KM[7.5];B[aa];W[ga];B[ag];W[ma];B[am];W[ba])"),
                                        Stone::black),
                           "tour");
    waitFor([&] { return c->size() == 13 && c->game()->moves().size() == 6; });
    shot("23-thirteen-lines-1360x820");

    // Past move 99 on 19 lines: the status card's title at every landscape width, the rail's turn
    // marker and the portrait status bar.
    toolkit::startDetached(c->importSgf(testsupport::longGameRecord(120), Stone::black), "tour");
    waitFor([&] { return c->size() == 19 && c->game()->moves().size() == 120; });
    for (const QSize size :
         {QSize(1448, 940), QSize(1360, 820), QSize(1920, 1080), QSize(1100, 720), QSize(900, 680), QSize(900, 1000)}) {
        resize(size.width(), size.height());
        shot(testsupport::tourName("24-move-121", size).constData());
    }

    // The keyboard: Tab to "收起操作栏" shows its focus ring; Space folds the column and the ring
    // moves to the button that unfolds it.
    resize(1360, 820);
    QWidget *fold = page->findChild<QWidget *>(QStringLiteral("railToggle"));
    page->layoutArea()->setFocus();
    for (int i = 0; i < 60 && QApplication::focusWidget() != fold; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    shot("25-keyboard-focus-1360x820");
    QTest::keyClick(fold, Qt::Key_Space);
    shot("25b-keyboard-focus-folded-1360x820");
    return 0;
}
