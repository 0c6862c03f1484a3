#include "engine/engine_exit.h"
#include "engine/gtp_parse.h"
#include "engine/katago_process.h"
#include "engine_sandbox.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <QRegularExpression>
#include <cstdio>
#include <functional>

#include <signal.h>

#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

// One channel to the stand-in engine inside a sandbox.
class Channel : public testing::Test {
protected:
    Channel()
    {
        box.placeModel(model);
        box.writeFile(config, "reportAnalysisWinratesAs = BLACK\nmaxVisits = 200\n");
    }

    QStringList arguments() const
    {
        return {QStringLiteral("gtp"), QStringLiteral("-model"), model, QStringLiteral("-config"), config};
    }
    void start() { runTask(channel.start(EngineSandbox::standinPath(), arguments())); }
    QStringList entries() const { return transcriptEntries(transcript); }

    EngineSandbox box;
    QString model = box.root() + QStringLiteral("/models/normal.bin.gz");
    QString config = box.root() + QStringLiteral("/analysis.cfg");
    QString transcript = box.root() + QStringLiteral("/gtp_analysis.log");
    QString commandLog = box.root() + QStringLiteral("/received.log");
    KataGoProcess channel{transcript};
};

TEST_F(Channel, OneCommandInFlightAndRepliesInOrder)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_DELAY_MS", "30");
    EXPECT_EQ(channel.status(), EngineStatus::stopped);
    start();
    EXPECT_EQ(channel.status(), EngineStatus::ready);

    auto version = channel.send(QStringLiteral("protocol_version"));
    auto illegal = channel.send(QStringLiteral("play black Z99"));
    auto raw = channel.send(QStringLiteral("kata-raw-nn 0"));
    auto name = channel.send(QStringLiteral("name"));
    EXPECT_EQ(runTask(std::move(version)), QStringLiteral("2"));
    EXPECT_EQ(engineFailureOf(std::move(illegal)), QStringLiteral("illegal move"));
    const QString nn = runTask(std::move(raw));
    EXPECT_TRUE(nn.startsWith(QStringLiteral("symmetry 0\nwhiteWin "))) << qPrintable(nn.left(40));
    EXPECT_EQ(runTask(std::move(name)), QStringLiteral("KataGo"));

    // Each command is written only after the previous reply was read.
    QStringList traffic;
    for (const QString &entry : entries()) {
        if (entry.startsWith(QStringLiteral(">> ")) || entry.startsWith(QStringLiteral("<< = "))
            || entry.startsWith(QStringLiteral("<< ? ")))
            traffic.append(entry);
    }
    EXPECT_EQ(traffic, (QStringList{QStringLiteral(">> name"), QStringLiteral("<< = KataGo"),
                                    QStringLiteral(">> protocol_version"), QStringLiteral("<< = 2"),
                                    QStringLiteral(">> play black Z99"), QStringLiteral("<< ? illegal move"),
                                    QStringLiteral(">> kata-raw-nn 0"), QStringLiteral("<< = symmetry 0"),
                                    QStringLiteral(">> name"), QStringLiteral("<< = KataGo")}));
    // The error output comes on its own channel.
    EXPECT_TRUE(testsupport::waitFor([&] {
        return entries().contains(QStringLiteral("!! GTP ready, beginning main protocol loop"));
    }));
    static const QRegularExpression
        stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (==== engine start ====|!! |<< |>> )"));
    const QStringList lines = EngineSandbox::readFile(transcript).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        EXPECT_TRUE(stamped.match(line).hasMatch()) << qPrintable(line.left(60));
    EXPECT_TRUE(entries().contains(QStringLiteral("!! GTP ready, beginning main protocol loop")))
        << qPrintable(entries().join(QLatin1Char('\n')));
}

