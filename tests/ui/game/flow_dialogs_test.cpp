// The game-flow dialogs and SGF files driven through the root navigator, offscreen, with the real
// page and controller over the in-process test engine: resign -> confirm -> result, the AI
// judgement's two dialogs, the result after two passes and the game's cloud record, opening and
// saving files through a fake file channel, leaving a game while its upload is under way.

#include "support/queued_work.h"
#include "ui/game/page_fixture.h"
#include "ui/kit/row_list_view.h"

using namespace pagetest;

namespace {

class GameFlowTest : public PageFixture {};

}  // namespace

TEST_F(GameFlowTest, ResignAfterConfirmationThenTheResultAndANewGame)
{
    play({3, 3});
    page->confirmResign();
    ASSERT_TRUE(dialogShown("resignDialog"));
    press("resignCancel");
    testsupport::drainQueuedWork();
    EXPECT_FALSE(c()->resignedColor());
    EXPECT_EQ(navigator.routeCount(), 0);

    page->confirmResign();
    ASSERT_TRUE(dialogShown("resignDialog"));
    press("resignConfirm");
    EXPECT_EQ(c()->resignedColor(), Stone::black);
    // The result opens after the frame, once, without counting.
    ASSERT_TRUE(dialogShown("resultDialog"));
    EXPECT_EQ(label("resultText"), c()->resultText());
    EXPECT_EQ(label("resultDetail"), "认输结束");
    // Nobody is signed in: the invitation shows; its button opens the sign-in in place of the result.
    ASSERT_NE(inTop("resultSignInBox"), nullptr);
    EXPECT_EQ(navigator.routeCount(), 1);
    press("resultSignIn");
    ASSERT_TRUE(dialogShown("loginDialog"));
    EXPECT_EQ(navigator.routeCount(), 1);
    navigator.popRoute(navigator.topRoute(), false);
    page->showResult();
    ASSERT_TRUE(dialogShown("resultDialog"));
    press("resultAgain");
    ASSERT_TRUE(waitFor([&] { return !c()->isOver() && c()->game()->moves().empty(); }));
    testsupport::drainQueuedWork();  // a result reopened would be queued by now
    EXPECT_EQ(navigator.routeCount(), 0);
}

