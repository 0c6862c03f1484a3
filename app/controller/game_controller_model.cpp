#include "controller/game_controller.h"

#include "engine/engine_bootstrap.h"
#include "services/account/auth_service.h"
#include "services/device/device_service.h"
#include "services/llm/llm_texts.h"
#include "toolkit/tasks.h"

#include <QDate>
#include <QJsonObject>
#include <QTimer>

QString toString(GameMode mode)
{
    return mode == GameMode::vsAI ? QStringLiteral("GameMode.vsAI") : QStringLiteral("GameMode.freePlay");
}

QString nameOf(StoneLabelMode mode)
{
    switch (mode) {
    case StoneLabelMode::moveNumber:
        return QStringLiteral("moveNumber");
    case StoneLabelMode::coordinate:
        return QStringLiteral("coordinate");
    case StoneLabelMode::none:
        break;
    }
    return QStringLiteral("none");
}

QString toString(StoneLabelMode mode)
{
    return QStringLiteral("StoneLabelMode.") + nameOf(mode);
}

GameController::GameController(EngineFactory engineFactory, QObject *parent)
    : toolkit::ChangeNotifier(parent), currentUserId([] { return AuthService::instance().userId(); }), listenerName([] {
          const AuthService &auth = AuthService::instance();
          return llm_texts::listenerName(auth.nickname(), auth.birthday(), QDate::currentDate());
      }),
      reportEvent([](const QString &event, const QVariantMap &payload) {
          toolkit::startDetached(DeviceService::instance().reportEvent(event, QJsonObject::fromVariantMap(payload)),
                                 "DeviceService.reportEvent");
      }),
      reportPerf([](const QString &kind, int visits, qint64 durationMs) {
          toolkit::startDetached(DeviceService::instance().reportPerf(kind, visits, durationMs),
                                 "DeviceService.reportPerf");
      }),
      engineFactory_(std::move(engineFactory))
{
    if (!engineFactory_)
        engineFactory_ = []() -> QCoro::Task<std::unique_ptr<GoEngine>> { co_return co_await createBundledEngine(); };
    state_ = GameState::fresh(size, komi);
    connect(&variation_, &VariationPlayer::advanced, this, [this] { notifyListeners(); });
    background_.setHost(backgroundHost());
    // The background builds the coach's facts of each move; it runs only while it is enabled.
    moveFacts = [](GameController &controller, const std::vector<Move> &moves, int n,
                   const std::function<bool()> &cancelled) {
        return controller.moveFactsOnEngine(moves, n, cancelled);
    };
}

GameController::~GameController()
{
    dispose();
}

void GameController::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    variation_.stop();
    for (QTimer **timer : {&engineStartingTimer, &engineFirstRunTimer}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->deleteLater();
            *timer = nullptr;
        }
    }
    if (engine) {
        // The stop runs on after the controller is gone; it keeps its own reference to the engine.
        auto stopping = [](std::shared_ptr<GoEngine> e) -> QCoro::Task<> { co_await e->stop(); };
        toolkit::startDetached(stopping(std::exchange(engine, {})), "引擎停止");
    }
}

std::pair<QString, QString> GameController::playerNames() const
{
    if (mode == GameMode::freePlay)
        return {QStringLiteral("黑方"), QStringLiteral("白方")};
    const QString human = listenerName ? listenerName() : QStringLiteral("棋友");
    const std::optional<HumanRank> played = playedRank();
    const QString ai =
        played ? QStringLiteral("栖岚围棋 AI（") + played->label + QStringLiteral("）") : QStringLiteral("栖岚围棋 AI");
    return humanColor == Stone::black ? std::pair{human, ai} : std::pair{ai, human};
}