TEST_F(Channel, AnExitFailsTheCommandInFlightThenTheQueue)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_ON", "genmove");
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_CODE", "7");
    start();
    QStringList failures;
    auto record = [&](QString tag, QCoro::Task<QString> task) -> QCoro::Task<> {
        try {
            co_await task;
        } catch (const GoEngineException &error) {
            failures.append(tag + QLatin1Char(' ') + error.message());
        }
    };
    auto first = record(QStringLiteral("genmove"), channel.send(QStringLiteral("genmove black")));
    auto second = record(QStringLiteral("name"), channel.send(QStringLiteral("name")));
    auto third = record(QStringLiteral("search"), [this]() -> QCoro::Task<QString> {
        co_return (co_await channel.runAnalyze(QStringLiteral("kata-analyze black interval 20"), 200))
            .value_or(QStringLiteral("none"));
    }());
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    const QString exited = QStringLiteral("AI 引擎进程已退出（退出码 7）");
    EXPECT_EQ(failures, (QStringList{QStringLiteral("genmove ") + exited, QStringLiteral("name ") + exited}));
    EXPECT_EQ(channel.status(), EngineStatus::error);

    // Until the next start, commands and searches fail at once with the exit.
    auto later = channel.send(QStringLiteral("name"));
    EXPECT_TRUE(later.isReady());
    EXPECT_EQ(engineFailureOf(std::move(later)), exited);
    auto search = channel.runAnalyze(QStringLiteral("kata-analyze black interval 20"), 200);
    EXPECT_TRUE(search.isReady());
    EXPECT_EQ(engineFailureOf(std::move(search)), exited);

    box.unsetEnv("QUORVEL_FAKE_KATAGO_CRASH_ON");
    start();
    EXPECT_EQ(runTask(channel.send(QStringLiteral("protocol_version"))), QStringLiteral("2"));
    EXPECT_EQ(entries().count(QStringLiteral("==== engine start ====")), 2);
    // The transcript records the exit between the command that met it and the next start.
    const QStringList log = entries();
    const qsizetype exit = log.indexOf(QStringLiteral("==== ") + exited + QStringLiteral(" ===="));
    ASSERT_GE(exit, 0);
    EXPECT_GT(exit, log.indexOf(QStringLiteral(">> genmove black")));
    EXPECT_LT(exit, log.lastIndexOf(QStringLiteral("==== engine start ====")));
}

// The facts of the failure a task ends with, or none.
template <typename T>
std::optional<EngineFailure> failureFacts(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const GoEngineException &error) {
        return error.failure();
    }
    return std::nullopt;
}

TEST_F(Channel, StartFailures)
{
    // A program that cannot be launched says why by the system's error, whatever language the
    // system says it in.
    const QString notExecutable = box.root() + QStringLiteral("/katago-without-x");
    box.writeFile(notExecutable, "#!/bin/sh\n");
    const struct {
        QString program;
        EngineFailure::Launch launch;
    } launches[] = {
        {box.root() + QStringLiteral("/missing/katago"), EngineFailure::Launch::missing},
        {notExecutable, EngineFailure::Launch::notExecutable},
    };
    for (const auto &launch : launches) {
        SCOPED_TRACE(launch.program.toStdString());
        const auto failure = failureFacts(channel.start(launch.program, arguments()));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, EngineFailure::Kind::launch);
        EXPECT_EQ(failure->launch, launch.launch);
        EXPECT_TRUE(failure->text().startsWith(QStringLiteral("启动 AI 引擎失败："))) << qPrintable(failure->text());
        EXPECT_EQ(channel.status(), EngineStatus::error);
    }

    // A process that dies at start says why, in its own last error line when it wrote one.
    box.setEnv("QUORVEL_FAKE_KATAGO_EXIT_AT_START", "5");
    EXPECT_EQ(engineFailureOf(channel.start(EngineSandbox::standinPath(), arguments())),
              QStringLiteral("AI 引擎进程已退出（退出码 5）"));
    EXPECT_EQ(channel.status(), EngineStatus::error);
    box.unsetEnv("QUORVEL_FAKE_KATAGO_EXIT_AT_START");
    // A configuration it refuses is named, with the way out, before the engine's own words.
    box.writeFile(config, "maxVisits = 200\nmaxVisits = 300\n");
    EXPECT_EQ(engineFailureOf(channel.start(EngineSandbox::standinPath(), arguments())),
              QStringLiteral("AI 引擎进程崩溃了（信号 6）：读不了配置文件 analysis.cfg：删除它即可恢复自带设置，")
                  + configRefusalPlace(config) + QStringLiteral("。Key 'maxVisits' was specified multiple times in ")
                  + config);
    EXPECT_EQ(channel.status(), EngineStatus::error);
    box.writeFile(config, "maxVisits = 200\n");

    // An error reply to "name" fails the start and leaves no process behind.
    box.setEnv("QUORVEL_FAKE_KATAGO_ERROR_ON", "name");
    try {
        start();
        ADD_FAILURE() << "an error reply to name counted as started";
    } catch (const GoEngineException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("stand-in failure"));
        EXPECT_EQ(error.kind(), EngineFailure::Kind::refused);
    }
    EXPECT_EQ(liveEngineChildren(), 0);
    EXPECT_EQ(engineFailureOf(channel.send(QStringLiteral("name"))), QStringLiteral("引擎未启动"));
}

