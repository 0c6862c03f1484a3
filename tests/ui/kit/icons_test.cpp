#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The icon painted in black into the middle of a transparent image with a margin around its box.
QImage painted(Icon icon, qreal side, const QColor &color = Qt::black, int margin = 4)
{
    QImage image(int(std::ceil(side)) + 2 * margin, int(std::ceil(side)) + 2 * margin,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintIcon(painter, icon, QRectF(margin, margin, side, side), color);
    return image;
}

TEST(IconsTest, EveryIconHasItsDrawingAndFillsPartOfItsSquareAtTheSizesInUse)
{
    // The sizes the views draw at: the chat's info mark, menus, buttons, title rows, the QR mark.
    const qreal sizes[] = {12, 13, 14.56, 16, 18, 20, 22, 24, 26, 56};
    QSet<QString> names;
    for (const Icon icon : allIcons()) {
        const QString name = iconName(icon);
        EXPECT_FALSE(names.contains(name)) << "two icons share " << name.toStdString();
        names.insert(name);
        ASSERT_TRUE(QFile::exists(QStringLiteral(":/assets/icons/%1.svg").arg(name))) << name.toStdString();
        for (const qreal side : sizes) {
            const QImage image = painted(icon, side);
            int ink = 0, outside = 0;
            const QRectF box(4, 4, side, side);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) < 40)
                        continue;
                    ++ink;
                    if (!box.adjusted(-1, -1, 1, 1).contains(QPointF(x + 0.5, y + 0.5)))
                        ++outside;
                }
            // A line icon inks a fair part of its square and nothing beyond it.
            EXPECT_GT(ink, side * side / 25) << name.toStdString() << " at " << side;
            EXPECT_EQ(outside, 0) << name.toStdString() << " at " << side;
        }
    }
    // Every drawing in the set belongs to an icon.
    for (const QString &file : QDir(QStringLiteral(":/assets/icons")).entryList({QStringLiteral("*.svg")}))
        EXPECT_TRUE(names.contains(file.chopped(4))) << file.toStdString() << " has no icon";
}

TEST(IconsTest, TheInkTakesTheColourOfTheRoleItIsDrawnIn)
{
    // The stop mark is a filled square: its middle shows the ink as it is.
    const theme::Role roles[] = {theme::Role::accent, theme::Role::danger, theme::Role::mutedText, theme::Role::surface,
                                 theme::Role::accent};  // the first tint again, from the cache
    for (const theme::Role role : roles) {
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintIcon(painter, Icon::stop, QRectF(0, 0, 24, 24), role);
        painter.end();
        EXPECT_EQ(image.pixelColor(12, 12), theme::color(role)) << theme::colorName(role).toStdString();
        EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);  // outside the square nothing is drawn
    }
    // The alpha of a colour comes through too; marks drawn on a colour keep their own white rim.
    const QImage translucent = painted(Icon::stop, 24, QColor(0x1B, 0x6E, 0x4F, 128), 0);
    EXPECT_NEAR(qAlpha(translucent.pixel(12, 12)), 128, 2);
    const QImage stones = painted(Icon::stones, 24, theme::color(theme::Role::accent), 0);
    EXPECT_EQ(stones.pixelColor(9, 15), theme::color(theme::Role::accent));
    EXPECT_EQ(stones.pixelColor(2, 14), QColor(Qt::white)) << "the front stone's rim";
}

TEST(IconsTest, ButtonIconsAreSharpAtOneAndTwoPixelsPerPoint)
{
    const QIcon icon = makeIcon(Icon::close, theme::Role::mutedText, 20);
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(20, 20)));
    EXPECT_TRUE(sizes.contains(QSize(40, 40)));
    const QIcon greyed = makeIcon(Icon::stop, QColor(Qt::black), 20, 0, QColor(Qt::gray));
    const QImage disabled = greyed.pixmap(QSize(20, 20), 1.0, QIcon::Disabled).toImage();
    EXPECT_EQ(disabled.pixelColor(10, 10).rgb(), QColor(Qt::gray).rgb());
}

}  // namespace
