// Prints: requests per second through the request layer to the stand-in backend on loopback
// (one at a time, and 16 in flight), with a temporary HOME pointing the application at it.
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

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TempHome home;
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
