// The unfinished-game store: the record format, the owner's file and the shared slot, restoring
// through a new controller, and a process killed while saving.

#include "controller_fixture.h"

#include "services/records/game_resume_store.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <sys/stat.h>

#include "toolkit/tasks.h"

namespace {

// Checks how an unfinished game is written to disk, read back and given to a new controller.
// Signed-out games use the shared file resume_game.json, and a signed-in user has a file with the
// user id in its name. Tests either play through the controller and inspect the file, or write a
// record and let restoreUnfinished() read it; makeController() plays the part of a restart. The
// last tests work on the store itself, with a process killed between or during writes, calls
// queued without waiting and a limit on file size.
QString dataFile(const testsupport::TempHome &home, const QString &name)
{
    return home.home() + "/.quorvel/" + name;
}

// Empty only when the file cannot be opened. Content that is not a JSON object gives an empty
// object instead, so callers must check the fields as well.
std::optional<QJsonObject> readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Creates the folder first, since a fresh home may not have it. The file is closed when `f` goes
// out of scope, so the bytes are there for a reader once this returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(ResumeFormat, ReadingIsTolerant)
{
    // `check` is null in the rows that must not be readable, and the loop tests for that before
    // calling it.
    struct Case {
        const char *json;
        bool readable;
        std::function<void(const ResumableGame &)> check;
    };
    const Case cases[] = {
        {R"j({"sgf":"(;B[aa])"})j", true,
         [](const ResumableGame &g) {
             EXPECT_EQ(g.boardSize, 19);
             EXPECT_EQ(g.komi, 7.5);
             EXPECT_EQ(g.mode, "vsAI");
             EXPECT_EQ(g.rankProfile, "rank_3d");
             EXPECT_EQ(g.humanColor, "black");
             EXPECT_FALSE(g.ownerId);
             EXPECT_TRUE(g.savedAt.isValid());  // the time of reading
         }},
        {R"j({"sgf":"x","boardSize":9.7,"ownerId":42.9,"cloudGameId":3,"mode":7,"savedAt":"2026-01-02T03:04:05.678"})j",
         true,
         [](const ResumableGame &g) {
             // Fractions are cut off, not rounded: 9.7 gives 9, and the owner 42.9 below gives 42.
             EXPECT_EQ(g.boardSize, 9);
             EXPECT_EQ(g.ownerId, 42);
             EXPECT_EQ(g.cloudGameId, 3);
             // A number in a text field is taken as its text instead of making the record
             // unreadable.
             EXPECT_EQ(g.mode, "7");
             EXPECT_EQ(g.savedAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678)));
         }},
        {R"j({"sgf":"x","savedAt":"yesterday"})j", true,
         [](const ResumableGame &g) { EXPECT_TRUE(g.savedAt.isValid()); }},
        {R"j({"sgf":""})j", false, nullptr},
        {R"j({"sgf":5})j", false, nullptr},
        {R"j({"boardSize":19})j", false, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.json);
        const auto g = game_resume_store::fromJson(QJsonDocument::fromJson(k.json).object());
        EXPECT_EQ(g.has_value(), k.readable);
        if (g && k.check)
            k.check(*g);
    }
    // A wrong type in boardSize or komi throws, whereas a missing, empty or non-text sgf gives an
    // empty result. Callers have to deal with both outcomes.
    EXPECT_THROW(game_resume_store::fromJson(QJsonDocument::fromJson(R"j({"sgf":"x","boardSize":"19"})j").object()),
                 std::runtime_error);
    EXPECT_THROW(game_resume_store::fromJson(QJsonDocument::fromJson(R"j({"sgf":"x","komi":true})j").object()),
                 std::runtime_error);
}

