// The commands that bring both processes to the controller's game, and the engine's own move.
#include "engine/local_katago_engine.h"

#include "engine/katago_process.h"

QCoro::Task<> LocalKataGoEngine::sendBoth(QString command)
{
    // Both processes work at once; a failure is reported when both have answered. Every command
    // sent to both is one the engine answers at once.
    auto onPlay = play_->send(command, KataGoProcess::Wait::quick);
    auto onAnalysis = analysis_->send(command, KataGoProcess::Wait::quick);
    co_await awaitBoth(std::move(onPlay), std::move(onAnalysis));
}

QCoro::Task<> LocalKataGoEngine::newGame(int boardSize, double komi)
{
    throwIfFailed();
    boardSize_ = boardSize;
    playedColors_.clear();
    // A board of another size may make KataGo load its network again, as long as at start; the
    // same size it answers at once.
    const auto sizeWait = boardSize == heldSize_ ? KataGoProcess::Wait::quick : KataGoProcess::Wait::reload;
    for (KataGoProcess *process : {play_, analysis_}) {
        co_await process->send(QStringLiteral("boardsize %1").arg(boardSize), sizeWait);
        co_await process->send(QStringLiteral("komi ") + formatKomi(komi), KataGoProcess::Wait::quick);
        co_await process->send(QStringLiteral("clear_board"), KataGoProcess::Wait::quick);
    }
    heldSize_ = boardSize;
    co_await applyRank();
}

QCoro::Task<> LocalKataGoEngine::setPosition(std::vector<PlacedStone> stones)
{
    throwIfFailed();
    playedColors_.clear();
    if (stones.empty()) {
        co_await sendBoth(QStringLiteral("clear_board"));
        co_return;
    }
    QStringList parts;
    for (const PlacedStone &stone : stones)
        parts << colorWord(stone.stone) << toGtp(stone.point);
    co_await sendBoth(QStringLiteral("set_position ") + parts.join(QLatin1Char(' ')));
}

QCoro::Task<> LocalKataGoEngine::playMove(Stone color, std::optional<Point> point)
{
    throwIfFailed();
    const QString vertex = point ? toGtp(*point) : QStringLiteral("pass");
    co_await sendBoth(QStringLiteral("play ") + colorWord(color) + QLatin1Char(' ') + vertex);
    playedColors_.push_back(color);
}

QCoro::Task<> LocalKataGoEngine::undo(int count)
{
    throwIfFailed();
    for (int i = 0; i < count; ++i) {
        co_await sendBoth(QStringLiteral("undo"));
        if (!playedColors_.empty())
            playedColors_.pop_back();
    }
}

QCoro::Task<EngineMove> LocalKataGoEngine::genMove(Stone color)
{
    throwIfFailed();
    thinking_ = true;
    struct ClearThinking {
        bool &flag;
        ~ClearThinking() { flag = false; }
    } clear{thinking_};

    const QString word = colorWord(color);
    const QString reply = (co_await play_->send(QStringLiteral("genmove ") + word)).trimmed();
    const QString lower = reply.toLower();
    if (lower == QStringLiteral("resign"))
        co_return EngineMove{std::nullopt, true};
    if (lower == QStringLiteral("pass")) {
        co_await analysis_->send(QStringLiteral("play ") + word + QStringLiteral(" pass"), KataGoProcess::Wait::quick);
        playedColors_.push_back(color);
        co_return EngineMove{std::nullopt, false};
    }
    const Point point = fromGtp(reply, boardSize_);
    co_await analysis_->send(QStringLiteral("play ") + word + QLatin1Char(' ') + reply, KataGoProcess::Wait::quick);
    playedColors_.push_back(color);
    co_return EngineMove{point, false};
}

Stone LocalKataGoEngine::sideToMove() const
{
    return playedColors_.empty() ? Stone::black : opponent(playedColors_.back());
}