TEST_F(GameFlowTest, JudgementDialogsFollowTheWinRate)
{
    play({3, 3});
    struct Row {
        const char *name;
        double winrate, lead;
        const char *dialog;
        const char *headline;
        const char *button;  // null: dismissed by a tap beside it
        bool over;
    };
    const Row rows[] = {
        {"undecided, white leads", 0.30, -2.5, "undecidedDialog", "", "undecidedOk", false},
        {"decisive at 0.85, continue", 0.85, 6.25, "judgeDialog", "黑棋 领先约 6.3 目", "judgeContinue", false},
        {"decisive, dismissed", 0.10, -9, "judgeDialog", "白棋 领先约 9.0 目", nullptr, false},
        {"decisive at 0.15, accepted", 0.15, -7, "judgeDialog", "白棋 领先约 7.0 目", "judgeAccept", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        scriptEval(r.winrate, r.lead);
        page->runJudge();
        ASSERT_TRUE(dialogShown(r.dialog));
        if (std::string(r.dialog) == "undecidedDialog") {
            EXPECT_FALSE(c()->judgeResult());  // dropped at once
            EXPECT_TRUE(label("undecidedText").contains("目前 白棋 略优（领先约 2.5 目、胜率 70%）"));
        } else {
            EXPECT_EQ(label("judgeHeadline"), r.headline);
        }
        if (r.button)
            press(r.button);
        else
            navigator.pop();
        ASSERT_TRUE(waitFor([&] {
            return navigator.topRoute() == nullptr || navigator.topRoute()->objectName() == "resultDialog";
        }));
        EXPECT_EQ(c()->isOver(), r.over);
        if (!r.over) {
            EXPECT_FALSE(c()->judgeResult());
        }
    }
    // The accepted judgement ends the game; the result shows the AI's count.
    ASSERT_TRUE(dialogShown("resultDialog"));
    EXPECT_EQ(label("resultDetail"), "AI 数子 · 黑棋胜率 15%");
}

TEST_F(GameFlowTest, TwoPassesCountFirstThenTheResultAgainOnRequestAndReview)
{
    runTask(c()->setMode(GameMode::freePlay));
    play({3, 3});
    runTask(c()->pass());
    runTask(c()->pass());
    ASSERT_TRUE(c()->isOver());
    EXPECT_EQ(toastText(), "正在用 AI 数子…");
    ASSERT_TRUE(dialogShown("resultDialog"));
    EXPECT_TRUE(label("resultDetail").startsWith("AI 数子 · 黑棋胜率 ")) << label("resultDetail").toStdString();
    press("resultClose");
    testsupport::drainQueuedWork();
    EXPECT_EQ(navigator.routeCount(), 0);
    // "查看结果" opens it again; "复盘讲解" enters review.
    page->showResult();
    ASSERT_TRUE(dialogShown("resultDialog"));
    press("resultReview");
    EXPECT_TRUE(waitFor([&] { return c()->reviewing(); }));
}

// Closed, the result opens again from every layout: the status card's "查看结果" in the wide
// window, the rail's "结果" in the narrow landscape one, the status bar's "查看结果" in portrait.
TEST_F(GameFlowTest, TheResultOpensAgainInEveryLayout)
{
    play({3, 3});
    page->confirmResign();
    ASSERT_TRUE(dialogShown("resignDialog"));
    press("resignConfirm");
    ASSERT_TRUE(dialogShown("resultDialog"));
    press("resultClose");
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));
    struct Case {
        QSize window;
        const char *button;
        const char *holder;
    };
    const Case cases[] = {
        {{1360, 820}, "showResultButton", "statusCard"},
        {{1100, 720}, "leftRail_showResult", "leftRail"},
        {{900, 680}, "leftRail_showResult", "leftRail"},
        {{900, 1200}, "showResultButton", "portraitStatusBar"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.window.width() * 10000 + k.window.height());
        navigator.resize(k.window);
        QAbstractButton *shown = nullptr;
        ASSERT_TRUE(waitFor([&] {
            shown = nullptr;
            for (auto *b : page->findChildren<QAbstractButton *>(QString::fromLatin1(k.button)))
                if (b->isVisibleTo(page) && b->parentWidget()->objectName() == k.holder)
                    shown = b;
            return shown != nullptr;
        }));
        ASSERT_TRUE(shown->isEnabled());
        QTest::mouseClick(shown, Qt::LeftButton);
        ASSERT_TRUE(dialogShown("resultDialog"));
        EXPECT_EQ(label("resultDetail"), "认输结束");
        press("resultClose");
        ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));
    }
}

TEST_F(GameFlowTest, OneResultDialogPerEndedGameWhateverTheModeSwitches)
{
    play({3, 3});
    c()->resign();
    closeResult();
    ASSERT_EQ(queuedGames(), 1);  // signed out: the finished game waits in the queue

    // To free play and back: the finished game returns, its result does not open again.
    runTask(c()->setMode(GameMode::freePlay));
    runTask(c()->setMode(GameMode::vsAI));
    ASSERT_TRUE(c()->isOver());
    testsupport::drainQueuedWork();  // the result opens through a queued call, when it opens
    EXPECT_EQ(navigator.routeCount(), 0);
    ASSERT_TRUE(testsupport::waitForDetachedWork());
    EXPECT_EQ(queuedGames(), 1);

    // A record opened right after it is another game: its own result shows.
    runTask(c()->importSgf(QStringLiteral("(;SZ[9]RE[B+R];B[cc];W[gg])")));
    ASSERT_TRUE(dialogShown("resultDialog"));
    EXPECT_EQ(label("resultText"), "黑棋中盘胜");
}

