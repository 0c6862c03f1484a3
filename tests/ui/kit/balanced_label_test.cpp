#include "ui/kit/balanced_label.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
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

// A name in 「」 never breaks across lines: at a width that used to split 「撤销 / 结束试下」
// inside it, the text breaks before or after the name.
TEST(BalancedLabel, NamesInCornerBracketsStayOnOneLine)
{
    const QString text = QStringLiteral("试下中：在棋盘上落子推演，用「撤销 / 结束试下」收工");
    const QString kept = keepNamesWhole(text);
    EXPECT_EQ(QString(kept).remove(QChar(0x2060)).replace(QChar(0x00A0), u' '), text);  // reads the same
    EXPECT_EQ(keepNamesWhole(QStringLiteral("没有名字")), QStringLiteral("没有名字"));

    QFont font = QApplication::font();
    font.setPixelSize(13);
    const auto breaksInsideTheName = [&](const QString &shown, int width) {
        QTextLayout layout(shown, font);
        layout.beginLayout();
        QList<int> starts;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            starts << line.textStart();
        }
        layout.endLayout();
        const int open = int(shown.indexOf(u'「'));
        const int close = int(shown.indexOf(u'」'));
        return std::any_of(starts.begin(), starts.end(), [&](int start) { return start > open && start <= close; });
    };
    int splitting = 0;
    for (int width = 120; width <= 420; width += 2) {
        splitting += breaksInsideTheName(text, width) ? 1 : 0;
        EXPECT_FALSE(breaksInsideTheName(kept, width)) << width;
    }
    EXPECT_GT(splitting, 0);  // the plain text does split the name at some widths
}

// A text made of phrases kept whole breaks only between them: the review card's line never
// leaves "领" at the end of one line and "先约 19.5 目" on the next.
TEST(BalancedLabel, PhrasesKeptWholeBreakOnlyBetweenThem)
{
    const QStringList phrases = {QStringLiteral("这手之后："), QStringLiteral("黑棋胜率约 52%，"),
                                 QStringLiteral("黑棋 领先约 19.5 目")};
    QString kept;
    QList<int> boundaries{0};
    for (const QString &phrase : phrases) {
        kept += keepWhole(phrase);
        boundaries << int(kept.size());
    }
    EXPECT_EQ(QString(kept).remove(QChar(0x2060)).replace(QChar(0x00A0), u' '), phrases.join(QString()));
    QFont font = QApplication::font();
    font.setPixelSize(13);
    for (int width = 100; width <= 420; width += 2) {
        QTextLayout layout(kept, font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            EXPECT_TRUE(boundaries.contains(line.textStart())) << width << " " << line.textStart();
        }
        layout.endLayout();
    }
}

// Paragraphs are balanced each on its own: a first paragraph that would leave "早。" alone on its
// last line gets a fuller last line, however the second paragraph wraps.
TEST(BalancedLabel, EachParagraphLosesItsShortTail)
{
    const QString first =
        QStringLiteral("棋局还在进行中，目前 黑棋 略优（领先约 15.7 目、胜率 55%），但差距还在能追回的范围内，"
                       "现在下结论为时尚早。");
    const QString second = QStringLiteral("继续下完，或者等一方明显占优时再判。想随时了解形势，可以用「形势判断」。");
    const QString text = first + QStringLiteral("\n\n") + second;
    QFont font = QApplication::font();
    font.setPixelSize(14);
    const auto lastLineLength = [&](const QString &paragraph, int width) {
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        int length = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            length = line.textLength();
        }
        layout.endLayout();
        return length;
    };
    int tails = 0;
    for (int width = 300; width <= 440; width += 2) {
        if (lastLineLength(first, width) > 2)
            continue;
        ++tails;
        const int balanced = BalancedLabel::balancedWidth(text, font, width);
        EXPECT_GT(lastLineLength(first, balanced), 2) << width;
        EXPECT_EQ(lines(first, font, balanced), lines(first, font, width)) << width;
        EXPECT_EQ(lines(second, font, balanced), lines(second, font, width)) << width;
    }
    EXPECT_GT(tails, 0);
}