TEST(ResumeFormat, WrittenRecordReadsBackTheSame)
{
    ResumableGame g;
    g.sgf = "(;SZ[9];B[cc])";
    g.boardSize = 9;
    g.komi = 6.5;
    g.mode = "freePlay";
    g.rankProfile = "rank_9d";
    g.humanColor = "white";
    g.cloudGameId = 77;
    g.recordKey = "0f8e4c1a-2b3d-4e5f-8a9b-0c1d2e3f4a5b";
    g.ownerId = 42;
    // The 250 milliseconds matter: the comparison below holds only if the written time keeps them.
    g.savedAt = QDateTime(QDate(2026, 12, 16), QTime(15, 0, 1, 250));
    const QJsonObject o = game_resume_store::toJson(g);
    // All ten fields are set here, the three optional ones included, so each must have its key.
    EXPECT_EQ(o.keys().size(), 10);
    EXPECT_EQ(game_resume_store::fromJson(o), g);
    g.cloudGameId.reset();
    g.recordKey.reset();
    g.ownerId.reset();
    // An unset optional field is left out altogether, not written as null.
    EXPECT_FALSE(game_resume_store::toJson(g).contains("ownerId"));
    EXPECT_FALSE(game_resume_store::toJson(g).contains("cloudGameId"));
    EXPECT_FALSE(game_resume_store::toJson(g).contains("recordKey"));
}

using ResumeStore = ControllerTest;

TEST_F(ResumeStore, SignedOutGameGoesToTheSharedSlotAndComesBack)
{
    run(c->newGame(9));
    ASSERT_TRUE(play(2, 2));
    const QString key = c->ensureRecordKey();  // the game was queued: its key comes back with it
    ASSERT_TRUE(play(3, 3));
    const auto json = readJson(dataFile(home, "resume_game.json"));
    ASSERT_TRUE(json);
    EXPECT_FALSE(json->contains("ownerId"));
    EXPECT_FALSE(json->contains("cloudGameId"));
    EXPECT_EQ(json->value("boardSize").toInt(), 9);
    EXPECT_EQ(json->value("mode").toString(), "vsAI");
    // A copy, because makeController() replaces the controller that owns the game.
    const auto moves = c->game()->moves();

    makeController();  // a restart
    EXPECT_TRUE(testsupport::runTask(c->restoreUnfinished()));
    EXPECT_EQ(c->size(), 9);
    EXPECT_EQ(c->game()->moves(), moves);
    EXPECT_EQ(c->lastMove(), moves.back().point);
    EXPECT_EQ(c->recordKey(), key);
    EXPECT_FALSE(c->restoring());
    EXPECT_TRUE(play(8, 8));
    checkEngineInStep();
}

TEST_F(ResumeStore, FreePlayWithWhiteHumanAndRankComeBack)
{
    run(c->setMode(GameMode::freePlay));
    run(c->newGame(13));
    ASSERT_TRUE(play(0, 0));
    ASSERT_TRUE(play(1, 1));
    ASSERT_TRUE(play(2, 2));
    makeController();
    EXPECT_TRUE(testsupport::runTask(c->restoreUnfinished()));
    EXPECT_EQ(c->mode(), GameMode::freePlay);
    EXPECT_EQ(c->game()->moves().size(), 3u);
    // Black, White and Black have played, so the turn must come out as White's. It follows from
    // the moves replayed.
    EXPECT_EQ(c->game()->toPlay(), Stone::white);
    // Free play has no AI turn: either no engine was started at all, or none is thinking about a
    // move.
    EXPECT_TRUE(hub.engines.empty() || !c->aiThinking());
}

TEST_F(ResumeStore, VsAiWithTheAiToMoveMovesAfterTheRestore)
{
    // Write a vsAI record with the human on White and Black to move.
    ResumableGame g;
    g.sgf = "(;SZ[19];B[dd];W[pp])";
    // After one move each Black is to play, and with the human on White that is the AI's turn.
    g.humanColor = "white";
    g.rankProfile = humanRanks().front().profile;
    testsupport::runTask(GameResumeStore::instance().save(g));
    makeController();
    EXPECT_TRUE(testsupport::runTask(c->restoreUnfinished()));
    EXPECT_EQ(c->humanColor(), Stone::white);
    EXPECT_EQ(c->rank(), humanRanks().front());
    EXPECT_EQ(c->game()->moves().size(), 3u);  // the AI moved
    // The restored rank must reach the engine too, not just the controller, or the AI would play
    // on at another strength.
    EXPECT_EQ(engine().rank, humanRanks().front());
    checkEngineInStep();
}