// A finished game's cloud record is its own: the other mode's game never goes up over it, and
// "查看结果" after switching back updates it instead of adding a second record.
TEST_F(GameFlowTest, EachGameKeepsItsCloudRecordAcrossModeSwitches)
{
    const SignedInBackend signedIn;

    play({3, 3});
    c()->resign();
    closeResult();
    ASSERT_TRUE(c()->cloudGameId().has_value());
    const qint64 first = *c()->cloudGameId();

    runTask(c()->setMode(GameMode::freePlay));
    play({4, 4});
    runTask(c()->pass());
    runTask(c()->pass());
    closeResult();
    ASSERT_TRUE(c()->cloudGameId().has_value());
    EXPECT_NE(*c()->cloudGameId(), first);
    runTask(c()->newGame());

    runTask(c()->setMode(GameMode::vsAI));
    EXPECT_EQ(c()->cloudGameId(), first);
    page->showResult();  // "查看结果"
    closeResult();
    EXPECT_EQ(uploadIds(signedIn.backend), (QList<qint64>{0, 0, first}));
}

// Signed out, each showing of the result queues the game: the game's key keeps one line for it,
// which goes up once after the sign-in; a showing after that updates the same record.
TEST_F(GameFlowTest, AGameShownAgainWhileSignedOutIsQueuedOnceAndGoesUpOnce)
{
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    backend.addAccount("13800000000", "secret");

    play({3, 3});
    c()->resign();
    closeResult();
    for (int again = 0; again < 2; ++again) {
        page->showResult();  // "查看结果"
        closeResult();
    }
    EXPECT_EQ(queuedGames(), 1);

    runTask(AuthService::instance().login("13800000000", "secret"));
    ASSERT_TRUE(waitFor([&] { return queuedGames() == 0; }));
    ASSERT_EQ(uploadIds(backend), QList<qint64>{0});
    page->showResult();
    closeResult();
    const QList<qint64> ids = uploadIds(backend);
    ASSERT_EQ(ids.size(), 2);
    EXPECT_NE(ids[1], 0);  // the record the queue's upload made, not a second one
    EXPECT_EQ(runTask(GameRecordService::instance().list(0)).items.size(), 1);
    runTask(AuthService::instance().logout());
}

// A finished game that cannot be queued (a full disk) is not promised to the cloud.
TEST_F(GameFlowTest, AGameTheQueueCannotKeepIsNotPromised)
{
    const QString promise = "登录后这盘棋会自动存入云端对局历史";
    play({3, 3});
    {
        const testsupport::FileSizeLimit full(64);
        c()->resign();
        ASSERT_TRUE(dialogShown("resultDialog"));
        EXPECT_TRUE(waitFor([&] { return label("resultSignInText") != promise; }));
        EXPECT_EQ(label("resultSignInText"), "磁盘写入失败：这盘棋没能暂存，登录后不会自动存入云端");
    }
    press("resultClose");
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));
    ASSERT_TRUE(testsupport::waitForDetachedWork());
    EXPECT_FALSE(QFile::exists(runTask(AppPaths::file("pending_games.jsonl"))));
    // With room again, the next showing keeps the game and promises it.
    page->showResult();
    ASSERT_TRUE(dialogShown("resultDialog"));
    EXPECT_TRUE(waitFor([&] { return QFile::exists(runTask(AppPaths::file("pending_games.jsonl"))); }));
    EXPECT_EQ(label("resultSignInText"), promise);
}

TEST_F(GameFlowTest, ALoadedRecordShowsItsOwnResultWithoutCountingOrUploading)
{
    clearToasts();
    // The last position of a resigned game would count as a win for White.
    runTask(c()->importSgf(QStringLiteral("(;SZ[9]KM[7.5]RE[B+Resign];B[ee];W[cc];B[gg];W[cg])")));
    ASSERT_TRUE(dialogShown("resultDialog"));
    EXPECT_EQ(label("resultText"), "黑棋中盘胜");
    EXPECT_EQ(inTop("resultDetail"), nullptr);  // no count of the last position
    EXPECT_EQ(c()->resultText(), "黑棋中盘胜");
    press("resultClose");
    ASSERT_TRUE(testsupport::waitForDetachedWork());
    for (QWidget *entry : navigator.overlay()->entries())
        EXPECT_NE(entry->property("message").toString(), "正在用 AI 数子…");
    EXPECT_FALSE(QFile::exists(runTask(AppPaths::file("pending_games.jsonl"))));
    // The saved file keeps the record's own result.
    EXPECT_EQ(parseSgf(c()->exportSgf().toStdString()).result, std::optional<std::string>("B+Resign"));
}

