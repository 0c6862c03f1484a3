#include "engine/katago_process.h"
#include "engine_sandbox.h"
#include "run_task.h"

#include <QElapsedTimer>
#include <QRegularExpression>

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
    testsupport::pumpEvents(std::chrono::milliseconds(100)); // the error output comes on its own channel
    static const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (==== engine start ====|!! |<< |>> )"));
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
        co_return (co_await channel.runAnalyze(QStringLiteral("kata-analyze black interval 20"), 200)).value_or(QStringLiteral("none"));
    }());
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    const QString exited = QStringLiteral("AI 引擎进程已退出 (code 7)");
    EXPECT_EQ(failures, (QStringList{QStringLiteral("genmove ") + exited, QStringLiteral("name ") + exited}));
    EXPECT_EQ(channel.status(), EngineStatus::stopped);

    // Until the next start, commands fail at once and searches give nothing at once.
    auto later = channel.send(QStringLiteral("name"));
    EXPECT_TRUE(later.isReady());
    EXPECT_EQ(engineFailureOf(std::move(later)), exited);
    auto search = channel.runAnalyze(QStringLiteral("kata-analyze black interval 20"), 200);
    EXPECT_TRUE(search.isReady());
    EXPECT_EQ(runTask(std::move(search)), std::nullopt);

    box.unsetEnv("QUORVEL_FAKE_KATAGO_CRASH_ON");
    start();
    EXPECT_EQ(runTask(channel.send(QStringLiteral("protocol_version"))), QStringLiteral("2"));
    EXPECT_EQ(entries().count(QStringLiteral("==== engine start ====")), 2);
}

TEST_F(Channel, StartFailures)
{
    try {
        runTask(channel.start(box.root() + QStringLiteral("/missing/katago"), arguments()));
        ADD_FAILURE() << "a missing program started";
    } catch (const GoEngineException &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("启动 AI 引擎失败：")));
        EXPECT_TRUE(error.message().contains(QStringLiteral("No such file"))) << qPrintable(error.message());
    }
    EXPECT_EQ(channel.status(), EngineStatus::error);

    box.setEnv("QUORVEL_FAKE_KATAGO_EXIT_AT_START", "5");
    try {
        start();
        ADD_FAILURE() << "a process that died at start counted as started";
    } catch (const GoEngineException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("AI 引擎进程已退出 (code 5)"));
    }
    EXPECT_EQ(channel.status(), EngineStatus::stopped);

    // An error reply to "name" fails the start and leaves no process behind.
    box.unsetEnv("QUORVEL_FAKE_KATAGO_EXIT_AT_START");
    box.setEnv("QUORVEL_FAKE_KATAGO_ERROR_ON", "name");
    try {
        start();
        ADD_FAILURE() << "an error reply to name counted as started";
    } catch (const GoEngineException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("stand-in failure"));
    }
    EXPECT_EQ(liveEngineChildren(), 0);
    EXPECT_EQ(engineFailureOf(channel.send(QStringLiteral("name"))), QStringLiteral("引擎未启动"));
}

TEST_F(Channel, StopEndsTheProcessAndFailsWhatWaits)
{
    EXPECT_EQ(engineFailureOf(channel.send(QStringLiteral("name"))), QStringLiteral("引擎未启动"));
    box.setEnv("QUORVEL_FAKE_KATAGO_HANG_ON", "genmove");
    start();
    auto hanging = channel.send(QStringLiteral("genmove black"));
    auto queued = channel.send(QStringLiteral("name"));
    testsupport::pumpEvents(std::chrono::milliseconds(100));
    runTask(channel.stop());
    EXPECT_EQ(channel.status(), EngineStatus::stopped);
    EXPECT_EQ(engineFailureOf(std::move(hanging)), QStringLiteral("AI 引擎进程已退出 (code -15)"));
    EXPECT_EQ(engineFailureOf(std::move(queued)), QStringLiteral("AI 引擎进程已退出 (code -15)"));
    EXPECT_EQ(engineFailureOf(channel.send(QStringLiteral("name"))), QStringLiteral("引擎未启动"));
    EXPECT_EQ(liveEngineChildren(), 0);
}

TEST_F(Channel, StopKillsAProcessThatIgnoresTermination)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_IGNORE_TERM", "1");
    start();
    auto waiting = channel.send(QStringLiteral("name"));
    runTask(channel.stop());
    EXPECT_EQ(engineFailureOf(std::move(waiting)), QStringLiteral("AI 引擎进程已退出 (code -9)"));
    EXPECT_EQ(liveEngineChildren(), 0);
}