TEST_F(ResumeStore, PerUserFilesAndTheSharedSlot)
{
    // Signed out: the shared slot.
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(QFile::exists(dataFile(home, "resume_game.json")));
    // User 42 signs in with no file of their own: the shared game is theirs; the next move moves it.
    std::optional<qint64> user = 42;
    setService(&GameController::Services::currentUserId, [&] { return user; });
    makeController();
    setService(&GameController::Services::currentUserId, [&] { return user; });
    EXPECT_TRUE(testsupport::runTask(c->restoreUnfinished()));
    // Restoring alone is not what moves the game: this move saves it under its owner, and the
    // shared copy must then be gone.
    ASSERT_TRUE(play(4, 4));
    const auto own = readJson(dataFile(home, "resume_game_42.json"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->value("ownerId").toInt(), 42);
    EXPECT_FALSE(QFile::exists(dataFile(home, "resume_game.json")));

    // A shared slot that belongs to user 7 is not restored for 42 when 42 has no file, and stays.
    QFile::remove(dataFile(home, "resume_game_42.json"));
    writeFile(dataFile(home, "resume_game.json"), R"j({"sgf":"(;B[aa])","ownerId":7})j");
    makeController();
    setService(&GameController::Services::currentUserId, [&] { return user; });
    EXPECT_FALSE(testsupport::runTask(c->restoreUnfinished()));
    EXPECT_TRUE(QFile::exists(dataFile(home, "resume_game.json")));
    EXPECT_TRUE(c->game()->moves().empty());
}

TEST_F(ResumeStore, FinishedAndEmptyGamesClearTheSlot)
{
    // Each entry ends or replaces the running game in its own way, and after each one the shared
    // slot must be empty.
    const std::vector<std::pair<const char *, std::function<void()>>> endings = {
        {"resignation", [this] { c->resign(); }},
        {"accepted judgement",
         [this] {
             run(c->requestJudge());
             ASSERT_TRUE(c->judgeResult());
             c->acceptJudge();
         }},
        {"new game", [this] { run(c->newGame()); }},
        {"loaded record played on",
         [this] {
             // Moves played on top of a loaded record must not fill the slot again, even though
             // the game goes on.
             run(c->importSgf("(;SZ[19];B[aa];W[bb])"));
             ASSERT_TRUE(play(5, 5));
         }},
    };
    for (const auto &[name, end] : endings) {
        SCOPED_TRACE(name);
        run(c->newGame());
        ASSERT_TRUE(play(3, 3));
        // Confirms that there is a file to remove, so its absence after end() is the work of that
        // ending.
        ASSERT_TRUE(QFile::exists(dataFile(home, "resume_game.json")));
        end();
        EXPECT_FALSE(QFile::exists(dataFile(home, "resume_game.json")));
    }
}

TEST_F(ResumeStore, RecordsThatRestoreNothingAreRemovedAfterReading)
{
    // The flag says whether the file must be gone after the attempt. Content that reads well but
    // gives no game to resume is removed, while a record that cannot be parsed stays on disk.
    const std::pair<const char *, bool> cases[] = {
        {R"j({"sgf":"(;SZ[19]AB[aa][bb])"})j", true},         // set-up only: removed
        {R"j({"sgf":"(;B[aa])","boardSize":"19"})j", false},  // unreadable: kept, nothing restored
        {R"j({"sgf":"(;B[aa])","boardSize":40})j", true},     // no board holds it: removed
        {R"j({"sgf":"(;B[aa])","mode":"twoPlayer","komi":375,"rankProfile":"rank_x"})j", false},
    };
    for (const auto &[json, removed] : cases) {
        SCOPED_TRACE(json);
        const QString path = dataFile(home, "resume_game.json");
        writeFile(path, json);
        // A new controller for each row, so that no game restored from one row is still there in
        // the next.
        makeController();
        const bool restored = testsupport::runTask(c->restoreUnfinished());
        // The one row that does restore. Its moves are usable, so the odd settings are replaced
        // one by one: the unknown mode becomes free play, komi 375 becomes 7.5, the unknown rank
        // becomes the default, and the missing size becomes 19.
        if (std::string(json).find("twoPlayer") != std::string::npos) {
            EXPECT_TRUE(restored);
            EXPECT_EQ(c->mode(), GameMode::freePlay);
            EXPECT_EQ(c->komi(), 7.5);
            EXPECT_EQ(c->rank(), defaultHumanRank());
            EXPECT_EQ(c->size(), 19);
            continue;
        }
        EXPECT_FALSE(restored);
        EXPECT_EQ(QFile::exists(path), !removed);
    }
}

TEST_F(ResumeStore, RestoreEndsSetUpAndStudyAndASecondRestoreGetsFalse)
{
    ResumableGame g;
    g.sgf = "(;SZ[19];B[dd];W[pp])";
    g.humanColor = "white";  // Black, the AI, is to move: the restore waits for the engine
    // A problem with a trial on it, and the next problem being set up.
    run(c->enterStudy());
    c->setupStoneAt(3, 3);
    testsupport::runTask(c->commitSetup(Stone::black));
    ASSERT_TRUE(play(10, 10));
    run(c->startTrial(Point{12, 12}));
    c->studyNextProblem();
    ASSERT_TRUE(c->setupMode() && c->studyMode() && c->trialActive());
    // Saved after all the steps above, so that nothing they may have written to the slot takes its
    // place.
    testsupport::runTask(GameResumeStore::instance().save(g));
    // The AI is to move, so the restore needs the engine. Holding the start keeps restoring() true
    // long enough for the second call.
    hub.holdStart = true;
    bool first = false;
    // Captures by reference, so the closure and `first` must live until the restore has ended; the
    // wait below sees to that.
    auto restore = [&]() -> QCoro::Task<> { first = co_await c->restoreUnfinished(); };
    toolkit::startDetached(restore(), "test");
    ASSERT_TRUE(c->restoring());
    EXPECT_FALSE(testsupport::runTask(c->restoreUnfinished()));  // one restore at a time
    hub.releaseStart();
    ASSERT_TRUE(waitFor([&] { return !c->restoring(); }));
    EXPECT_TRUE(first);
    EXPECT_FALSE(c->setupMode());
    EXPECT_FALSE(c->studyMode());
    EXPECT_FALSE(c->trialActive());
    // Two moves from the record and the AI's answer.
    EXPECT_EQ(c->game()->moves().size(), 3u);
}

// Run by KilledWhileSaving in a child process: saves without end until killed.
TEST(ResumeStoreChild, SaveForever)
{
    // An ordinary run of all tests would never get past this one, so it runs only when the parent
    // has set the variable.
    if (qEnvironmentVariableIsEmpty("QUORVEL_RESUME_CHILD"))
        GTEST_SKIP() << "only as the child of KilledWhileSaving";
    // 4000 moves of six characters make a record of 24009 characters. A long write gives the kill
    // more chance to fall in the middle of it.
    QString big = "(;SZ[19]";
    for (int i = 0; i < 4000; ++i)
        big += i % 2 ? ";W[aa]" : ";B[bb]";
    big += ")";
    ResumableGame g;
    g.sgf = big;
    // There is no way out of this loop but the kill. The changing id makes each saved record
    // differ from the last.
    for (qint64 i = 0;; ++i) {
        g.cloudGameId = i;
        testsupport::runTask(GameResumeStore::instance().save(g));
        // The marker appears after the sixth save, so at least one complete record exists before
        // the parent kills this process.
        if (i == 5)
            QFile(qEnvironmentVariable("HOME") + "/started").open(QIODevice::WriteOnly);
    }
}

TEST(ResumeStoreKill, KilledWhileSavingLeavesAReadableFile)
{
    testsupport::TempHome home;
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        // Copied after TempHome was set up: the child writes its marker under HOME, and the parent
        // looks for it in the temporary home.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_RESUME_CHILD", "1");
        child.setProcessEnvironment(env);
        // The child is this same test program, limited by the filter to the endless saver.
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ResumeStoreChild.SaveForever"});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return QFile::exists(home.home() + "/started"); }, std::chrono::seconds(20)));
        // The delays are 1, 4, 7, 10 and 13 milliseconds.
        QThread::msleep(3 * round + 1);  // a different moment of the save loop in each round
        child.kill();
        // The child must be gone before the marker is removed and the record is loaded, so that
        // nothing is still writing.
        child.waitForFinished();
        // A marker left behind would make the next round go on before its own child had saved
        // anything.
        QFile::remove(home.home() + "/started");
        const auto record = testsupport::runTask(GameResumeStore::instance().load(std::nullopt));
        ASSERT_TRUE(record) << "round " << round;
        EXPECT_TRUE(record->cloudGameId);
        // The whole text is 24009 characters, so a record cut well short would not pass.
        EXPECT_GT(record->sgf.size(), 20000);
    }
}

