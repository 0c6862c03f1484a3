#pragma once
// The texts of the facts the coach is given about a game: loss grades, candidate moves, the
// position's brief and the review's summary, as pure functions.

#include "coach/board_brief.h"
#include "coach/move_facts.h"
#include "core/go_game.h"
#include "engine/engine_types.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The text halves of the game controller's fact sheets: pure functions over the engine's
// records and the controller's state, handed in as values.
class FactSheets {
public:
    // "恶手", "失误" or "小亏": the review's severity of the loss (review_rules::lossSeverity).
    static QString lossGrade(double winrateLoss, double scoreLoss);
    // "第 12 手 黑 D4：胜率 −15%、约 −5 目（恶手）".
    static QString lossItem(const MoveAnalysis &entry, int size);

    // One text per candidate of the analysis, in the engine's order.
    static QStringList candidateFacts(const PositionAnalysis &analysis, const GoBoard &board, int size, Stone toMove,
                                      int nextMove);
    // The zone overview, the board brief and, with candidates, the most urgent move.
    static QString evalFacts(const OwnershipMap &ownership, const GoBoard &board, int size,
                             const std::optional<PositionAnalysis> &deep, Stone toMove, int nextMove);

    // The entry (index into the analyses, after the start) of the focus colour's biggest mistake:
    // a stone losing at least 0.05 of win rate and 2 points; the earlier one on a tie.
    static std::optional<std::size_t> worstMoveIndex(const std::vector<MoveAnalysis> &analyses,
                                                     std::optional<Stone> focus);
    // The whole-game review over the analyses (entry 0 the start); empty below two entries.
    static QString reviewFacts(const std::vector<MoveAnalysis> &analyses, int moveCount, std::optional<Stone> focus,
                               int size);

    // True for set-up stones numbering 1 to 24 on the board within a box narrower than 8 both ways.
    static bool isLocalProblem(bool hasSetup, const GoBoard &board);
    static int countStones(const GoBoard &board, Stone color);

    // Where the user is: the mode, the move, the end of the game and the trial moves.
    struct Situation {
        bool hasSetup = false;
        int blackStones = 0;
        int whiteStones = 0;
        int moveCount = 0;
        Stone toPlay = Stone::black;
        bool vsAI = true;
        QString rankLabel;
        Stone humanColor = Stone::black;
        bool isOver = false;
        std::optional<Stone> resignedColor;
        bool endedByPasses = false;
        QString resultText;  // the game's result sentence, for an end other than resignation or passes
        bool trialActive = false;
        int trialStart = 0;
        std::vector<Move> moves;             // the whole game, for the trial moves
        std::vector<MoveAnalysis> analyses;  // the live review's entries, entry i after move i
        int size = 19;
    };
    static QString situationBrief(const Situation &s);

    // The variation shown on the board.
    struct Variation {
        std::vector<Point> moves;
        Stone firstColor = Stone::black;
        QString title;
        int step = 0;
        int offset = 0;
        int size = 19;
    };
    static std::optional<QString> variationBrief(const Variation &v);

    // The answer of a what-if trial, from the asked evaluation and the optional comparison.
    struct WhatIf {
        QString asked;               // display coordinate X
        QString title;               // the position, e.g. "当前局面"
        Stone color = Stone::black;  // colour of the asked move
        BoardEval askedEval;
        std::optional<QString> compared;  // display coordinate Y
        std::optional<BoardEval> comparedEval;
        GoBoard board{19};  // the board the moves were tried on
        int size = 19;
    };
    static QString whatIfText(const WhatIf &w);
    static QString whatIfOccupied(const QString &asked, const QString &title);
    static QString whatIfIllegal(const QString &asked, const QString &title, Stone color);
};