TEST_F(Channel, TimedSearchOwnsTheOutputUntilItsClosingCommand)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_LOG", commandLog);
    start();
    auto search = channel.runAnalyze(QStringLiteral("kata-analyze black interval 10 ownership true"), 250);
    // Sent during the search: written after the closing command's reply, with its own reply.
    auto name = channel.send(QStringLiteral("name"));
    const auto line = runTask(std::move(search));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->startsWith(QStringLiteral("info move "))) << qPrintable(line->left(40));
    EXPECT_TRUE(line->contains(QStringLiteral(" ownership ")));
    EXPECT_EQ(runTask(std::move(name)), QStringLiteral("KataGo"));
    EXPECT_FALSE(channel.analyzing());

    const QStringList log = entries();
    const qsizetype sent = log.indexOf(QStringLiteral(">> kata-analyze black interval 10 ownership true  [analyze 250ms +8000ms 宽限]"));
    ASSERT_GE(sent, 0) << qPrintable(log.join(QLatin1Char('\n')).left(2000));
    EXPECT_EQ(log.indexOf(QStringLiteral(">> protocol_version")), sent + 1) << "no search line is logged during the wait";
    EXPECT_EQ(transcriptCommands(transcript).mid(1),
              (QStringList{QStringLiteral("kata-analyze black interval 10 ownership true  [analyze 250ms +8000ms 宽限]"),
                           QStringLiteral("protocol_version"), QStringLiteral("name")}));
    EXPECT_EQ(EngineSandbox::readFile(commandLog),
              QStringLiteral("name\nkata-analyze black interval 10 ownership true\nprotocol_version\nname\n"));
}

TEST_F(Channel, TheStopFlagEndsASearchAndRefusesTheNext)
{
    box.setEnv("QUORVEL_FAKE_KATAGO_LOG", commandLog);
    start();
    auto search = channel.runAnalyze(QStringLiteral("kata-analyze black interval 10"), 20000);
    testsupport::pumpEvents(std::chrono::milliseconds(350));
    channel.setStopRequested(true);
    const auto line = runTask(std::move(search), std::chrono::milliseconds(5000));
    EXPECT_TRUE(line);
    const QStringList log = entries();
    const auto stopped = log.filter(QStringLiteral("   analyze 被叫停（"));
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^   analyze 被叫停（[34]00ms）$")).match(stopped[0]).hasMatch()) << qPrintable(stopped[0]);
    EXPECT_EQ(log.filter(QStringLiteral("宽限 ")).size(), 0);
    EXPECT_EQ(transcriptCommands(transcript).last(), QStringLiteral("protocol_version"));

    EXPECT_EQ(runTask(channel.runAnalyze(QStringLiteral("kata-analyze white interval 10"), 250)), std::nullopt);
    EXPECT_EQ(entries().last(), QStringLiteral(">> kata-analyze white interval 10  [analyze 已被叫停，不发]"));
    channel.setStopRequested(false);
    EXPECT_EQ(runTask(channel.send(QStringLiteral("protocol_version"))), QStringLiteral("2"));
    EXPECT_FALSE(EngineSandbox::readFile(commandLog).contains(QStringLiteral("white")));
}

TEST_F(Channel, ASearchWithoutLinesWaitsTheGraceAndKeepsRepliesPaired)
{
    // The engine refuses the search: its error reply and empty line come during the wait.
    box.setEnv("QUORVEL_FAKE_KATAGO_ERROR_ON", "kata-analyze");
    start();
    auto search = channel.runAnalyze(QStringLiteral("kata-analyze black interval 10"), 100);
    auto after = channel.send(QStringLiteral("name"));
    EXPECT_EQ(runTask(std::move(search)), std::nullopt);
    EXPECT_EQ(runTask(std::move(after)), QStringLiteral("KataGo"));
    EXPECT_EQ(runTask(channel.send(QStringLiteral("protocol_version"))), QStringLiteral("2"));
    EXPECT_TRUE(entries().contains(QStringLiteral("   analyze 宽限 8000ms 后仍无结果")));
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
    EXPECT_EQ(engineFailureOf(channel.send(QStringLiteral("name"))), QStringLiteral("AI 引擎进程已退出 (code 3)"));
    EXPECT_FALSE(entries().contains(QStringLiteral(">> protocol_version")));
}

TEST_F(Channel, KeepsTheLastErrorLinesAndLogsThemAll)
{
    const QString script = QStringLiteral("i=1; while [ $i -le 250 ]; do echo e$i >&2; i=$((i+1)); done; "
                                          "read line; printf '= fake\\n\\n'; read line");
    runTask(channel.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}));
    testsupport::pumpEvents(std::chrono::milliseconds(200));
    ASSERT_EQ(channel.stderrLines().size(), 200);
    EXPECT_EQ(channel.stderrLines().front(), QStringLiteral("e51"));
    EXPECT_EQ(channel.stderrLines().back(), QStringLiteral("e250"));
    EXPECT_TRUE(entries().contains(QStringLiteral("!! e1")));
    runTask(channel.stop());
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

} // namespace