TEST(ResumeStoreOrder, TheFileReflectsTheLastCall)
{
    testsupport::TempHome home;
    GameResumeStore &store = GameResumeStore::instance();
    ResumableGame g;
    g.sgf = "(;B[aa])";
    // Started without waiting, in this order; a load queued behind them sees the last one's effect.
    toolkit::startDetached(store.save(g), "test");
    toolkit::startDetached(store.clear(std::nullopt), "test");
    // The save came first and the clear second, so nothing is left to load. The second half
    // reverses the order and must find the game.
    EXPECT_FALSE(testsupport::runTask(store.load(std::nullopt)));
    toolkit::startDetached(store.clear(std::nullopt), "test");
    toolkit::startDetached(store.save(g), "test");
    EXPECT_TRUE(testsupport::runTask(store.load(std::nullopt)));
}

TEST(ResumeStoreFullDisk, AFailedSaveKeepsTheLastGoodGameAndSaysSo)
{
    testsupport::TempHome home;
    GameResumeStore &store = GameResumeStore::instance();
    ResumableGame kept;
    kept.sgf = "(;B[aa])";
    // Written without a limit, this is the good copy that the failed save must leave alone.
    testsupport::runTask(store.save(kept));
    // The store is one instance for the whole process, so the flag must be seen to be down before
    // the failure is provoked.
    ASSERT_FALSE(store.savesFailing.value());
    int told = 0;
    // Ends the connection when the test returns. The store outlives the test, and the lambda holds
    // a reference to `told`; `context` is declared after it and so is destroyed first.
    QObject context;
    QObject::connect(&store.savesFailing, &toolkit::ChangeNotifier::changed, &context,
                     [&] { told += store.savesFailing.value(); });

    ResumableGame longer = kept;
    // 2408 characters, far more than the limit of 64 set below.
    longer.sgf = "(;B[aa]" + QString(";W[bb];B[cc]").repeated(200) + ")";
    {
        // The limit holds only inside this block; the load and the second save below must run
        // without it.
        const testsupport::FileSizeLimit full(64);
        testsupport::runTask(store.save(longer));
    }
    EXPECT_TRUE(store.savesFailing.value());
    // A change to true adds 1 and a change to false adds 0, so this means the failure was
    // announced exactly once.
    EXPECT_EQ(told, 1);
    const auto record = testsupport::runTask(store.load(std::nullopt));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sgf, kept.sgf);
    // The resume file is the only one in the folder: the failed attempt leaves no partial file
    // beside it.
    EXPECT_EQ(QDir(home.home() + "/.quorvel").entryList(QDir::Files), QStringList{"resume_game.json"});
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dataFile(home, "resume_game.json")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // private, like every file of the folder

    // The next save that succeeds lowers the flag again and replaces the kept game.
    testsupport::runTask(store.save(longer));
    EXPECT_FALSE(store.savesFailing.value());
    EXPECT_EQ(testsupport::runTask(store.load(std::nullopt))->sgf, longer.sgf);
}