TEST_F(GameFlowTest, OpenReadsOtherProgramsFilesAndRefusesWhatIsNoGame)
{
    QTemporaryDir dir;
    const QString other = dir.filePath("other.sgf");
    {
        // Another program's file: a byte-order mark, comments, a variation, unknown properties.
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF(;GM[1]FF[3]CA[UTF-8]AP[Other:2.0]SZ[9]KM[6.5]PB[\xE7\x94\xB2]C[hello]"
                "\n;B[cc]C[first];W[gg](;B[cg];W[gc])(;B[ee]))");
    }
    const QString garbage = dir.filePath("notes.sgf");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some notes, no game here");
    }
    const QString huge = dir.filePath("huge.sgf");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(sgf_files::kMaxGameFileBytes + 1));
    }
    // A FIFO would keep an ordinary open waiting for a writer for ever.
    const QString fifo = dir.filePath("pipe.sgf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString answer;
    fileHost.setMethodCallHandler([&](const toolkit::MethodCall &call, const toolkit::MethodResult &result) {
        EXPECT_EQ(call.method, toolkit::file_channel::kOpenDialog);
        result.success(answer.isEmpty() ? QCborValue(nullptr) : QCborValue(answer));
    });

    play({4, 4});
    const auto before = c()->game()->moves();
    for (const QString &bad : {garbage, huge, fifo, dir.filePath("missing.sgf")}) {
        SCOPED_TRACE(bad.toStdString());
        answer = bad;
        clearToasts();
        page->openGame();
        EXPECT_TRUE(toastText().startsWith("打开失败：")) << toastText().toStdString();
        EXPECT_EQ(c()->game()->moves(), before);
        EXPECT_FALSE(c()->isRecord());
    }
    answer.clear();  // a cancelled chooser does nothing
    page->openGame();
    ASSERT_TRUE(testsupport::waitForDetachedWork());  // the open has ended
    EXPECT_EQ(c()->game()->moves(), before);

    answer = other;
    clearToasts();
    page->openGame();
    ASSERT_TRUE(waitFor([&] { return c()->isRecord(); }));
    EXPECT_EQ(c()->size(), 9);
    EXPECT_EQ(c()->komi(), 6.5);
    ASSERT_EQ(c()->game()->moves().size(), 4u);  // the main line only: the first variation
    EXPECT_EQ(c()->game()->moves()[2].point, (Point{2, 6}));
    EXPECT_EQ(c()->game()->moves()[3].point, (Point{6, 2}));
    EXPECT_EQ(toastText(), "已载入棋谱");

    // A long record whose moves turn illegal (onto stones already there) loads what the board
    // takes, and the player hears of the rest.
    const QString broken = dir.filePath("broken.sgf");
    {
        QByteArray text = "(;SZ[19];B[aa];W[bb]";
        for (int i = 0; i < 1499; ++i)
            text += ";B[aa];W[bb]";
        text += ")";
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    answer = broken;
    clearToasts();
    page->openGame();
    EXPECT_EQ(toastText(), "已载入棋谱，其中 2998 手不合规则，没有载入（从第 3 手起）");
    EXPECT_EQ(c()->game()->moves().size(), 2u);
}

TEST_F(GameFlowTest, ALargeRecordIsReadWhileTheEventLoopRunsAndRefusedPastTheMoveLimit)
{
    // Near the size limit: 600,000 moves, far past what a game holds.
    QTemporaryDir dir;
    const QString big = dir.filePath("big.sgf");
    {
        QByteArray text = "(;SZ[19]";
        for (int i = 0; i < 300000; ++i)
            text += ";B[aa];W[bb]";
        text += ")";
        ASSERT_LT(text.size(), sgf_files::kMaxGameFileBytes);
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    }
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    auto reading = sgf_files::readGameRecord(big);
    EXPECT_FALSE(reading.isReady());  // handed to a worker, not read on this thread
    const int ticksAtStart = ticks;
    const SgfGame record = runTask(std::move(reading)).record;
    EXPECT_GT(ticks, ticksAtStart);  // the event loop ran while the file was read
    EXPECT_EQ(record.moves.size(), 600000u);
    ticker.stop();

    // Opened by the player: refused with its reason, the game left as it was.
    fileHost.setMethodCallHandler([&](const toolkit::MethodCall &, const toolkit::MethodResult &result) {
        result.success(QCborValue(big));
    });
    play({4, 4});
    const auto before = c()->game()->moves();
    clearToasts();
    page->openGame();
    EXPECT_TRUE(toastText().startsWith("打开失败：棋谱太长")) << toastText().toStdString();
    EXPECT_EQ(c()->game()->moves(), before);
    EXPECT_FALSE(c()->isRecord());
}

TEST_F(GameFlowTest, ALargeCloudRecordIsParsedWhileTheEventLoopRunsAndRefusedPastTheMoveLimit)
{
    // 150,000 moves: within what a record answer may hold, far past what a game holds.
    QString big = QStringLiteral("(;GM[1]SZ[19]");
    for (int i = 0; i < 75000; ++i)
        big += QStringLiteral(";B[aa];W[bb]");
    big += QLatin1Char(')');

    play({4, 4});
    const auto before = c()->game()->moves();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    auto importing = c()->importSgf(big, Stone::black, true);
    EXPECT_FALSE(importing.isReady());  // handed to a worker, not parsed on this thread
    const int ticksAtStart = ticks;
    try {
        runTask(std::move(importing));
        ADD_FAILURE() << "a record past the move limit was opened";
    } catch (const SgfImportError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("棋谱太长")) << error.what();
    }
    EXPECT_GT(ticks, ticksAtStart);  // the event loop ran while the text was parsed
    ticker.stop();
    EXPECT_EQ(c()->game()->moves(), before);
    EXPECT_FALSE(c()->isRecord());

    // Picked from the cloud history: the same toast as for a file, the game left as it was.
    const SignedInBackend signedIn;
    GameRecordUpload record;
    record.boardSize = 19;
    record.moveCount = 150000;
    record.humanColor = QStringLiteral("black");
    record.aiRankLabel = QStringLiteral("业余3段");
    record.sgf = big;
    ASSERT_TRUE(runTask(GameRecordService::instance().upload(record)).has_value());
    page->openHistory();
    GameHistoryDialog *history = nullptr;
    ASSERT_TRUE(waitFor([&] {
        history = qobject_cast<GameHistoryDialog *>(navigator.topRoute());
        return history && history->list()->isVisible();
    }));
    clearToasts();
    RowListView *rows = history->list();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->visualRect(rows->model()->index(0, 0)).topLeft() + QPoint(120, 10));
    EXPECT_TRUE(toastText().startsWith("打开失败：棋谱太长")) << toastText().toStdString();
    EXPECT_EQ(c()->game()->moves(), before);
    EXPECT_FALSE(c()->isRecord());
}