// A process that dies after it was ready says why in the last line it wrote on its error output
// since then (a GPU backend out of memory at its first search); what it wrote at start-up is no
// reason.
TEST_F(Channel, AnExitAfterStartSaysWhy)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_ON", "genmove");
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_CODE", "134");
    const struct {
        const char *reason;
        QString expected;
    } cases[] = {
        {"CUDA Error: out of memory", QStringLiteral("AI 引擎进程崩溃了（信号 6）：CUDA Error: out of memory")},
        {"", QStringLiteral("AI 引擎进程崩溃了（信号 6）")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_REASON", QString::fromUtf8(c.reason));
        start();
        const auto failure = failureFacts(channel.send(QStringLiteral("genmove black")));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, EngineFailure::Kind::exited);
        EXPECT_EQ(failure->exitCode, 134);
        EXPECT_EQ(failure->reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(failure->text(), c.expected);
        // Every later call fails with the same facts.
        EXPECT_EQ(failureFacts(channel.send(QStringLiteral("name"))), failure);
        EXPECT_TRUE(entries().contains(QStringLiteral("==== ") + c.expected + QStringLiteral(" ====")));
    }
}

// A process the system kills (the out-of-memory killer, kill -9) writes nothing: the routine line
// KataGo writes at a board-size change is no reason, only how the process ended is said.
TEST_F(Channel, AKilledProcessBlamesNoRoutineLine)
{
    start();
    EXPECT_EQ(runTask(channel.send(QStringLiteral("boardsize 9"), KataGoProcess::Wait::reload)), QString());
    const QString routine = QStringLiteral("Initializing board with boardXSize 9 boardYSize 9");
    ASSERT_TRUE(testsupport::waitFor([&] { return entries().contains(QStringLiteral("!! ") + routine); }));
    const QList<qint64> pids = engineChildPids();
    ASSERT_EQ(pids.size(), 1);
    ::kill(pid_t(pids.front()), SIGKILL);
    ASSERT_TRUE(testsupport::waitFor([&] { return channel.status() == EngineStatus::error; }));

    const auto failure = failureFacts(channel.send(QStringLiteral("name")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, EngineFailure::Kind::exited);
    EXPECT_EQ(failure->exitCode, -SIGKILL);
    EXPECT_EQ(failure->reason, QString());
    const QString said = QStringLiteral("AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）");
    EXPECT_EQ(failure->text(), said);
    EXPECT_TRUE(entries().contains(QStringLiteral("==== ") + said + QStringLiteral(" ====")));
}

TEST_F(Channel, StopEndsTheProcessAndFailsWhatWaits)
{
    EXPECT_EQ(engineFailureOf(channel.send(QStringLiteral("name"))), QStringLiteral("引擎未启动"));
    box.setEnv("QUORVEL_FAKE_KATAGO_HANG_ON", "genmove");
    start();
    auto hanging = channel.send(QStringLiteral("genmove black"));
    auto queued = channel.send(QStringLiteral("name"));
    ASSERT_TRUE(testsupport::waitFor([&] {
        return transcriptCommands(transcript).contains(QStringLiteral("genmove black"));
    }));
    runTask(channel.stop());
    EXPECT_EQ(channel.status(), EngineStatus::stopped);
    EXPECT_EQ(engineFailureOf(std::move(hanging)), QStringLiteral("AI 引擎进程被信号 15 终止"));
    EXPECT_EQ(engineFailureOf(std::move(queued)), QStringLiteral("AI 引擎进程被信号 15 终止"));
    EXPECT_EQ(engineFailureOf(channel.send(QStringLiteral("name"))), QStringLiteral("引擎未启动"));
    EXPECT_EQ(liveEngineChildren(), 0);
}

TEST_F(Channel, StopKillsAProcessThatIgnoresTermination)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_IGNORE_TERM", "1");
    start();
    auto waiting = channel.send(QStringLiteral("name"));
    runTask(channel.stop());
    EXPECT_EQ(engineFailureOf(std::move(waiting)),
              QStringLiteral("AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）"));
    EXPECT_EQ(liveEngineChildren(), 0);
}

