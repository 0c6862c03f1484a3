#pragma once
// The variation player: a line of at most eight stones shown over the board, stepped by hand or
// played on by its own clock. Every operation answers whether what is shown changed, so that its
// owner tells its listeners once; a step of the clock is announced by advanced().

#include "controller/game_types.h"
#include "core/go_board.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

// The line on show. A fresh value shows nothing.
struct VariationLine {
    std::vector<Point> moves;
    Stone firstColor = Stone::black;
    QString title;
    // Stones shown so far (1..moves.size() while a line is shown).
    int step = 0;
    // Where it stands in the game: the game's move it is shown in place of, whether it is the
    // game's own continuation, and the game's move count before its first stone.
    std::optional<Point> replacedPoint;
    bool isActual = false;
    int offset = 0;

    friend bool operator==(const VariationLine &, const VariationLine &) = default;
};

class VariationPlayer : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t maxStones = 8;

    explicit VariationPlayer(QObject *parent = nullptr);

    const VariationLine &line() const { return line_; }
    bool showing() const { return !line_.moves.empty(); }
    bool playing() const { return clock_.isActive(); }
    // The stones shown so far, numbered from 1, the colours alternating from the first.
    std::vector<NumberedStone> stones() const;

    // The clock's period (ms).
    void setInterval(int ms) { clock_.setInterval(ms); }

    // Shows the first eight of `points` up to `initialStep` (kept within the line) and plays on
    // when `autoPlay`. No points shows nothing. Answers whether a line was shown before.
    bool start(std::vector<Point> points, Stone firstColor, QString title, bool autoPlay, int initialStep);
    // Where the line on show stands in the game.
    void placeInGame(std::optional<Point> replacedPoint, bool isActual, int offset);
    // Shows nothing any more; answers whether a line was shown.
    bool stop();
    // Stepping by hand stops the clock; each answers false when it could not move.
    bool first();
    bool previous();
    bool next();
    bool last();
    // Stops a playing line, or plays it on (from the first stone when it is at its end).
    bool togglePlay();
    // One period of the clock: the next stone, or the clock stops at the last one.
    void tick();

signals:
    void advanced();

private:
    bool stepTo(bool allowed, int step);

    VariationLine line_;
    QTimer clock_;
};
