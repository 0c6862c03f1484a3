// Prints: requests per second through the request layer to the stand-in backend on loopback
// (one at a time, and 16 in flight), with a temporary HOME pointing the application at it; and the
// lines per second a streamed answer hands out, for a short answer and for one of about 2 MB (a line
// of the long one must cost no more than a line of the short one), read after the whole answer has
// arrived, as when the interface thread was busy while it came.
#include "run_task.h"
#include "services/backend/backend_request.h"
#include "standin_backend_client.h"
#include "temp_home.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using testsupport::runTask;

namespace {

const testsupport::StandinBackend *standinBackend = nullptr;

const QString kPath = QStringLiteral("/api/quorvel/stat/event");

backend::Request report()
{
    return backend::Request::postJson(kPath,
                                      QJsonDocument(QJsonObject{{QStringLiteral("deviceId"), QStringLiteral("bench")},
                                                                {QStringLiteral("event"),
                                                                 QStringLiteral("game_start")}}));
}

void SequentialRequests(benchmark::State &state)
{
    for (auto _ : state) {
        const backend::Response response = runTask(backend::send(report()));
        benchmark::DoNotOptimize(response.status);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SequentialRequests)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

QCoro::Task<int> batch(int count)
{
    std::vector<QCoro::Task<backend::Response>> running;
    for (int i = 0; i < count; ++i)
        running.push_back(backend::send(report()));
    int ok = 0;
    for (auto &task : running)
        ok += (co_await std::move(task)).status == 200;
    co_return ok;
}

void ConcurrentRequests(benchmark::State &state)
{
    const int inFlight = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(runTask(batch(inFlight)));
    state.SetItemsProcessed(state.iterations() * inFlight);
}
BENCHMARK(ConcurrentRequests)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

QCoro::Task<int> countLines(backend::ResponseStream *stream)
{
    int lines = 0;
    while (co_await stream->nextLine())
        ++lines;
    co_return lines;
}

void StreamedLines(benchmark::State &state)
{
    const QString path = QStringLiteral("/api/quorvel/bench/lines");
    QString body;
    for (int i = 0; i < state.range(0); ++i)
        body += QStringLiteral("data: {\"delta\":\"第%1段，黑棋稳健。\"}\n").arg(i);
    backend::Request request = backend::Request::get(path);
    request.maxBody = 4 * 1024 * 1024;
    std::int64_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        standinBackend->script(QStringLiteral("GET"), path, QJsonObject{{QStringLiteral("body"), body}});
        std::unique_ptr<backend::ResponseStream> stream = runTask(backend::ResponseStream::open(request));
        testsupport::pumpEvents(std::chrono::milliseconds(300));  // the whole answer is in
        state.ResumeTiming();
        lines += runTask(countLines(stream.get()));
    }
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(StreamedLines)->Arg(2000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TempHome home;
    testsupport::StandinBackend standin;
    standin.pointApplicationHere();
    standinBackend = &standin;
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