TEST_F(Channel, TimedSearchOwnsTheOutputUntilItsClosingCommand)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_LOG", commandLog);
    start();
    auto search = channel.runAnalyze(QStringLiteral("kata-analyze black interval 10 ownership true"),
                                     2000);  // room for the first line on a busy machine
    // Sent during the search: written after the closing command's reply, with its own reply.
    auto name = channel.send(QStringLiteral("name"));
    const auto line = runTask(std::move(search));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->startsWith(QStringLiteral("info move "))) << qPrintable(line->left(40));
    EXPECT_TRUE(line->contains(QStringLiteral(" ownership ")));
    EXPECT_EQ(runTask(std::move(name)), QStringLiteral("KataGo"));
    EXPECT_FALSE(channel.analyzing());

    const QStringList log = entries();
    const qsizetype sent =
        log.indexOf(QStringLiteral(">> kata-analyze black interval 10 ownership true  [analyze 2000ms +8000ms 宽限]"));
    ASSERT_GE(sent, 0) << qPrintable(log.join(QLatin1Char('\n')).left(2000));
    // No search line is logged during the wait; what was still on its way when the closing command
    // went out is the drained rest of the output, logged after that command.
    const qsizetype closing = log.indexOf(QStringLiteral(">> protocol_version"), sent);
    ASSERT_GT(closing, sent) << qPrintable(log.join(QLatin1Char('\n')).left(2000));
    EXPECT_TRUE(log.mid(sent, closing - sent).filter(QRegularExpression(QStringLiteral("^<< info "))).isEmpty());
    EXPECT_EQ(transcriptCommands(transcript).mid(1),
              (QStringList{QStringLiteral("kata-analyze black interval 10 ownership true  [analyze 2000ms +8000ms 宽限]"),
                           QStringLiteral("protocol_version"), QStringLiteral("name")}));
    EXPECT_EQ(EngineSandbox::readFile(commandLog),
              QStringLiteral("name\nkata-analyze black interval 10 ownership true\nprotocol_version\nname\n"));
}

// KataGo's kata-analyze searches on past maxVisits: the wait itself ends at the visit target
// (the root's visits, or the candidates' sum without rootInfo), else at the budget.
TEST_F(Channel, ATimedSearchEndsAtItsVisitTargetElseAtItsBudget)
{
    struct Case {
        const char *perLine;
        QString command;
        int budgetMs;
        bool reached;
    };
    const Case cases[] = {
        {"300", QStringLiteral("kata-analyze black interval 10 rootInfo true"), 600000, true},
        {"300", QStringLiteral("kata-analyze black interval 10"), 600000, true},
        {"1", QStringLiteral("kata-analyze black interval 10 rootInfo true"), 300, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.toStdString() + " at " + c.perLine + " visits a line");
        box.setEnv("QUORVEL_FAKE_KATAGO_VISITS_PER_LINE", QString::fromLatin1(c.perLine));
        start();
        runTask(channel.send(QStringLiteral("boardsize 9")));  // quicker playouts
        const auto line = runTask(channel.runAnalyze(c.command, c.budgetMs, 600));
        ASSERT_TRUE(line);
        const int visits = analysisLineVisits(*line);
        if (c.reached) {
            EXPECT_EQ(visits, 600);  // the first line at the target, not one read later
        } else {
            EXPECT_GT(visits, 0);
            EXPECT_LT(visits, 600);
        }
        EXPECT_EQ(entries().filter(QStringLiteral("analyze 达到 600 次计算")).size(), c.reached ? 1 : 0);
        // The channel goes on pairing replies with their commands.
        EXPECT_EQ(runTask(channel.send(QStringLiteral("name"))), QStringLiteral("KataGo"));
        QFile::remove(transcript);
    }
}

TEST_F(Channel, TheStopFlagEndsASearchAndRefusesTheNext)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_LOG", commandLog);
    start();
    auto search = channel.runAnalyze(QStringLiteral("kata-analyze black interval 10"), 300000);
    ASSERT_TRUE(testsupport::waitFor([&] { return channel.analyzing(); }));
    channel.setStopRequested(true);
    runTask(std::move(search));  // five minutes of budget: only the flag ends it in time
    const QStringList log = entries();
    const auto stopped = log.filter(QStringLiteral("   analyze 被叫停（"));
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^   analyze 被叫停（\\d+ms）$")).match(stopped[0]).hasMatch())
        << qPrintable(stopped[0]);
    EXPECT_EQ(log.filter(QStringLiteral("宽限 ")).size(), 0);
    EXPECT_EQ(transcriptCommands(transcript).last(), QStringLiteral("protocol_version"));

    EXPECT_EQ(runTask(channel.runAnalyze(QStringLiteral("kata-analyze white interval 10"), 250)), std::nullopt);
    EXPECT_EQ(entries().last(), QStringLiteral(">> kata-analyze white interval 10  [analyze 已被叫停，不发]"));
    channel.setStopRequested(false);
    EXPECT_EQ(runTask(channel.send(QStringLiteral("protocol_version"))), QStringLiteral("2"));
    EXPECT_FALSE(EngineSandbox::readFile(commandLog).contains(QStringLiteral("white")));
}

