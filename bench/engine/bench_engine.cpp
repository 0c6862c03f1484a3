// Prints: microseconds to parse one kata-analyze line (10 candidates, movesOwnership and
// ownership, 19 x 19), GTP commands per second through the process channel with the stand-in
// engine, and the milliseconds of one judgement (a search with ownership on 9 x 9, default
// budget) against the stand-in when visits come fast (300 a line) and when they never reach the
// target (1 a line): the first tracks the visits, the second the budget.
#include "engine/gtp_parse.h"
#include "engine/katago_process.h"
#include "engine/local_katago_engine.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using testsupport::runTask;

namespace {

// Builds 361 space-separated numbers, one for each point of a 19 x 19 board. The remainder runs
// from 0 to 199, so the values stay between about -0.999 and 0.991. With salt 0, i = 3 gives (111
// - 100) / 100 + 0.0012345 = 0.1112345 before rounding to six significant digits. The small offset
// keeps the numbers from being short round ones, and the salt makes the lists differ.
QString ownershipValues(int salt)
{
    QStringList values;
    for (int i = 0; i < 361; ++i)
        values.append(QString::number(((i * 37 + salt * 11) % 200 - 100) / 100.0 + 0.0012345, 'g', 6));
    return values.join(QLatin1Char(' '));
}

// Joins ten candidate segments, visits falling from 100 to 37, and one root segment. Each carries
// its own 361 ownership values, so a parser meets 11 x 361 = 3971 of them in one line.
QString analysisLine()
{
    static const char *moves[] = {"D4", "Q16", "Q4", "D16", "C3", "R17", "K10", "C16", "R3", "Q3"};
    QStringList segments;
    for (int i = 0; i < 10; ++i) {
        segments.append(QStringLiteral("info move %1 visits %2 edgeVisits %2 utility -0.0322691 winrate 0.48525 "
                                       "scoreMean -0.247044 scoreStdev 30.5105 scoreLead -0.247044 scoreSelfplay "
                                       "-0.362511 prior 0.328099 lcb 0.493933 utilityLcb -0.00795761 weight 28 order %3 "
                                       "pv %1 E17 C3 D15 C15 D14 movesOwnership %4")
                            .arg(QLatin1String(moves[i]))
                            .arg(100 - i * 7)
                            .arg(i)
                            .arg(ownershipValues(i)));
    }
    return segments.join(QLatin1Char(' '))
           + QStringLiteral(" rootInfo visits 640 utility -0.0228754 winrate 0.488395 scoreMean -0.0921299 "
                            "scoreStdev 30.5526 scoreLead -0.0921299 weight 105.484 ownership ")
           + ownershipValues(99);
}

void ParseAnalysisLine(benchmark::State &state)
{
    const QString line = analysisLine();
    // Both parsers read the same line in each pass, so the reported time is their sum.
    for (auto _ : state) {
        auto eval = parseAnalysisLine(line, 19);
        auto suggestions = parseSuggestions(line, 19);
        benchmark::DoNotOptimize(eval);
        benchmark::DoNotOptimize(suggestions);
    }
    state.SetLabel(QStringLiteral("%1 characters").arg(line.size()).toStdString());
}
BENCHMARK(ParseAnalysisLine)->Unit(benchmark::kMicrosecond);

#ifdef QUORVEL_STANDIN_KATAGO
// The stand-in reads only that its networks exist, and its configuration's keys.
void writeFiles(const QStringList &paths, const QByteArray &content)
{
    for (const QString &path : paths) {
        // The file closes, and so flushes, at the end of each pass, before an engine is started on
        // it.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
}

void ChannelCommands(benchmark::State &state)
{
    // Declared before the channel, so the directory holding its log is removed after the channel
    // is destroyed.
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("normal.bin.gz"));
    const QString config = dir.filePath(QStringLiteral("analysis.cfg"));
    writeFiles({model, config}, "maxVisits = 50\n");
    KataGoProcess channel(dir.filePath(QStringLiteral("gtp_bench.log")));
    runTask(channel.start(QStringLiteral(QUORVEL_STANDIN_KATAGO),
                          {QStringLiteral("gtp"), QStringLiteral("-model"), model, QStringLiteral("-config"), config}));
    const int batch = 200;
    // The coroutine reaches batch and channel through the closure, not its own frame, so sendBatch
    // must outlive every task it returns.
    auto sendBatch = [&]() -> QCoro::Task<int> {
        for (int i = 0; i < batch; ++i) {
            // Named before the co_await: see "Temporaries in co_await expressions" in CONTRIBUTING.md.
            const QString command = i % 2 ? QStringLiteral("protocol_version") : QStringLiteral("komi 7.5");
            // Each command is awaited before the next is sent, so the rate includes a full round
            // trip per command.
            co_await channel.send(command);
        }
        co_return batch;
    };
    std::int64_t commands = 0;
    for (auto _ : state)
        commands += runTask(sendBatch());
    // The time column covers a batch of 200, while this rate counts single commands: 10 ms a batch
    // would show as 20,000 commands/s.
    state.counters["commands/s"] = benchmark::Counter(double(commands), benchmark::Counter::kIsRate);
    runTask(channel.stop());
}
// Wall time is needed because this process mostly waits for another one, which its own processor
// time would miss.
BENCHMARK(ChannelCommands)->Unit(benchmark::kMillisecond)->UseRealTime();

void Judgement(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("normal.bin.gz"));
    const QString human = dir.filePath(QStringLiteral("human.bin.gz"));
    writeFiles({model, human}, "placeholder");
    // The engine's processes inherit the stand-in's pace.
    qputenv("QUORVEL_FAKE_KATAGO_VISITS_PER_LINE", QByteArray::number(state.range(0)));
    LocalKataGoEngine engine(QStringLiteral(QUORVEL_STANDIN_KATAGO), model, human,
                             dir.filePath(QStringLiteral("quorvel_gtp.cfg")),
                             dir.filePath(QStringLiteral("quorvel_analysis.cfg")));
    runTask(engine.start());
    runTask(engine.newGame(9, 7.5));
    int visits = 0;
    for (auto _ : state) {
        const auto eval = runTask(engine.evaluate(true, Stone::black));
        // An evaluation without a result counts as 0 visits, and the counter shows the last pass
        // alone.
        visits = eval ? eval->visits : 0;
    }
    state.counters["visits"] = visits;
    state.counters["target"] = LocalKataGoEngine::evaluateVisits;
    state.counters["budget_ms"] = double(engine.timings().evaluateBudget.count());
    runTask(engine.stop());
    qunsetenv("QUORVEL_FAKE_KATAGO_VISITS_PER_LINE");
}
// The pass count is fixed at five because a judgement that runs to its budget is slow. Starting
// the engine lies outside the timed loop.
BENCHMARK(Judgement)->Arg(300)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the benchmarks run, since they drive processes
    // through Qt's event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
