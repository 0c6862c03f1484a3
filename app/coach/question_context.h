#pragma once
// What goes with a question to the coach: the board's context, the tools' context and what the
// question names (points, a move number, the whole game).

#include "core/go_game.h"
#include "engine/engine_types.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

// The text halves of the chat's question context: the board context sent with every question,
// the tool context, and what a question names (board points, a move number, the game as a whole).
class QuestionContext {
public:
    // A move number in a question that no int can hold.
    class NumberTooLarge : public std::runtime_error {
    public:
        NumberTooLarge() : std::runtime_error("move number out of range") {}
    };

    // At most two distinct board points named in the question, in order ("D4", "q16"; not "I5",
    // "AD4" or a row past the board).
    static std::vector<Point> coordsInQuestion(const QString &question, int size);
    // The question asks about mistakes, the review or the course of the game.
    static bool asksAboutGame(const QString &question);
    // The number of the first "第 N 手" in the question, or none; throws NumberTooLarge when N
    // does not fit an int.
    static std::optional<int> nthMove(const QString &question);

    // What the board context reads from the game and the screen.
    struct Board {
        int size = 19;
        double komi = kDefaultKomi;
        bool vsAI = true;
        QString rankLabel;
        Stone humanColor = Stone::black;
        std::vector<Move> moves;
        Stone toPlay = Stone::black;
        int capturedByBlack = 0;
        int capturedByWhite = 0;
        bool isOver = false;
        QString resultText;
        QString situation;  // the controller's situation brief
        bool localProblem = false;
        std::optional<BoardEval> positionEval;
        std::optional<QString> variation;  // the controller's variation brief
        QString events;                    // the controller's events brief
    };
    static QString boardContext(const Board &b);

    // The latest suggestion and evaluation summaries, joined; none when neither exists.
    static std::optional<QString> toolContext(const std::optional<QString> &suggest,
                                              const std::optional<QString> &eval);

    // Where a what-if trial of a named point is made.
    struct Trial {
        std::vector<Point> prefix;
        std::optional<Point> compare;
        std::optional<Stone> color;  // none: the side to move
        QString title;
    };
    // With a variation shown, the trial goes before the variation stone the question names by its
    // label (or before the next stone not shown yet); otherwise in the current position, compared
    // with the engine's first choice.
    struct Shown {
        std::vector<Point> variation;
        Stone variationFirstColor = Stone::black;
        int variationStep = 0;
        int variationOffset = 0;
        std::optional<Point> firstSuggestion;
    };
    static Trial trialFor(const Shown &shown, std::optional<int> nth);
};