TEST_F(Channel, ARefusedSearchEndsItsWaitAtOnce)
{
    // The engine refuses the search: its error reply and empty line end the wait, long as the
    // budget and the grace are.
    box.setEnv("QUORVEL_FAKE_KATAGO_ERROR_ON", "kata-analyze");
    ChannelTimings timings;
    timings.grace = std::chrono::minutes(5);
    channel.setTimings(timings);
    start();
    auto search = channel.runAnalyze(QStringLiteral("kata-analyze black interval 10"), 300000);
    auto after = channel.send(QStringLiteral("name"));
    EXPECT_EQ(runTask(std::move(search)), std::nullopt);
    EXPECT_EQ(runTask(std::move(after)), QStringLiteral("KataGo"));
    EXPECT_EQ(runTask(channel.send(QStringLiteral("protocol_version"))), QStringLiteral("2"));
    const QStringList log = entries();
    EXPECT_TRUE(log.contains(QStringLiteral("<< ? stand-in failure"))) << qPrintable(log.join(QLatin1Char('\n')));
    EXPECT_TRUE(log.filter(QStringLiteral("宽限 ")).filter(QStringLiteral("后")).isEmpty());
}

TEST_F(Channel, ASilentSearchWaitsTheGraceAndKeepsRepliesPaired)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_SILENT_ANALYSIS", "1");
    ChannelTimings timings;
    timings.grace = std::chrono::milliseconds(200);
    channel.setTimings(timings);
    start();
    auto search = channel.runAnalyze(QStringLiteral("kata-analyze black interval 10"), 100);
    auto after = channel.send(QStringLiteral("name"));
    EXPECT_EQ(runTask(std::move(search)), std::nullopt);
    EXPECT_EQ(runTask(std::move(after)), QStringLiteral("KataGo"));
    EXPECT_TRUE(entries().contains(QStringLiteral(">> kata-analyze black interval 10  [analyze 100ms +200ms 宽限]")));
    EXPECT_EQ(entries().filter(QRegularExpression(QStringLiteral("^   analyze 宽限 \\d+ms 后仍无结果$"))).size(), 1);
}

// A reply that does not come in time ends the process: what waits fails with the reason, and so
// does every later call until the next start.
TEST_F(Channel, ARepliesPastItsLimitFailsTheProcess)
{
    struct Case {
        const char *hangOn;
        std::function<QCoro::Task<>(KataGoProcess &)> act;
        QString failure;
    };
    const auto sending = [](QString command) {
        return [command](KataGoProcess &channel) -> QCoro::Task<> { co_await channel.send(command); };
    };
    const std::vector<Case> cases{
        {"genmove", sending(QStringLiteral("genmove black")),
         QStringLiteral("AI 引擎无响应：genmove black 超过 0.3 秒没有回复")},
        {"protocol_version",
         [](KataGoProcess &channel) -> QCoro::Task<> {
             // The search's closing command hangs: the search still gives its line.
             const auto line = co_await channel.runAnalyze(QStringLiteral("kata-analyze black interval 10"), 100);
             if (!line)
                 throw GoEngineException(QStringLiteral("the search lost its line"));
             co_await channel.send(QStringLiteral("name"));
         },
         QStringLiteral("AI 引擎无响应：protocol_version 超过 0.3 秒没有回复")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hangOn);
        box.setEnv("QUORVEL_FAKE_KATAGO_HANG_ON", QString::fromUtf8(c.hangOn));
        ChannelTimings timings;
        timings.commandLimit = std::chrono::milliseconds(300);
        timings.closeLimit = std::chrono::milliseconds(300);
        channel.setTimings(timings);
        start();
        auto queued = [this]() -> QCoro::Task<> {
            co_await channel.send(QStringLiteral("name"));
            co_await channel.send(QStringLiteral("name"));
        };
        auto acting = c.act(channel);
        EXPECT_EQ(engineFailureOf(std::move(acting)), c.failure) << qPrintable(entries().join(QLatin1Char('\n')));
        EXPECT_EQ(channel.status(), EngineStatus::error);
        EXPECT_EQ(engineFailureOf(queued()), c.failure);
        EXPECT_EQ(engineFailureOf(channel.runAnalyze(QStringLiteral("kata-analyze black interval 10"), 100)),
                  c.failure);
        EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }));
        EXPECT_TRUE(entries().contains(QStringLiteral("!! ") + c.failure));
        box.unsetEnv("QUORVEL_FAKE_KATAGO_HANG_ON");
        start();
        EXPECT_EQ(runTask(channel.send(QStringLiteral("protocol_version"))), QStringLiteral("2"));
        runTask(channel.stop());
    }
}

