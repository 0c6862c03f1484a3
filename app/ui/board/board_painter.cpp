// BoardPainter's drawing, back to front.
#include "ui/board/board_painter.h"

#include "ui/kit/theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

using theme::Role;

QColor role(Role r)
{
    return theme::color(r);
}

QColor withAlpha(QColor c, qreal opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// A filled circle whose edge fades like a Gaussian blur of the given sigma.
void softCircle(QPainter &p, QPointF centre, double radius, QColor color, double sigma)
{
    const double outer = radius + 2 * sigma;
    QRadialGradient g(centre, outer);
    const double inner = std::max(0.0, radius - 2 * sigma) / outer;
    g.setColorAt(0, color);
    g.setColorAt(inner, color);
    g.setColorAt(radius / outer, withAlpha(color, color.alphaF() * 0.5));
    g.setColorAt(1, withAlpha(color, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, outer, outer);
}

void disc(QPainter &p, QPointF centre, double radius, QColor color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, radius, radius);
}

void ring(QPainter &p, QPointF centre, double radius)
{
    p.setPen(QPen(role(Role::warning), 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
}

QColor textOn(Stone stone)
{
    return stone == Stone::black ? role(Role::stoneWhite) : theme::color(Role::shadow, 0xDD);
}

// A soft shadow of the rounded rectangle `rect` (corner radius `corner`), fading like a Gaussian
// of the given sigma outside its edge: gradients along the sides and around the corners, so it
// shows no bands at any size.
void softRectShadow(QPainter &p, const QRectF &rect, double corner, QColor color, double sigma)
{
    const double reach = corner + 3 * sigma;
    const QRectF core = rect.adjusted(corner, corner, -corner, -corner);
    auto stops = [&](QGradient &g) {
        g.setColorAt(0, color);
        for (int i = 0; i <= 8; ++i) {
            const double d = 3 * sigma * i / 8;  // distance beyond the rounded edge
            g.setColorAt((corner + d) / reach,
                         withAlpha(color, color.alphaF() * std::exp(-d * d / (2 * sigma * sigma))));
        }
        g.setColorAt(1, withAlpha(color, 0));
    };
    p.save();
    // Pieces meet on shared edges: unantialiased, they neither overlap nor leave a seam.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.fillRect(core, color);
    // The four sides: a linear fade from the core's edge outwards.
    const struct {
        QRectF band;
        QPointF from, to;
    } sides[] = {
        {QRectF(core.left(), core.top() - reach, core.width(), reach), {0, core.top()}, {0, core.top() - reach}},
        {QRectF(core.left(), core.bottom(), core.width(), reach), {0, core.bottom()}, {0, core.bottom() + reach}},
        {QRectF(core.left() - reach, core.top(), reach, core.height()), {core.left(), 0}, {core.left() - reach, 0}},
        {QRectF(core.right(), core.top(), reach, core.height()), {core.right(), 0}, {core.right() + reach, 0}},
    };
    for (const auto &side : sides) {
        QLinearGradient g(side.from, side.to);
        stops(g);
        p.fillRect(side.band, g);
    }
    // The four corners: a radial fade around the core's corner.
    for (const QPointF &c : {core.topLeft(), core.topRight(), core.bottomLeft(), core.bottomRight()}) {
        QRadialGradient g(c, reach);
        stops(g);
        const QRectF quarter(c.x() < core.center().x() ? c.x() - reach : c.x(),
                             c.y() < core.center().y() ? c.y() - reach : c.y(), reach, reach);
        p.fillRect(quarter, g);
    }
    p.restore();
}

}  // namespace

namespace {

// One stone with its shadow and highlight, drawn at the origin.
void paintStoneAt(QPainter &p, QPointF c, Stone color, double r)
{
    const bool black = color == Stone::black;
    softCircle(p, c + QPointF(0.08 * r, 0.14 * r), r, theme::color(Role::shadow, 77), 2.2);

    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QRadialGradient body(c, r, QPointF(c.x() - 0.35 * r, c.y() - 0.4 * r));
    if (black) {
        body.setColorAt(0, role(Role::stoneBlackShine));
        body.setColorAt(0.55, role(Role::stoneBlack));
        body.setColorAt(1, role(Role::shadow));
    } else {
        body.setColorAt(0, role(Role::stoneWhite));
        body.setColorAt(0.6, role(Role::stoneWhiteShade));
        body.setColorAt(1, role(Role::stoneWhiteEdge));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(box);
    if (!black) {
        p.setPen(QPen(role(Role::stoneOutline), 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box);
    }
    softCircle(p, c + QPointF(-0.32 * r, -0.38 * r), 0.26 * r, withAlpha(role(Role::stoneWhite), black ? 0.32 : 0.85),
               1.0);
}

// A stone's picture for one colour, radius and pixel ratio. Gradient discs with soft edges cost
// far more than copying a picture, and a full board has 361 of them; the pictures depend on
// nothing but these three numbers, so they are kept for the next paint.
const QImage &stoneSprite(Stone color, double r, qreal ratio)
{
    struct Entry {
        Stone color;
        int radiusKey;
        qreal ratio;
        QImage image;
    };
    static std::vector<Entry> sprites;
    const int key = int(std::lround(r * 8));
    for (const Entry &e : sprites)
        if (e.color == color && e.radiusKey == key && e.ratio == ratio)
            return e.image;
    if (sprites.size() >= 12)  // a handful of board sizes and radii at a time
        sprites.erase(sprites.begin());
    const double half = std::ceil(1.2 * r + 6);
    QImage image(QSize(int(2 * half * ratio), int(2 * half * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintStoneAt(p, QPointF(half, half), color, r);
    p.end();
    sprites.push_back({color, key, ratio, std::move(image)});
    return sprites.back().image;
}

}  // namespace

void BoardPainter::drawStone(QPainter &p, QPointF c, Stone color, double r)
{
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QImage &sprite = stoneSprite(color, r, ratio);
    const double half = sprite.width() / ratio / 2;
    p.drawImage(QPointF(c.x() - half, c.y() - half), sprite);
}

void BoardPainter::drawText(QPainter &p, const QString &text, QPointF centre, double fontSize, QColor color, int weight)
{
    static QFont base = QApplication::font();
    static QFont last;
    static double lastSize = -1;
    static int lastWeight = -1;
    if (fontSize != lastSize || weight != lastWeight || base != QApplication::font()) {
        base = QApplication::font();
        last = theme::font(base, fontSize, weight);
        lastSize = fontSize;
        lastWeight = weight;
    }
    p.setFont(last);
    p.setPen(color);
    const double w = std::max(fontSize * double(text.size()) * 2, 40.0);
    const double h = std::max(fontSize * 3, 20.0);
    p.drawText(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h), Qt::AlignCenter | Qt::TextSingleLine, text);
}

namespace {

using Geometry = BoardPainter::Geometry;

// The board without its stones: the shadow under a board smaller than its box (`boxSide`), the
// wood, the grid, the star points and the coordinates on the top and left edges.
void paintWood(QPainter &p, const Geometry &g, double boxSide, int n)
{
    const double gridEnd = g.margin + (n - 1) * g.cell;
    const QRectF square(0, 0, g.side, g.side);
    if (g.side < boxSide - 0.5)
        softRectShadow(p, square.translated(0, 6), 6, theme::color(Role::shadow, 0x44), 10);

    QLinearGradient wood(square.topLeft(), square.bottomRight());
    wood.setColorAt(0, role(Role::boardWoodLight));
    wood.setColorAt(1, role(Role::boardWoodDark));
    QPainterPath rounded;
    rounded.addRoundedRect(square, 6, 6);
    p.fillPath(rounded, wood);

    const QColor ink = role(Role::boardInk);
    p.setPen(QPen(ink, 1));
    for (int i = 0; i < n; ++i) {
        const double at = g.margin + i * g.cell;
        p.drawLine(QPointF(g.margin, at), QPointF(gridEnd, at));
        p.drawLine(QPointF(at, g.margin), QPointF(at, gridEnd));
    }
    for (const Point pt : BoardPainter::starPoints(n))
        disc(p, g.at(pt.x, pt.y), std::max(0.11 * g.cell, 1.6), ink);

    const QString letters = BoardPainter::columnLabels(n);
    for (int i = 0; i < n; ++i) {
        BoardPainter::drawText(p, letters.mid(i, 1), {g.margin + i * g.cell, 0.42 * g.margin}, 0.32 * g.cell);
        BoardPainter::drawText(p, QString::number(n - i), {0.42 * g.margin, g.margin + i * g.cell}, 0.32 * g.cell);
    }
}

// The ownership's squares, under the stones.
void paintOwnership(QPainter &p, const Geometry &g, int n, const std::vector<double> &ownership)
{
    if (int(ownership.size()) != n * n)
        return;
    const double half = 0.15 * g.cell;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < n * n; ++i) {
        const double v = ownership[i];
        if (v == 0 || std::abs(v) < 0.25)
            continue;
        const QPointF c = g.at(i % n, i / n);
        p.fillRect(QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half),
                   withAlpha(v > 0 ? role(Role::shadow) : role(Role::stoneWhite), 0.95));
    }
}

// The stones, the cross on the game move a variation replaces and the last move's dot.
void paintStones(QPainter &p, const Geometry &g, double r, const BoardPainter::Input &in)
{
    const GoBoard &board = *in.board;
    const int n = board.size();
    const auto cells = board.cells();
    for (int i = 0; i < n * n; ++i)
        if (cells[i] != Stone::empty)
            BoardPainter::drawStone(p, g.at(i % n, i / n), cells[i], r);

    if (in.replacedPoint) {
        const QPointF c = g.at(in.replacedPoint->x, in.replacedPoint->y);
        const double d = 0.55 * r;
        p.setPen(QPen(role(Role::warning), 0.22 * r, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
        p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
    }

    if (in.lastMove) {
        const Stone under = board.stoneAt(in.lastMove->x, in.lastMove->y);
        disc(p, g.at(in.lastMove->x, in.lastMove->y), 0.28 * r,
             under == Stone::black ? withAlpha(role(Role::stoneWhite), 0.92) : role(Role::warning));
    }
}

// The engine's suggestions, and the pinned ones (faded on an occupied point).
void paintSuggestions(QPainter &p, const Geometry &g, double r, const BoardPainter::Input &in)
{
    if (in.suggestions)
        for (const BoardPainter::Suggestion &sg : *in.suggestions) {
            const QPointF c = g.at(sg.point.x, sg.point.y);
            disc(p, c, 0.92 * r, withAlpha(role(Role::accent), 0.9));
            BoardPainter::drawText(p, QString::number(sg.order + 1), c, 0.95 * r, role(Role::onAccent), 700);
        }
    if (in.pinned)
        for (const BoardPainter::Pinned &pin : *in.pinned) {
            const QPointF c = g.at(pin.point.x, pin.point.y);
            const Stone under = in.board->stoneAt(pin.point.x, pin.point.y);
            disc(p, c, 0.92 * r, withAlpha(role(Role::boardPinned), under == Stone::empty ? 0.92 : 0.45));
            BoardPainter::drawText(p, QString::number(pin.order + 1), c, 0.95 * r,
                                   under == Stone::white ? role(Role::boardPinnedInk) : role(Role::onAccent), 800);
        }
}

// A variation's stones with their numbers, a ring on the last.
void paintVariation(QPainter &p, const Geometry &g, double r, const std::vector<BoardPainter::VariationStone> &stones)
{
    for (const BoardPainter::VariationStone &v : stones) {
        const QPointF c = g.at(v.point.x, v.point.y);
        BoardPainter::drawStone(p, c, v.color, r);
        BoardPainter::drawText(p, QString::number(v.step), c, 0.9 * r, textOn(v.color), 700);
    }
    if (!stones.empty())
        ring(p, g.at(stones.back().point.x, stones.back().point.y), 1.08 * r);
}

// The labels and the move numbers on stones; a point without a stone shows neither.
void paintStoneTexts(QPainter &p, const Geometry &g, double r, const BoardPainter::Input &in)
{
    const GoBoard &board = *in.board;
    if (in.labels)
        for (const BoardPainter::Label &label : *in.labels) {
            const Stone under = board.stoneAt(label.point.x, label.point.y);
            if (under == Stone::empty)
                continue;
            const auto length = label.text.size();
            const double fontSize = length <= 1 ? 0.95 * r : length == 2 ? 0.85 * r : 0.62 * r;
            BoardPainter::drawText(p, label.text, g.at(label.point.x, label.point.y), fontSize, textOn(under), 600);
        }
    if (in.moveNumbers)
        for (const BoardPainter::NumberMark &mark : *in.moveNumbers) {
            const Stone under = board.stoneAt(mark.point.x, mark.point.y);
            if (under == Stone::empty)
                continue;
            BoardPainter::drawText(p, QString::number(mark.step), g.at(mark.point.x, mark.point.y), 0.9 * r,
                                   textOn(under), 700);
        }
}

// The ghost of a move awaiting confirmation, with a ring.
void paintPending(QPainter &p, const Geometry &g, double r, Point point, Stone color)
{
    const QPointF c = g.at(point.x, point.y);
    p.save();
    p.setClipRect(QRectF(c.x() - 2 * r, c.y() - 2 * r, 4 * r, 4 * r));
    p.setOpacity(0.5);
    BoardPainter::drawStone(p, c, color, r);
    p.restore();
    ring(p, c, 1.08 * r);
}

}  // namespace

// Back to front: the wood, the ownership, the stones and their marks, the suggestions, a
// variation, the texts on stones, and the move awaiting confirmation over everything.
void BoardPainter::paint(QPainter &p, QSizeF size) const
{
    if (!in_.board)
        return;
    const int n = in_.board->size();
    const Geometry g = geometry(size, n);
    const double r = 0.46 * g.cell;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(g.origin);
    paintWood(p, g, std::min(size.width(), size.height()), n);
    if (in_.ownership)
        paintOwnership(p, g, n, *in_.ownership);
    paintStones(p, g, r, in_);
    paintSuggestions(p, g, r, in_);
    if (in_.variation)
        paintVariation(p, g, r, *in_.variation);
    paintStoneTexts(p, g, r, in_);
    if (in_.pendingPoint)
        paintPending(p, g, r, *in_.pendingPoint, in_.pendingColor);
    p.restore();
}
