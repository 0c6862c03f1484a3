#include "engine/local_katago_engine.h"

#include "engine/katago_process.h"
#include "toolkit/regular_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString folderOf(const QString &file)
{
    return QFileInfo(file).absolutePath();
}

}  // namespace

LocalKataGoEngine::LocalKataGoEngine(QString enginePath, QString modelPath, QString humanModelPath, QString configPath,
                                     QString analysisConfigPath, EnginePlaces places)
    : enginePath_(std::move(enginePath)), modelPath_(std::move(modelPath)), humanModelPath_(std::move(humanModelPath)),
      configPath_(std::move(configPath)), analysisConfigPath_(std::move(analysisConfigPath)),
      places_(std::move(places)),
      // Both transcripts lie beside the play configuration.
      play_(new KataGoProcess(folderOf(configPath_) + QStringLiteral("/gtp_play.log"), this)),
      analysis_(new KataGoProcess(folderOf(configPath_) + QStringLiteral("/gtp_analysis.log"), this))
{
    for (KataGoProcess *process : {play_, analysis_}) {
        connect(process, &KataGoProcess::failed, this, [this, process] {
            // An engine with a failed process is given up whole (every later call fails until it
            // starts again): its other process ends now, not at the next start.
            if (const std::optional<EngineFailure> why = process->failure())
                (process == play_ ? analysis_ : play_)->endWithPartner(*why);
            Q_EMIT processFailed();
        });
    }
}

// The channels are children: destroying the engine kills both processes.
LocalKataGoEngine::~LocalKataGoEngine() = default;

EngineStatus LocalKataGoEngine::status() const
{
    const EngineStatus play = play_->status();
    const EngineStatus analysis = analysis_->status();
    if (play == EngineStatus::error || analysis == EngineStatus::error)
        return EngineStatus::error;
    if (thinking_)
        return EngineStatus::thinking;
    if (play == EngineStatus::ready && analysis == EngineStatus::ready)
        return EngineStatus::ready;
    if (play == EngineStatus::starting || analysis == EngineStatus::starting)
        return EngineStatus::starting;
    return EngineStatus::stopped;
}

QCoro::Task<> LocalKataGoEngine::start()
{
    const EngineStatus now = status();
    if (now == EngineStatus::ready || now == EngineStatus::starting || starting_)
        co_return;
    if (!QFileInfo(enginePath_).isFile())
        throw GoEngineException(QStringLiteral("找不到 AI 引擎：") + enginePath_);
    for (const QString &model : {modelPath_, humanModelPath_}) {
        if (!QFileInfo::exists(model))
            throw GoEngineException(QStringLiteral("找不到模型：") + model);
    }
    ensureConfig();
    writeAnalysisConfig();

    starting_ = true;
    heldSize_ = kataGoStartSize;
    std::exception_ptr failure;
    try {
        co_await startProcesses();
        // The start is over only when the play process has said what its networks are and taken
        // the rank: a process that dies meanwhile (while it loads its second network, say) fails
        // the start with its reason, it does not leave a dead engine that seems ready.
        co_await askRankSupport();
        co_await applyRank();
        throwIfFailed();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A start that fails half way stops what it started.
        auto stopping = stop();
        co_await stopping;
        starting_ = false;
        std::rethrow_exception(failure);
    }
    starting_ = false;
}

QCoro::Task<> LocalKataGoEngine::askRankSupport()
{
    // The networks loaded into the play process tell whether the ranks differ; an engine without
    // the command leaves it unknown until a rank is refused.
    // Only a refusal is an answer; any other failure is the process's and fails the caller.
    rankSupport_ = RankSupport::unknown;
    try {
        const QString reply = co_await play_->send(QStringLiteral("kata-get-models"), KataGoProcess::Wait::quick);
        rankSupport_ = parseModelsRankSupport(reply);
    } catch (const GoEngineException &error) {
        if (error.kind() != EngineFailure::Kind::refused)
            throw;
    }
}

QCoro::Task<> LocalKataGoEngine::startProcesses()
{
    const QStringList playArguments{QStringLiteral("gtp"),
                                    QStringLiteral("-model"),
                                    modelPath_,
                                    QStringLiteral("-human-model"),
                                    humanModelPath_,
                                    QStringLiteral("-config"),
                                    configPath_};
    const QStringList analysisArguments{QStringLiteral("gtp"), QStringLiteral("-model"), modelPath_,
                                        QStringLiteral("-config"), analysisConfigPath_};
    const QString marker = homeDataDirOf(configPath_) + QStringLiteral("/.engine_ready");

    if (QFileInfo::exists(marker)) {
        auto playStart = play_->start(enginePath_, playArguments);
        auto analysisStart = analysis_->start(enginePath_, analysisArguments);
        co_await awaitBoth(std::move(playStart), std::move(analysisStart));
        co_return;
    }
    // The first run starts one process after the other, so the engine's first-time set-up
    // (tuning, caches) is never done twice at once.
    co_await play_->start(enginePath_, playArguments);
    co_await analysis_->start(enginePath_, analysisArguments);
    QDir().mkpath(folderOf(marker));
    try {
        regular_file::writePrivate(marker, QByteArray());
    } catch (const regular_file::Error &) {
        // Without the marker the next start is one after the other again: slower, nothing more.
    }
}

QCoro::Task<> LocalKataGoEngine::stop()
{
    auto playStop = play_->stop();
    auto analysisStop = analysis_->stop();
    co_await playStop;
    co_await analysisStop;
}

QCoro::Task<> LocalKataGoEngine::setRank(HumanRank rank)
{
    rank_ = std::move(rank);
    if (play_->status() == EngineStatus::ready)
        co_await applyRank();
}

QCoro::Task<> LocalKataGoEngine::applyRank()
{
    QString note;
    try {
        co_await play_->send(QStringLiteral("kata-set-param humanSLProfile ") + rank_.profile,
                             KataGoProcess::Wait::quick);
    } catch (const GoEngineException &error) {
        // A refusal means the networks have no ranks; any other failure is the process's own.
        if (error.kind() != EngineFailure::Kind::refused)
            throw;
        note = QStringLiteral("设置段位失败(可忽略): ") + error.toString();
        rankSupport_ = RankSupport::unavailable;
    }
    if (!note.isEmpty())
        play_->appendStderrLine(note);
}

QCoro::Task<bool> LocalKataGoEngine::lowPowerMode()
{
    co_return false;
}

void LocalKataGoEngine::setTimings(const EngineTimings &timings)
{
    timings_ = timings;
    play_->setTimings(timings.channel);
    analysis_->setTimings(timings.channel);
}

void LocalKataGoEngine::cancelAnalysis()
{
    analysis_->setStopRequested(true);
}

void LocalKataGoEngine::resumeAnalysis()
{
    analysis_->setStopRequested(false);
}

std::optional<EngineFailure> LocalKataGoEngine::failure() const
{
    for (const KataGoProcess *process : {play_, analysis_}) {
        if (process->failure())
            return process->failure();
    }
    return std::nullopt;
}

std::optional<BackendInfo> LocalKataGoEngine::backendInfo() const
{
    return parseBackendBanner(play_->stderrLines());
}