// KataGo's real output for a refused rank profile ends with an extra empty line. Replayed one
// reply per command, as it was recorded, every reply still meets its own command.
TEST_F(Channel, TheRecordedRefusalKeepsRepliesPaired)
{
    const QString recorded =
        EngineSandbox::readFile(QStringLiteral(QUORVEL_KATAGO_FIXTURES "/refused-profile-9x9.stdout"));
    const QStringList commands =
        EngineSandbox::readFile(QStringLiteral(QUORVEL_KATAGO_FIXTURES "/refused-profile-9x9.stdin"))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A reply runs from its first line through every empty line after it.
    QStringList chunks;
    for (const QString &line : recorded.split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && (chunks.isEmpty() || chunks.last().endsWith(QStringLiteral("\n\n"))))
            chunks.append(QString());
        if (!chunks.isEmpty())
            chunks.last() += line + QLatin1Char('\n');
    }
    chunks.last().chop(1);  // the file's own last line break
    ASSERT_EQ(chunks.size(), commands.size());
    for (int i = 0; i < chunks.size(); ++i)
        box.writeFile(box.root() + QStringLiteral("/replay/%1").arg(i, 3, 10, QLatin1Char('0')), chunks[i].toUtf8());
    const QString replay = QStringLiteral("for f in \"$0\"/*; do read line || exit 0; cat \"$f\"; done");
    runTask(channel.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), replay, box.root() + QStringLiteral("/replay")}));

    const QString refused =
        QStringLiteral("? Could not set params: WARNING: humanSLProfile is specified as config param "
                       "but model(s) don't use it: models/normal.bin.gz and models/human.bin.gz");
    const QStringList expected{QStringLiteral(""),
                               QStringLiteral(""),
                               QStringLiteral(""),
                               refused,
                               QStringLiteral(""),
                               QStringLiteral("C4"),
                               refused,
                               QStringLiteral("E3"),
                               QStringLiteral("W+0.5"),
                               QStringLiteral("")};
    ASSERT_EQ(commands.first(), QStringLiteral("name"));
    std::vector<QCoro::Task<QString>> replies;
    for (const QString &command : commands.mid(1))
        replies.push_back(channel.send(command));
    QStringList answers;
    for (auto &reply : replies) {
        try {
            answers.append(runTask(std::move(reply)));
        } catch (const GoEngineException &error) {
            answers.append(QStringLiteral("? ") + error.message());
        }
    }
    EXPECT_EQ(answers, expected);
}

// The engine ends with the application, also when the application is killed.
TEST_F(Channel, TheEngineDiesWithTheApplication)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_ENGINE_CHILD_ROOT"), box.root());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=EngineChild.StartsAnEngineAndWaits")});
    QByteArray output;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            output += child.readAllStandardOutput();
            return output.contains("engine started");
        },
        std::chrono::seconds(60)))
        << output.constData() << child.readAllStandardError().constData();
    EXPECT_EQ(liveEnginesUsing(box.root()), 1);
    child.kill();
    child.waitForFinished();
    EXPECT_TRUE(testsupport::waitFor([&] { return liveEnginesUsing(box.root()) == 0; }));
}

// The child of the test above: starts an engine and waits to be killed.
TEST(EngineChild, StartsAnEngineAndWaits)
{
    const QString root = qEnvironmentVariable("QUORVEL_ENGINE_CHILD_ROOT");
    if (root.isEmpty())
        GTEST_SKIP() << "run by TheEngineDiesWithTheApplication";
    KataGoProcess channel(root + QStringLiteral("/child.log"));
    runTask(channel.start(EngineSandbox::standinPath(),
                          {QStringLiteral("gtp"), QStringLiteral("-model"),
                           root + QStringLiteral("/models/normal.bin.gz"), QStringLiteral("-config"),
                           root + QStringLiteral("/analysis.cfg")}));
    std::printf("engine started\n");
    std::fflush(stdout);
    testsupport::waitFor([] { return false; }, std::chrono::minutes(5));
}

TEST_F(Channel, ASearchThatEndsEarlyKeepsRepliesPaired)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_ANALYSIS_LINES", "2");
    start();
    auto search = channel.runAnalyze(QStringLiteral("kata-analyze black interval 5"), 400);
    auto after = channel.send(QStringLiteral("name"));
    const auto line = runTask(std::move(search));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->startsWith(QStringLiteral("info move ")));
    EXPECT_EQ(runTask(std::move(after)), QStringLiteral("KataGo"));
    EXPECT_EQ(runTask(channel.send(QStringLiteral("protocol_version"))), QStringLiteral("2"));
}

