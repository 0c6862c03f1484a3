/*
 * Gathers what the language model is told about a game. boardContext is a plain snapshot, while
 * brief is a coroutine that appends engine facts section by section: position, candidates, trials
 * through whatIf, review, recent moves and timeline. The controller may be destroyed while an
 * engine call is awaited, so both coroutines hold it in a QPointer and test that before using it
 * again. Progress goes out through the hint, which whatIf sets and leaves for brief to replace or
 * clear.
 */
#include "controller/chat_context.h"

#include "coach/board_brief.h"
#include "coach/question_context.h"

#include <QPointer>

namespace chatcontext {

QString boardContext(const GameController &c)
{
    QuestionContext::Board b;
    b.size = c.size;
    b.komi = c.komi;
    b.vsAI = c.mode == GameMode::vsAI;
    b.rankLabel = c.rank.label;
    b.humanColor = c.humanColor;
    b.moves = c.game->moves();
    b.toPlay = c.game->toPlay();
    b.capturedByBlack = c.capturedByBlack;
    b.capturedByWhite = c.capturedByWhite;
    b.isOver = c.isOver();
    // A game still going on leaves the result text at its default.
    if (b.isOver)
        b.resultText = c.resultText();
    b.situation = c.situationBrief();
    b.localProblem = c.isLocalProblem();
    b.positionEval = c.positionEval;
    b.variation = c.variationBrief();
    b.events = c.eventsBrief();
    return QuestionContext::boardContext(b);
}

QCoro::Task<QString> whatIf(GameController &controller, QString question, Hint hint)
{
    QPointer<GameController> c(&controller);
    const std::vector<Point> points = QuestionContext::coordsInQuestion(question, c->size);
    QString text;
    for (const Point &p : points) {
        // The trial of the previous point was awaited, so the controller may be gone; the facts
        // found so far are still returned.
        if (!c)
            break;
        hint(QStringLiteral("正在试算 ") + BoardBrief::gtpCoord(p.x, p.y, c->size) + QStringLiteral("…"));
        // Read afresh for each point, since the screen can change while the previous trial is
        // awaited.
        QuestionContext::Shown shown;
        shown.variation = c->variationMoves;
        shown.variationFirstColor = c->variationFirstColor;
        shown.variationStep = c->variationStep;
        shown.variationOffset = c->variationOffset;
        // A deep analysis with suggestions takes precedence over the ordinary ones; with neither,
        // no first suggestion is set.
        if (const auto deep = c->deepAnalysis(); deep && !deep->suggestions.empty())
            shown.firstSuggestion = deep->suggestions.front().point;
        else if (!c->suggestions.empty())
            shown.firstSuggestion = c->suggestions.front().point;
        // A move number names a variation stone by its label; it matters only with a variation.
        const std::optional<int> nth =
            shown.variation.empty() ? std::nullopt : QuestionContext::nthMove(question);
        QuestionContext::Trial trial = QuestionContext::trialFor(shown, nth);
        const std::optional<QString> facts = co_await c->whatIfFacts(p, trial.compare, std::move(trial.prefix),
                                                                     trial.color, trial.title);
        // A trial without facts adds nothing, and the next point is still tried.
        if (facts && !facts->isEmpty())
            text += *facts;
    }
    co_return text;
}

QCoro::Task<std::optional<QString>> brief(GameController &controller, QString question, Hint hint)
{
    QPointer<GameController> c(&controller);
    try {
        hint(QStringLiteral("正在分析局面…"));
        const std::optional<PositionAnalysis> analysis = co_await c->quietDeepAnalyze();
        // The ownership map is dereferenced below, so a missing one ends the brief here. The
        // pointer is tested first because the analysis was awaited.
        if (!c || !analysis || !analysis->eval.ownership) {
            hint({});
            co_return std::nullopt;
        }
        // Board, side to move and size are read together with no await between them, so they
        // describe one moment.
        const int size = c->size;
        const GoBoard board = c->game->board();
        const Stone toMove = c->game->toPlay();
        const std::vector<double> &ownership = *analysis->eval.ownership;
        QString text = BoardBrief::zoneOverview(ownership, size) + QLatin1Char('\n')
                       + BoardBrief::build(board, size, ownership);
        // The last argument is the number of the move about to be played: after 40 moves it is 41.
        const QStringList candidates = GameController::candidateFacts(*analysis, board, size, toMove,
                                                                      int(c->game->moves().size()) + 1);
        if (!candidates.isEmpty())
            text += QStringLiteral("【引擎当前推荐（轮到") + CoachText::color(toMove) + QStringLiteral("棋）】\n")
                    + candidates.join(QString());
        text += co_await whatIf(*c, question, hint);
        // whatIf also returns normally when the controller vanished during a trial, so its text
        // alone does not show that the brief can go on.
        if (!c) {
            hint({});
            co_return std::nullopt;
        }
        hint(QStringLiteral("正在回顾整局…"));
        const auto review = co_await c->ensureLiveReview();
        if (!c) {
            hint({});
            co_return std::nullopt;
        }
        // Entry 0 is the start position, so two entries mean at least one analysed move. Without
        // such a review the brief continues with the sections below.
        if (review && review->size() >= 2) {
            text += c->liveReviewFacts(*review);
            // The worst move takes another awaited engine run, so it is worked out only for
            // questions about the game.
            if (QuestionContext::asksAboutGame(question)) {
                hint(QStringLiteral("正在推演那手棋的得失…"));
                const std::optional<QString> worst = co_await c->worstMoveFacts(*review);
                if (!c) {
                    hint({});
                    co_return std::nullopt;
                }
                if (worst)
                    text += *worst;
            }
        }
        text += c->recentMoveFacts();
        text += c->timelineFacts();
        hint({});
        co_return text;
    } catch (const std::exception &) {
        // A standard exception from any step discards the text gathered so far: the caller gets
        // the whole brief or none.
        hint({});
        co_return std::nullopt;
    }
}

}  // namespace chatcontext
