/*
 * Copies the game controller's present state into a plain QuestionContext::Board and lets
 * QuestionContext turn it into text, so the wording code needs no controller. It only reads the
 * controller.
 */
#include "controller/board_context.h"

#include "coach/question_context.h"

namespace chat_context {

QString boardContext(const GameController &c)
{
    QuestionContext::Board b;
    b.size = c.size();
    b.komi = c.komi();
    b.vsAI = c.mode() == GameMode::vsAI;
    b.rankLabel = c.rank().label;
    b.humanColor = c.humanColor();
    b.moves = c.game()->moves();
    b.toPlay = c.game()->toPlay();
    b.capturedByBlack = c.capturedByBlack();
    b.capturedByWhite = c.capturedByWhite();
    // The result text is asked for only once the game is over; until then the field keeps its
    // default.
    b.isOver = c.isOver();
    if (b.isOver)
        b.resultText = c.resultText();
    b.situation = c.situationBrief();
    b.localProblem = c.isLocalProblem();
    b.positionEval = c.positionEval();
    b.variation = c.variationBrief();
    b.events = c.eventsBrief();
    return QuestionContext::boardContext(b);
}

}  // namespace chat_context