TEST_F(Channel, ASearchEndsAtOnceWhenTheProcessExits)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_AFTER_INFO", "2");
    start();
    QElapsedTimer clock;
    clock.start();
    const auto line = runTask(channel.runAnalyze(QStringLiteral("kata-analyze black interval 10"), 20000));
    EXPECT_LT(clock.elapsed(), 10000) << "the search waited out its budget after the exit";
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->startsWith(QStringLiteral("info move ")));
    EXPECT_EQ(engineFailureOf(channel.send(QStringLiteral("name"))), QStringLiteral("AI 引擎进程已退出（退出码 3）"));
    EXPECT_FALSE(entries().contains(QStringLiteral(">> protocol_version")));
}

TEST_F(Channel, KeepsTheLastErrorLinesAndLogsThemAll)
{
    const QString script = QStringLiteral("i=1; while [ $i -le 250 ]; do echo e$i >&2; i=$((i+1)); done; "
                                          "read line; printf '= fake\\n\\n'; read line");
    runTask(channel.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}));
    EXPECT_TRUE(testsupport::waitFor([&] {
        return !channel.stderrLines().isEmpty() && channel.stderrLines().back() == QStringLiteral("e250");
    }));
    ASSERT_EQ(channel.stderrLines().size(), 200);
    EXPECT_EQ(channel.stderrLines().front(), QStringLiteral("e51"));
    EXPECT_EQ(channel.stderrLines().back(), QStringLiteral("e250"));
    EXPECT_TRUE(entries().contains(QStringLiteral("!! e1")));
    runTask(channel.stop());
}

// An engine that floods its output is stopped at the first line past its cap, with a message
// that says so, however the line comes: whole, without end, or on the error output. A line at the
// cap is read.
TEST_F(Channel, ALinePastItsCapStopsTheEngine)
{
    const QString answersName = QStringLiteral("read l; printf '= KataGo\\n\\n'; read l; ");
    const QString tooLong = QStringLiteral("AI 引擎输出异常：一行超过 4 MB，已停止引擎");
    struct Case {
        const char *name;
        QString script;
        QString failure;
    };
    const Case cases[] = {
        {"a line past the cap", QStringLiteral("head -c 5000000 /dev/zero | tr '\\0' x; echo; read l"), tooLong},
        {"bytes without end", QStringLiteral("yes x | tr -d '\\n'"), tooLong},
        {"the error output", QStringLiteral("head -c 2000000 /dev/zero | tr '\\0' e >&2; read l"),
         QStringLiteral("AI 引擎输出异常：错误输出的一行超过 1 MB，已停止引擎")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runTask(channel.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), answersName + c.script}));
        EXPECT_EQ(engineFailureOf(channel.send(QStringLiteral("genmove black"))), c.failure);
        EXPECT_EQ(channel.status(), EngineStatus::error);
        EXPECT_EQ(engineFailureOf(channel.send(QStringLiteral("name"))), c.failure);
        EXPECT_TRUE(entries().contains(QStringLiteral("!! ") + c.failure));
    }

    const qsizetype cap = KataGoProcess::outputLineCap;
    runTask(channel
                .start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"),
                        answersName
                            + QStringLiteral("head -c %1 /dev/zero | tr '\\0' x; printf '\\n\\n'; read l").arg(cap)}));
    EXPECT_EQ(runTask(channel.send(QStringLiteral("genmove black"))).size(), cap);
    EXPECT_EQ(channel.status(), EngineStatus::ready);
    runTask(channel.stop());
}

// A reply that never ends, in short ordinary lines or in few long ones, stops the engine at its
// limit, far above KataGo's longest reply, instead of growing until the command's time limit;
// the reply at the limit is still read.
TEST_F(Channel, AReplyPastItsLimitStopsTheEngine)
{
    const QString answersName = QStringLiteral("read l; printf '= KataGo\\n\\n'; read l; ");
    // Lines that count a megabyte less one byte with their line break: eight fit in the reply of
    // 8 MB, nine do not.
    const qsizetype line = (1 << 20) - 2;
    const QString megabyteLines = QStringLiteral("head -c %1 /dev/zero | tr '\\0' x; echo; ").arg(line);
    struct Case {
        const char *name;
        QString script;
        EngineFailure::Stream stream;
        qsizetype size;
    };
    const Case cases[] = {
        {"endless short lines", QStringLiteral("yes 'ordinary engine output line'"), EngineFailure::Stream::replyLines,
         KataGoProcess::replyLineCap},
        {"nine lines of a megabyte",
         QStringLiteral("printf '= '; for i in 1 2 3 4 5 6 7 8 9; do %1done; read l").arg(megabyteLines),
         EngineFailure::Stream::reply, KataGoProcess::replyCap},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runTask(channel.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), answersName + c.script}));
        const auto failure = failureFacts(channel.send(QStringLiteral("genmove black")));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, EngineFailure::Kind::overLimit);
        EXPECT_EQ(failure->stream, c.stream);
        EXPECT_EQ(failure->size, c.size);
        EXPECT_EQ(failure->command, QStringLiteral("genmove black"));
        EXPECT_EQ(channel.status(), EngineStatus::error);
        EXPECT_TRUE(entries().contains(QStringLiteral("!! ") + failure->text()));
    }

    // The stand-in's endless reply, as the application meets it.
    box.setEnv("QUORVEL_FAKE_KATAGO_ENDLESS_ON", "genmove");
    start();
    EXPECT_EQ(engineFailureOf(channel.send(QStringLiteral("genmove black"))),
              QStringLiteral("AI 引擎输出异常：genmove black 的回复超过 10000 行，已停止引擎"));
    box.unsetEnv("QUORVEL_FAKE_KATAGO_ENDLESS_ON");

    runTask(channel.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"),
                           answersName
                               + QStringLiteral("printf '= '; for i in 1 2 3 4 5 6 7 8; do %1done; "
                                                "echo; read l")
                                     .arg(megabyteLines)}));
    EXPECT_EQ(runTask(channel.send(QStringLiteral("genmove black"))).size(), 8 * line + 7);
    EXPECT_EQ(channel.status(), EngineStatus::ready);
    runTask(channel.stop());
}