TEST_F(GameFlowTest, SaveWritesTheWholeFileOrNothing)
{
    page->saveGame();
    EXPECT_EQ(toastText(), "还没有落子，无需保存");

    QTemporaryDir dir;
    QString chosen;
    QString suggested;
    fileHost.setMethodCallHandler([&](const toolkit::MethodCall &call, const toolkit::MethodResult &result) {
        suggested = call.stringArg("name").value_or(QString());
        result.success(QCborValue(chosen));
    });
    play({2, 2});
    chosen = dir.filePath("mine.sgf");
    page->saveGame();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(chosen); }));
    EXPECT_TRUE(suggested.startsWith("对局_") && suggested.endsWith(".sgf"));
    EXPECT_FALSE(suggested.contains(':') || suggested.contains(' '));
    QFile saved(chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), c()->exportSgf());

    // A folder that does not exist: an error, and no file is left behind.
    chosen = dir.filePath("gone/mine.sgf");
    clearToasts();
    page->saveGame();
    EXPECT_TRUE(toastText().startsWith("保存失败："));
    EXPECT_FALSE(QFile::exists(chosen));

    // Saved again over the first file on a full disk: the player hears it failed, and the file
    // saved before is still there whole.
    chosen = dir.filePath("mine.sgf");
    const QByteArray before = [&] {
        QFile f(chosen);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    play({10, 10});
    clearToasts();
    QString said;
    {
        const testsupport::FileSizeLimit full(before.size());
        page->saveGame();
        said = toastText();
    }
    EXPECT_TRUE(said.startsWith("保存失败：")) << said.toStdString();
    QFile kept(chosen);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"mine.sgf"});
}

