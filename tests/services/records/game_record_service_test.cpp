// The cloud record service against the stand-in backend: the offline queue across sign-in and
// sign-out, and each request's path and answer.
#include "services/account/auth_service.h"
#include "services/backend/backend_request.h"
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/config/private_file.h"
#include "services/records/game_record_service.h"
#include "services/records/pending_games.h"
#include "support/file_size_limit.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

using testsupport::runTask;
using namespace std::chrono_literals;

namespace {

const QString kGames = "/api/quorvel/c/games";

GameRecordUpload game(int moves)
{
    GameRecordUpload record;
    record.boardSize = 9;
    record.komi = 7.5;
    record.moveCount = moves;
    record.humanColor = "black";
    record.sgf = QString("(;GM[1]SZ[9]C[%1])").arg(moves);
    return record;
}

class GameRecordServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend.pointApplicationHere();
        runTask(AuthService::instance().logout());
        userId = backend.addAccount("player@example.com", "secret1");
    }
    void TearDown() override { runTask(AuthService::instance().logout()); }

    QStringList queued() const
    {
        QFile file(runTask(AppPaths::file("pending_games.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    int uploads() const
    {
        int count = 0;
        for (const auto &request : backend.log())
            count += request.method == "POST" && request.path == kGames;
        return count;
    }
    void waitForQueue(int lines)
    {
        for (int i = 0; i < 500 && queued().size() != lines; ++i)
            testsupport::pumpEvents(10ms);
    }
    void signIn() { runTask(AuthService::instance().login("player@example.com", "secret1")); }

    testsupport::TempHome home;
    testsupport::StandinBackend backend;
    GameRecordService &records = GameRecordService::instance();
    qint64 userId = 0;
};

}  // namespace

TEST_F(GameRecordServiceTest, RecordsPlayedSignedOutAreSentAfterSignIn)
{
    EXPECT_EQ(runTask(records.upload(game(30))), std::nullopt);
    EXPECT_EQ(runTask(records.upload(game(40))), std::nullopt);
    GameRecordUpload known = game(50);
    known.id = 99;  // already in the cloud: nothing is queued
    EXPECT_EQ(runTask(records.upload(known)), std::nullopt);
    ASSERT_EQ(queued().size(), 2);
    EXPECT_TRUE(QJsonDocument::fromJson(queued()[0].toUtf8()).object().value("_ownerId").isNull());
    EXPECT_EQ(uploads(), 0);

    signIn();  // the account service's notification starts the flush
    waitForQueue(0);
    EXPECT_FALSE(QFile::exists(runTask(AppPaths::file("pending_games.jsonl"))));
    const GameRecordPage page = runTask(records.list(0));
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[0].moveCount, 40);  // newest first
    for (const auto &request : backend.log()) {
        if (request.method == "POST" && request.path == kGames) {
            EXPECT_FALSE(request.json().contains("_ownerId"));
        }
    }
}

TEST_F(GameRecordServiceTest, ASignOutAnswerMidFlushKeepsTheRestAndARecordQueuedMeanwhileSurvives)
{
    for (int moves : {10, 20, 30})
        runTask(records.upload(game(moves)));
    // The first upload is slow, the second signs the user out.
    backend.script("POST", kGames,
                   QJsonObject{{"status", 200},
                               {"delayMs", 400},
                               {"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"id", 1}}}}}});
    backend.script("POST", kGames, QJsonObject{{"status", 401}, {"json", QJsonObject{{"message", "登录已过期"}}}});
    signIn();
    testsupport::pumpEvents(100ms);
    runTask(records.upload(game(99)));  // still signed in: sent directly (answered by the 401)
    EXPECT_FALSE(AuthService::instance().isLoggedIn());
    runTask(records.upload(game(77)));  // signed out now: queued while the flush still runs
    waitForQueue(3);
    const QStringList left = queued();
    ASSERT_EQ(left.size(), 3);
    EXPECT_TRUE(left[0].contains("C[20]"));
    EXPECT_TRUE(left[1].contains("C[30]"));
    EXPECT_TRUE(left[2].contains("C[77]"));
}

TEST_F(GameRecordServiceTest, EachAcceptedRecordLeavesTheQueueBeforeTheNextUpload)
{
    for (int moves : {10, 20, 30})
        runTask(records.upload(game(moves)));
    // The second upload is slow: a kill while it runs must find the first one gone from the file.
    backend.script("POST", kGames,
                   QJsonObject{{"status", 200},
                               {"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"id", 1}}}}}});
    backend.script("POST", kGames,
                   QJsonObject{{"status", 200},
                               {"delayMs", 1500},
                               {"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"id", 2}}}}}});
    signIn();
    ASSERT_TRUE(testsupport::waitFor([&] { return uploads() == 2; }));
    const QStringList during = queued();
    ASSERT_EQ(during.size(), 2);
    EXPECT_TRUE(during[0].contains("C[20]"));
    EXPECT_TRUE(during[1].contains("C[30]"));
    waitForQueue(0);
    EXPECT_EQ(uploads(), 3);
}

// A queue that cannot be rewritten (a full disk, a read-only folder) could not lose a record sent
// from it: each flush of each start would send it again. Nothing goes up then, the player is
// told, and with room again every game goes up once.
TEST_F(GameRecordServiceTest, QueuedGamesWaitWhileTheQueueCannotBeRewrittenAndThenGoUpOnce)
{
    const QString file = runTask(AppPaths::file("pending_games.jsonl"));
    // Games queued signed out, found by a signed-in start: the queue is put back after the sign-in
    // (whose own flush would send it) and the flushes of three starts follow.
    const auto signInWithQueue = [&](const std::function<void()> &starts) {
        const QByteArray queue = *private_file::read(file, private_file::kDocumentFile);
        private_file::remove(file);
        signIn();
        EXPECT_TRUE(testsupport::waitForDetachedWork());  // the sign-in's own flush, of nothing
        private_file::write(file, queue);
        backend.clearLog();
        starts();
    };
    records.flushHeld.setValue(false);
    int told = 0;
    QObject context;
    QObject::connect(&records.flushHeld, &toolkit::ChangeNotifier::changed, &context,
                     [&] { told += records.flushHeld.value(); });

    for (int moves : {10, 20, 30})
        runTask(records.upload(game(moves)));
    const QStringList before = queued();
    ASSERT_EQ(before.size(), 3);
    signInWithQueue([&] {
        const testsupport::FileSizeLimit full(64);
        for (int start = 0; start < 3; ++start)
            runTask(records.flushPending());
    });
    EXPECT_EQ(uploads(), 0);
    EXPECT_EQ(queued(), before);
    EXPECT_TRUE(records.flushHeld.value());
    EXPECT_EQ(told, 1);

    // With room again, each goes up once.
    runTask(records.flushPending());
    EXPECT_EQ(uploads(), 3);
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_FALSE(records.flushHeld.value());
    EXPECT_EQ(runTask(records.list(0)).items.size(), 3);

    // The last record needs no room to leave: the file goes.
    runTask(AuthService::instance().logout());
    runTask(records.upload(game(40)));
    signInWithQueue([&] {
        const testsupport::FileSizeLimit full(16);
        runTask(records.flushPending());
    });
    EXPECT_EQ(uploads(), 1);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(records.flushHeld.value());
    EXPECT_EQ(runTask(records.list(0)).items.size(), 4);
}

TEST_F(GameRecordServiceTest, AServerThatFallsSilentEndsTheUploadAndLaterFlushesStillSend)
{
    // The record requests' own limits, cut short: a silent server may not hold the flush for ever.
    backend::Limits caps;
    caps.head = 300ms;
    const backend::ScopedLimitCaps capped(caps);
    for (int moves : {10, 20})
        runTask(records.upload(game(moves)));
    backend.script("POST", kGames, QJsonObject{{"silent", true}});
    signIn();
    ASSERT_TRUE(testsupport::waitFor([&] { return uploads() == 2; }));
    waitForQueue(1);
    ASSERT_EQ(queued().size(), 1);
    EXPECT_TRUE(queued()[0].contains("C[10]"));  // the silent one stays for the next flush

    runTask(records.flushPending());
    EXPECT_EQ(uploads(), 3);
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(GameRecordServiceTest, AnotherAccountsRecordsAndBrokenLinesAreHandledApart)
{
    {
        QFile file(runTask(AppPaths::file("pending_games.jsonl")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"boardSize\":9,\"komi\":7.5,\"moveCount\":3,\"_ownerId\":1}\n"
                   "not json\n\n"
                   "{\"boardSize\":9,\"komi\":7.5,\"moveCount\":4,\"_ownerId\":null}\n");
    }
    signIn();
    waitForQueue(1);
    EXPECT_EQ(queued(), QStringList{"{\"boardSize\":9,\"komi\":7.5,\"moveCount\":3,\"_ownerId\":1}"});
    EXPECT_EQ(uploads(), 1);
}

TEST_F(GameRecordServiceTest, HistoryShareAndStatistics)
{
    signIn();
    GameRecordUpload won = game(120);
    won.humanWon = true;
    const auto id = runTask(records.upload(won));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(runTask(records.detailSgf(*id)), won.sgf);

    backend.clearLog();
    const auto token = runTask(records.setVisibility(*id, ShareVisibility::link, "好棋 一局"));
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(backend.log().last().rawPath, QString("%1/%2/visibility").arg(kGames).arg(*id));
    EXPECT_EQ(backend.log().last().query, "visibility=link&note=好棋+一局");  // a space travels as "+"
    EXPECT_EQ(runTask(records.list(0)).items[0].shareToken, token);

    const GrowthStats stats = runTask(records.stats());
    EXPECT_EQ(stats.total, 1);
    EXPECT_EQ(stats.wins, 1);
    ASSERT_EQ(stats.series.size(), 1);

    runTask(records.deleteRecord(*id));
    EXPECT_TRUE(runTask(records.list(0)).items.isEmpty());
    try {
        runTask(records.detailSgf(*id));
        ADD_FAILURE() << "a deleted record still answers";
    } catch (const AuthException &error) {
        EXPECT_EQ(error.message(), "棋谱不存在");
    }
}

// The review summary goes up under the game's id with only its figures: the stored record keeps
// its SGF, result and share link, so the reviewed game still opens from the history.
TEST_F(GameRecordServiceTest, AReviewSummaryGoesOverTheStoredRecord)
{
    signIn();
    GameRecordUpload played = game(80);
    played.humanWon = false;
    played.result = "白棋中盘胜";
    const auto id = runTask(records.upload(played));
    ASSERT_TRUE(id.has_value());
    const auto token = runTask(records.setVisibility(*id, ShareVisibility::link, "看看这局"));

    GameRecordUpload summary;
    summary.boardSize = 9;
    summary.komi = 7.5;
    summary.moveCount = 80;
    summary.humanColor = "black";
    summary.id = id;
    summary.blunderCount = 2;
    summary.mistakeCount = 5;
    summary.avgLoss = 0.04;
    EXPECT_EQ(runTask(records.upload(summary)), id);

    EXPECT_EQ(runTask(records.detailSgf(*id)), played.sgf);
    const GameRecordPage page = runTask(records.list(0));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].humanWon, false);
    EXPECT_EQ(page.items[0].blunderCount, 2);
    EXPECT_EQ(page.items[0].mistakeCount, 5);
    EXPECT_EQ(page.items[0].shareToken, token);
    EXPECT_EQ(page.items[0].note, "看看这局");
    EXPECT_EQ(page.items[0].visibility, ShareVisibility::link);
}

TEST_F(GameRecordServiceTest, ARefusedConnectionReadsAsANetworkError)
{
    signIn();
    QFile config(runTask(AppPaths::file("config.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(QString("{\"backend_url\":\"http://127.0.0.1:%1\"}").arg(testsupport::closedPort()).toUtf8());
    config.close();
    AppConfig::resetForTesting();
    try {
        runTask(records.list(0));
        ADD_FAILURE() << "no failure";
    } catch (const AuthException &error) {
        EXPECT_TRUE(error.message().startsWith("网络错误，请检查网络后重试：")) << error.message().toStdString();
    }
    backend.pointApplicationHere();
}

// A process killed while it rewrites the queue leaves the old or the new file whole, never half
// of one: the writer below runs as a child of the test that follows and is killed mid-write.
TEST(OfflineQueueFile, AWriterKilledMidWriteLeavesAReadableQueue)
{
    const QByteArray target = qgetenv("QUORVEL_QUEUE_WRITER");
    if (!target.isEmpty()) {
        QStringList lines;
        for (int i = 0; i < pending_games::kMaxLines; ++i)
            lines.append(QString(R"({"boardSize":19,"komi":7.5,"moveCount":%1,"sgf":"%2","_ownerId":null})")
                             .arg(i)
                             .arg(QString(4000, 'x')));
        for (int round = 0;; ++round) {
            lines = pending_games::queued(lines, lines.first());
            private_file::write(QString::fromLocal8Bit(target), pending_games::content(lines));
        }
    }
    testsupport::TempHome home;
    const QString path = home.root() + "/pending_games.jsonl";
    for (int attempt = 0; attempt < 5; ++attempt) {
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUORVEL_QUEUE_WRITER", path);
        writer.setProcessEnvironment(environment);
        writer.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OfflineQueueFile.*"});
        ASSERT_TRUE(writer.waitForStarted());
        ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(path); }));
        testsupport::pumpEvents(std::chrono::milliseconds(20 + 37 * attempt));
        writer.kill();  // SIGKILL: no clean-up runs
        writer.waitForFinished();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = pending_games::lines(file.readAll());
        ASSERT_EQ(lines.size(), pending_games::kMaxLines);
        for (const QString &line : lines)
            EXPECT_TRUE(QJsonDocument::fromJson(line.toUtf8()).isObject());
    }
}
