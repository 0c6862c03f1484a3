/*
 * Holds one line of moves and a step counter, and derives the visible stones from the two on
 * demand. Stepping by hand and the clock only move the counter. Operations called by the owner
 * report a change through their return value, the clock through a signal. placeInGame must come
 * after start, because start resets the whole line, its place in the game included.
 */
#include "controller/variation_player.h"

#include <algorithm>

VariationPlayer::VariationPlayer(QObject *parent) : QObject(parent)
{
    clock_.setInterval(750);
    connect(&clock_, &QTimer::timeout, this, &VariationPlayer::tick);
}

std::vector<NumberedStone> VariationPlayer::stones() const
{
    std::vector<NumberedStone> stones;
    const int shown = std::min(line_.step, int(line_.moves.size()));
    Stone colour = line_.firstColor;
    for (int i = 0; i < shown; ++i) {
        stones.push_back({colour, line_.moves[std::size_t(i)], i + 1});
        colour = opponent(colour);
    }
    return stones;
}

bool VariationPlayer::start(std::vector<Point> points, Stone firstColor, QString title, bool autoPlay, int initialStep)
{
    // Stopping first gives the answer about the earlier line and leaves none of its fields or its
    // clock behind.
    const bool wasShowing = stop();
    if (points.empty())
        return wasShowing;
    if (points.size() > maxStones)
        points.resize(maxStones);
    // The size is read before the points are moved away. With eight points, a step of 0 becomes 1
    // and a step of 12 becomes 8.
    line_.step = std::clamp(initialStep, 1, int(points.size()));
    line_.moves = std::move(points);
    line_.firstColor = firstColor;
    line_.title = std::move(title);
    if (autoPlay && line_.step < int(line_.moves.size()))
        clock_.start();
    return wasShowing;
}

void VariationPlayer::placeInGame(std::optional<Point> replacedPoint, bool isActual, int offset)
{
    line_.replacedPoint = replacedPoint;
    line_.isActual = isActual;
    line_.offset = offset;
}

bool VariationPlayer::stop()
{
    clock_.stop();
    const bool wasShowing = showing();
    line_ = VariationLine{};
    return wasShowing;
}

bool VariationPlayer::stepTo(bool allowed, int step)
{
    // A refused step leaves the clock running.
    if (!showing() || !allowed)
        return false;
    clock_.stop();
    line_.step = step;
    return true;
}

bool VariationPlayer::first()
{
    return stepTo(line_.step > 1, 1);
}

bool VariationPlayer::previous()
{
    return stepTo(line_.step > 1, line_.step - 1);
}

bool VariationPlayer::next()
{
    return stepTo(line_.step < int(line_.moves.size()), line_.step + 1);
}

bool VariationPlayer::last()
{
    return stepTo(line_.step < int(line_.moves.size()), int(line_.moves.size()));
}

bool VariationPlayer::togglePlay()
{
    if (!showing())
        return false;
    if (playing()) {
        clock_.stop();
        return true;
    }
    if (line_.step >= int(line_.moves.size()))
        line_.step = 1;
    clock_.start();
    return true;
}

void VariationPlayer::tick()
{
    if (!playing())
        return;
    // With three moves from step 1, two ticks show stones 2 and 3 and the third stops the clock.
    // That last one is announced too, since playing() has changed.
    if (line_.step < int(line_.moves.size()))
        ++line_.step;
    else
        clock_.stop();
    emit advanced();
}
