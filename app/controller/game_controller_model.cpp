#include "controller/game_controller.h"

#include "controller/engine_driver.h"
#include "controller/review_board.h"

#include "engine/engine_bootstrap.h"
#include "services/account/auth_service.h"
#include "services/device/device_service.h"
#include "services/llm/llm_texts.h"
#include "toolkit/tasks.h"

#include <QDate>
#include <QJsonObject>
#include <QTimer>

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

namespace {

GameController::EngineFactory orBundled(GameController::EngineFactory factory)
{
    if (factory)
        return factory;
    return []() -> QCoro::Task<std::unique_ptr<GoEngine>> { co_return co_await createBundledEngine(); };
}

}  // namespace

GameController::GameController(EngineFactory engineFactory, QObject *parent)
    : toolkit::ChangeNotifier(parent), driver_(std::make_unique<EngineDriver>(orBundled(std::move(engineFactory)))),
      review_(std::make_unique<ReviewBoard>(*driver_)), background_(driver_->lease())
{
    services_.currentUserId = [] { return AuthService::instance().userId(); };
    services_.listenerName = [] {
        const AuthService &auth = AuthService::instance();
        return llm_texts::listenerName(auth.nickname(), auth.birthday(), QDate::currentDate());
    };
    services_.reportEvent = [](const QString &event, const QVariantMap &payload) {
        toolkit::startDetached(DeviceService::instance().reportEvent(event, QJsonObject::fromVariantMap(payload)),
                               "DeviceService.reportEvent");
    };
    services_.reportPerf = [](const QString &kind, int visits, qint64 durationMs) {
        toolkit::startDetached(DeviceService::instance().reportPerf(kind, visits, durationMs),
                               "DeviceService.reportPerf");
    };
    // The background builds the coach's facts of each move; it runs only while it is enabled.
    moveFacts_ = [this](const std::vector<Move> &moves, int n, const std::function<bool()> &cancelled) {
        return moveFactsOnEngine(moves, n, cancelled);
    };
    state_ = GameState::fresh(size_, komi_);
    background_.setHost(backgroundHost());
    connectEngineDriver();
    connectReviewBoard();
}

void GameController::connectEngineDriver()
{
    EngineDriver::Host host;
    host.changed = [this] { notifyListeners(); };
    host.rank = [this] { return rank_; };
    host.rankKnown = [this](RankSupport support) { rankSupport_ = support; };
    host.clearError = [this] { clearError(); };
    host.showError = [this](QString text, const std::exception_ptr &failure) { showError(std::move(text), failure); };
    host.errorShown = [this] { return errorMessage_.has_value(); };
    host.showFailure = [this](const EngineFailure &facts) {
        errorMessage_ = facts.text();
        errorFailure_ = facts;
    };
    host.reportEvent = [this](const QString &event, const QVariantMap &payload) {
        if (services_.reportEvent)
            services_.reportEvent(event, payload);
    };
    driver_->setHost(std::move(host));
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
    review_->dropVariation();
    driver_->dispose();
}

// ---------------------------------------------------------------------------------------------
// The resets
// ---------------------------------------------------------------------------------------------

void GameController::positionChanged(std::optional<Point> lastMove)
{
    state_.position = PositionState::of(*state_.game, lastMove);
}

void GameController::replaceGame(GameState next)
{
    // A set-up under way edits the board of the game being replaced: a game that arrives meanwhile
    // (a new game, a loaded record or the other mode's game that was still waiting) cancels it first,
    // so the old game gets its own board back (it may be kept for the other mode) and the set-up's
    // backup never lands on the new one.
    if (setup_.active)
        cancelSetup();
    // An AI turn still waiting on the engine was for the game it replaces.
    leaveAiTurn();
    // A line shown over the board was drawn for the game it replaces.
    review_->dropVariation();
    state_ = std::move(next);
    size_ = state_.game->size();
    komi_ = state_.game->komi();
    session_ = GameSession{};
    endSessionWork();
}

void GameController::startOver()
{
    // The coach is still told what happened on this board before (a problem tried, then restarted).
    GameSession next;
    next.events = std::move(session_.events);
    session_ = std::move(next);
    endSessionWork();
}

void GameController::endSessionWork()
{
    // Work begun for the game as it was drops its answer: an AI turn, a request, a background job,
    // a whole-game run.
    gameGeneration_.advance();
    analysisRuns_.advance();
    // The facts are keyed by the moves alone: another game (or another set-up) with the same
    // opening would find entries that are not its own.
    background_.forget();
    // The engine holds none of the new game until it is replayed there: counts kept from the old
    // game would pass for it as soon as its move count and epoch happen to match.
    belief().gameUnknown();
}

std::pair<QString, QString> GameController::playerNames() const
{
    if (mode_ == GameMode::freePlay)
        return {QStringLiteral("黑方"), QStringLiteral("白方")};
    const QString human = services_.listenerName ? services_.listenerName() : QStringLiteral("棋友");
    const std::optional<HumanRank> played = playedRank();
    const QString ai =
        played ? QStringLiteral("栖岚围棋 AI（") + played->label + QStringLiteral("）") : QStringLiteral("栖岚围棋 AI");
    return state_.humanColor == Stone::black ? std::pair{human, ai} : std::pair{ai, human};
}
