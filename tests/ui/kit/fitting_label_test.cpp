#include "ui/kit/fitting_label.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

qreal pixels(const QFont &font)
{
    return font.pointSizeF() * 96.0 / 72.0;
}

// The status card's title past move 99: whole at its size where there is room, a little smaller
// where there is not, and cut only below the floor.
TEST(FittingLabel, ShrinksToTheFloorBeforeItCuts)
{
    const QFont font = theme::font(QApplication::font(), 14.5, QFont::Bold);
    const QString title = QStringLiteral("轮到黑棋 · 第 121 手");
    const qreal full = QFontMetricsF(font).horizontalAdvance(title);
    struct Case {
        qreal width;
        qreal largest, smallest;  // the fitted size lies in this range
    };
    const Case cases[] = {
        {full + 4, 14.5, 14.5},     // fits: the font as it is
        {full * 0.95, 14.0, 13.0},  // a little short: a size or two smaller
        {full * 0.5, 12.0, 12.0},   // far too short: the floor
    };
    for (const Case &c : cases) {
        const QFont fitted = FittingLabel::fittedFont(font, title, c.width, 12.0);
        EXPECT_GE(pixels(fitted), c.smallest - 1e-6) << c.width;
        EXPECT_LE(pixels(fitted), c.largest + 1e-6) << c.width;
        EXPECT_EQ(fitted.weight(), font.weight());
    }

    FittingLabel label(12.0);
    label.setFont(font);
    label.setFullText(title);
    for (const Case &c : cases) {
        label.resize(int(c.width), 24);
        EXPECT_EQ(label.shownText() == title, c.width > full * 0.9) << c.width;
    }
    EXPECT_EQ(label.toolTip(), title);
}

}  // namespace