TEST_F(GameFlowTest, LeavingAGameNeverWaitsForItsUpload)
{
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    backend.addAccount("13800000000", "secret");
    runTask(AuthService::instance().login("13800000000", "secret"));
    // The server takes the upload of the game being left and never answers.
    backend.script("POST", "/api/quorvel/c/games", QJsonObject{{"silent", true}}, -1);
    const auto uploads = [&] {
        int n = 0;
        for (const testsupport::LoggedRequest &r : backend.log())
            n += r.method == "POST" && r.path == "/api/quorvel/c/games";
        return n;
    };
    const auto untilDone = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
    const struct {
        const char *what;
        std::function<QCoro::Task<>()> leave;
    } ways[] = {
        {"重新开始", [&] { return c()->newGame(); }},
        {"opening a record", [&] { return c()->importSgf(QStringLiteral("(;SZ[9];B[cc];W[gg])")); }},
        {"摆好了",
         [&] {
             c()->enterSetup();
             c()->setupStoneAt(9, 9);
             return untilDone(c()->commitSetup(Stone::white));
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        runTask(c()->newGame(19));
        runTask(c()->setMode(GameMode::freePlay));
        for (int i = 0; i < 12; ++i)
            play({i, i % 2 ? 15 : 3});
        const int before = uploads();
        QCoro::Task<> leaving = way.leave();
        // The next game is there while the upload of the one left is still unanswered.
        EXPECT_TRUE(waitFor([&] { return uploads() == before + 1 && leaving.isReady(); }, std::chrono::seconds(10)));
        EXPECT_TRUE(c()->game()->moves().size() < 12u || c()->isRecord());
        runTask(std::move(leaving));
    }
}

TEST_F(GameFlowTest, OutsideTextsShowAsTheWordsTheyAre)
{
    // Markup that would load a device file if it were rendered, from the backend (a nickname),
    // from a record file (its result) and as an error message.
    const QString markup = QStringLiteral("<img src=\"/dev/zero\"><b>bold</b>");
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    backend.addAccount("13800000000", "secret", QJsonObject{{"nickname", markup}});
    runTask(AuthService::instance().login("13800000000", "secret"));
    runTask(c()->importSgf("(;SZ[9]RE[" + markup + "];B[cc];W[gg])"));
    ASSERT_TRUE(dialogShown("resultDialog"));
    navigator.popRoute(navigator.topRoute(), false);
    runTask(c()->enterReview());
    ASSERT_TRUE(c()->reviewing());
    // The engine goes and cannot be started again: its failure is the error shown.
    hub.startFailure = EngineFailure::message(markup);
    hub.failStarts = 100;
    hub.current()->die();
    runTask(c()->requestAnalysis());
    ASSERT_TRUE(c()->errorMessage() && c()->errorMessage()->contains(markup));
    testsupport::drainQueuedWork();  // the views show the error

    QStringList rendered;
    int shown = 0;
    for (QWidget *w : navigator.findChildren<QWidget *>()) {
        if (auto *l = qobject_cast<QLabel *>(w); l && l->text().contains("<img")) {
            ++shown;
            if (l->textFormat() != Qt::PlainText)
                rendered << l->objectName();
        }
        if (w->toolTip().contains("<img"))
            rendered << w->objectName() + " (tooltip)";
        if (w->toolTip().contains("&lt;img"))
            ++shown;
    }
    EXPECT_EQ(rendered, QStringList{});
    EXPECT_GE(shown, 3);  // the record's result, the error, the account's tooltip at least
    auto *review = navigator.findChild<QLabel *>("review_result");
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->text(), markup);
}

// A real engine's first start can take minutes: the picker stays open while its notice shows (free
// play and study need no engine), and a switch to AI play still waiting for its engine gives way
// to the choice made meanwhile.
TEST_F(GameFlowTest, TheModePickerStaysOpenWhileTheEngineStarts)
{
    GameControllerTestSeam::setStartNoticeDelays(*c(), std::chrono::milliseconds(10), std::chrono::seconds(60));
    chooseMode("自由模式");
    ASSERT_TRUE(waitFor([&] { return c()->mode() == GameMode::freePlay; }));
    hub.current()->die();
    // What was still running on the engine (the free play's background work) has met its end.
    ASSERT_TRUE(testsupport::waitForDetachedWork());
    hub.holdStart = true;
    chooseMode("AI 对弈");
    ASSERT_TRUE(waitFor([&] { return c()->engineStartingNotice(); })) << hub.log.join(", ").toStdString();
    EXPECT_TRUE(modePicker()->isEnabled());
    EXPECT_EQ(c()->mode(), GameMode::freePlay);
    chooseMode("做题模式");
    ASSERT_TRUE(waitFor([&] { return c()->studyMode(); }));
    hub.holdStart = false;
    hub.releaseStart();
    ASSERT_TRUE(waitFor([&] { return c()->engineReady(); }));
    ASSERT_TRUE(testsupport::waitForDetachedWork());
    EXPECT_TRUE(c()->studyMode());
    EXPECT_EQ(c()->mode(), GameMode::freePlay);
    EXPECT_EQ(modePicker()->text(), "做题模式");
}

// Without an engine AI play cannot be chosen: the picker stays, and a toast says why. Free play
// does not keep the error of the mode it left, and once the engine is there the choice works.
TEST_F(GameFlowTest, AiPlayWithoutAnEngineSaysWhyAndFreePlayKeepsNoStaleError)
{
    QWidget *cardError = page->findChild<QWidget *>("opponentError");
    ASSERT_NE(cardError, nullptr);
    hub.failStarts = 1000;
    hub.startFailure = EngineFailure::message("未找到 AI 引擎程序");
    hub.current()->die();
    play(Point{3, 3});
    ASSERT_TRUE(c()->errorMessage());
    EXPECT_TRUE(cardError->isVisibleTo(page));

    chooseMode("自由模式");
    ASSERT_TRUE(waitFor([&] { return c()->mode() == GameMode::freePlay; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(c()->errorMessage());
    EXPECT_FALSE(cardError->isVisibleTo(page));

    clearToasts();
    const int starts = int(hub.log.count("start"));
    chooseMode("AI 对弈");
    EXPECT_EQ(toastText(), "无法切换到 AI 对弈：未找到 AI 引擎程序");
    EXPECT_GT(int(hub.log.count("start")), starts);  // it did try
    EXPECT_EQ(c()->mode(), GameMode::freePlay);
    EXPECT_EQ(modePicker()->text(), "自由模式");
    ASSERT_TRUE(c()->errorMessage());

    // The engine is copied in: the same choice switches.
    hub.failStarts = 0;
    chooseMode("AI 对弈");
    ASSERT_TRUE(waitFor([&] { return c()->mode() == GameMode::vsAI && c()->engineReady(); }));
    EXPECT_FALSE(c()->errorMessage());
    EXPECT_EQ(modePicker()->text(), "AI 对弈");
    // The game left behind comes back, and the AI gives the answer it owed.
    ASSERT_TRUE(waitFor([&] { return c()->game()->moves().size() == 2 && !c()->aiThinking(); }));
    EXPECT_EQ(c()->game()->moves()[0].point, (Point{3, 3}));
}
