/*
 * Collects the engine's facts that go with a chat question and appends them to one text, in a
 * fixed order: position, candidate moves, trials of named points, review of the game, recent
 * moves. Each stage first writes its progress into the session's hint. The controller and the
 * session may be destroyed while a stage is awaited, so both guarded pointers are tested again
 * before they are next used.
 */
#include "ui/chat/question_brief.h"

#include "coach/board_brief.h"
#include "coach/fact_sheets.h"
#include "coach/question_context.h"
#include "controller/game_controller.h"
#include "ui/chat/chat_session.h"

namespace chat_context {

std::optional<QString> toolContext(const ChatSession &session)
{
    return QuestionContext::toolContext(session.lastSuggestSnapshot, session.lastEvalSnapshot);
}

void setHint(ChatSession &session, std::optional<QString> hint)
{
    if (session.hint == hint)
        return;
    session.mutate([&] { session.hint = std::move(hint); });
}

// Arguments are taken by value because the coroutine may still be suspended when the caller's own
// variables are gone. The points are tried one after another, each with its own hint, and their
// facts are joined in the order found.
QCoro::Task<QString> whatIf(QPointer<GameController> controller, QPointer<ChatSession> session, QString question)
{
    if (!controller || !controller->game())
        co_return QString();
    const std::vector<Point> points = QuestionContext::coordsInQuestion(question, controller->size());
    QString text;
    for (const Point &point : points) {
        // The previous round's await may have outlived either object; the loop then ends and what
        // was gathered so far is returned.
        if (!controller || !session)
            break;
        setHint(*session, QStringLiteral("正在试算 ") + QString::fromStdString(coordLabel(point, controller->size()))
                              + QStringLiteral("…"));
        // Read afresh for each point, since the variation on the board can change during an await.
        QuestionContext::Shown shown;
        shown.variation = controller->variationMoves();
        shown.variationFirstColor = controller->variationFirstColor();
        shown.variationStep = controller->variationStep();
        shown.variationOffset = controller->variationOffset();
        // The deep analysis takes precedence; the ordinary suggestions serve when it is absent or
        // empty. With neither, firstSuggestion keeps its initial value.
        if (const std::optional<PositionAnalysis> deep = controller->deepAnalysis(); deep && !deep->suggestions.empty())
            shown.firstSuggestion = deep->suggestions.front().point;
        else if (!controller->suggestions().empty())
            shown.firstSuggestion = controller->suggestions().front().point;
        // A move number in the question is looked up only while a variation is shown.
        const std::optional<int> nth = shown.variation.empty() ? std::nullopt : QuestionContext::nthMove(question);
        const QuestionContext::Trial trial = QuestionContext::trialFor(shown, nth);
        const std::optional<QString> facts =
            co_await controller->whatIfFacts(point, trial.compare, trial.prefix, trial.color, trial.title);
        // A point without facts adds nothing, and the remaining points are still tried.
        if (facts && !facts->isEmpty())
            text += *facts;
    }
    co_return text;
}

QCoro::Task<std::optional<QString>> brief(QPointer<GameController> controller, QPointer<ChatSession> session,
                                          QString question)
{
    // Tests the session itself, because it is also called on paths where the session may be the
    // object that is gone.
    auto clearHint = [&] {
        if (session)
            setHint(*session, std::nullopt);
    };
    try {
        if (!controller || !session)
            co_return std::nullopt;
        setHint(*session, QStringLiteral("正在分析局面…"));
        const std::optional<PositionAnalysis> analysis = co_await controller->quietDeepAnalyze();
        // The zone and board texts are built on the ownership values, so an analysis without them
        // ends the brief. The game is tested again because it may have been closed during the
        // analysis.
        if (!controller || !session || !analysis || !analysis->eval.ownership || !controller->game()) {
            clearHint();
            co_return std::nullopt;
        }
        const GoBoard board = controller->game()->board();
        const int size = controller->size();
        const std::vector<double> &ownership = *analysis->eval.ownership;
        QString text = BoardBrief::zoneOverview(ownership, size) + QLatin1Char('\n');
        text += BoardBrief::build(board, size, ownership);
        const Stone toMove = controller->game()->toPlay();
        // The last argument is the number of the coming move: after 30 moves it is 31.
        const QStringList candidates =
            GameController::candidateFacts(*analysis, board, size, toMove, int(controller->game()->moves().size()) + 1);
        if (!candidates.isEmpty())
            text += QStringLiteral("【引擎当前推荐（轮到")
                    + (toMove == Stone::black ? QStringLiteral("黑") : QStringLiteral("白"))
                    + QStringLiteral("棋）】\n") + candidates.join(QString());
        text += co_await whatIf(controller, session, question);
        // whatIf() returns a partial text when an object vanishes, so the loss has to be detected
        // here.
        if (!controller || !session) {
            clearHint();
            co_return std::nullopt;
        }
        // Also replaces the hint that the last trial left behind.
        setHint(*session, QStringLiteral("正在回顾整局…"));
        const std::optional<std::vector<MoveAnalysis>> review = co_await controller->ensureLiveReview();
        if (!controller || !session) {
            clearHint();
            co_return std::nullopt;
        }
        // A missing review, or one of fewer than two moves, only leaves its section out; the brief
        // goes on.
        if (review && review->size() >= 2) {
            text += controller->liveReviewFacts(*review);
            // The worst move needs a further await, so it is worked out just for questions about
            // the whole game.
            if (QuestionContext::asksAboutGame(question)) {
                setHint(*session, QStringLiteral("正在推演那手棋的得失…"));
                const std::optional<QString> worst = co_await controller->worstMoveFacts(*review);
                if (!controller || !session) {
                    clearHint();
                    co_return std::nullopt;
                }
                if (worst)
                    text += *worst;
            }
        }
        text += controller->recentMoveFacts();
        text += controller->timelineFacts();
        clearHint();
        co_return text;
    } catch (...) {
        // An exception from any stage ends here, and the text gathered before it is discarded.
        clearHint();
        co_return std::nullopt;
    }
}

}  // namespace chat_context
