#include "ui/kit/balanced_label.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

int lines(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    const QRect box = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    return (box.height() + metrics.leading()) / metrics.lineSpacing();
}

TEST(BalancedLabel, WrapsNarrowerWithoutAddingALine)
{
    QFont font = QApplication::font();
    font.setPixelSize(14);
    const QString hint = QStringLiteral("标手数看顺序；标坐标好对上 AI 讲解里的 D16");
    const int full = QFontMetrics(font).horizontalAdvance(hint);
    struct Case {
        int width;
        bool narrower;
    };
    // One line stays as wide as it is; a line with a short tail moves words down to it.
    const Case cases[] = {{full + 10, false}, {full - 8, true}, {full * 2 / 3, true}};
    for (const Case &c : cases) {
        const int balanced = BalancedLabel::balancedWidth(hint, font, c.width);
        EXPECT_LE(balanced, c.width) << c.width;
        EXPECT_EQ(balanced < c.width, c.narrower) << c.width;
        EXPECT_EQ(lines(hint, font, balanced), lines(hint, font, c.width)) << c.width;
    }
}

TEST(BalancedLabel, TheSpareWidthBecomesAMargin)
{
    BalancedLabel left(QStringLiteral("成长报告只统计分出胜负的局；下到一半的半局仍在「对局历史」里，随时可以回看。"));
    left.resize(300, 80);
    left.show();
    EXPECT_EQ(left.contentsMargins().left(), 0);
    EXPECT_GT(left.contentsMargins().right(), 0);

    BalancedLabel centred(left.text());
    centred.setAlignment(Qt::AlignCenter);
    centred.resize(300, 80);
    centred.show();
    EXPECT_GT(centred.contentsMargins().left(), 0);
    EXPECT_LE(std::abs(centred.contentsMargins().left() - centred.contentsMargins().right()), 1);
}

}  // namespace