// An engine that answers every command but floods its error output: the transcript keeps the
// beginning and says what was dropped, and the flood stops the engine with a message that says
// so, within moments. A session of ordinary error lines keeps every one of them.
TEST_F(Channel, AFloodedErrorOutputStopsTheEngine)
{
    start();
    for (int i = 0; i < 20; ++i)
        runTask(channel.send(QStringLiteral("boardsize %1").arg(i % 2 ? 9 : 13), KataGoProcess::Wait::reload));
    ASSERT_TRUE(testsupport::waitFor([&] {
        return entries().count(QStringLiteral("!! Initializing board with boardXSize 13 boardYSize 13")) == 10;
    }));
    EXPECT_EQ(entries().count(QStringLiteral("!! Initializing board with boardXSize 9 boardYSize 9")), 10);
    EXPECT_FALSE(entries().join(QLatin1Char('\n')).contains(QStringLiteral("略去")));
    runTask(channel.stop());

    box.setEnv("QUORVEL_FAKE_KATAGO_FLOOD_ERRORS", "1");
    QElapsedTimer clock;
    clock.start();
    start();
    const QString flooded = QStringLiteral("AI 引擎输出异常：错误输出刷个不停（略去的已超过 16 MB），已停止引擎");
    // The engine answers meanwhile, until the flood stops it.
    QString failure;
    while (failure.isEmpty() && clock.elapsed() < 60000) {
        try {
            runTask(channel.send(QStringLiteral("play b D4"), KataGoProcess::Wait::quick));
            runTask(channel.send(QStringLiteral("undo"), KataGoProcess::Wait::quick));
        } catch (const GoEngineException &error) {
            failure = error.message();
        }
    }
    EXPECT_EQ(failure, flooded);
    EXPECT_EQ(channel.status(), EngineStatus::error);
    EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }));
    const QStringList log = entries();
    const qint64 size = QFileInfo(transcript).size();
    EXPECT_LT(size, 6 << 20);
    // The beginning, then the note where lines began to be dropped, what was dropped, the stop.
    EXPECT_TRUE(log.contains(QStringLiteral("!! WARNING: stand-in driver message 0, repeated without end")));
    const qsizetype from = log.indexOf(QStringLiteral("!! …… 输出太多，以下略去，直到它平息"));
    ASSERT_GE(from, 0);
    static const QRegularExpression dropped(QStringLiteral("^!! …… 略去了错误输出 \\d+ 行（1[67] MB）$"));
    EXPECT_EQ(log.indexOf(dropped), log.size() - 2) << qPrintable(log.mid(log.size() - 3).join(QLatin1Char('\n')));
    EXPECT_EQ(log.back(), QStringLiteral("!! ") + flooded);
}

TEST_F(Channel, TheTranscriptKeepsItsNewestPart)
{
    channel.setTranscriptCap(3000);
    start();
    for (int i = 0; i < 60; ++i)
        runTask(channel.send(QStringLiteral("komi %1.5").arg(i)));
    const QString text = EngineSandbox::readFile(transcript);
    EXPECT_LE(text.toUtf8().size(), 3000);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ")).match(text).hasMatch());
    EXPECT_EQ(transcriptCommands(transcript).last(), QStringLiteral("komi 59.5"));
    EXPECT_FALSE(text.contains(QStringLiteral("==== engine start ====")));
}

}  // namespace
