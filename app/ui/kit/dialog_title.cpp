/*
 * Assembles the title row from left to right and returns the layout with pointers to the parts a
 * caller may want to change or connect. The labels and the button have no parent until the layout
 * is added to one that belongs to a widget.
 */
#include "ui/kit/dialog_title.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

constexpr int kIconSide = 20;
constexpr int kCloseSide = 32;
// An 18-pixel cross in the 32-pixel button leaves 7 pixels around it that still take the click.
constexpr int kCloseGlyph = 18;

QLabel *text(const QString &value, qreal pixelSize, theme::Role role, int weight)
{
    auto *label = new QLabel(value);
    // Plain text, so that a title containing something like "<b>" is shown literally and not read
    // as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::font(label->font(), pixelSize, weight));
    // The colour goes into a copy of the label's palette, so its other colours stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::color(role));
    label->setPalette(palette);
    return label;
}

QToolButton *closeButton()
{
    auto *close = new QToolButton;
    close->setIcon(makeIcon(Icon::close, theme::color(theme::Role::mutedText), kCloseGlyph, 0,
                            theme::color(theme::Role::disabledText)));
    close->setIconSize(QSize(kCloseGlyph, kCloseGlyph));
    close->setFixedSize(kCloseSide, kCloseSide);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(QStringLiteral("关闭"));
    return close;
}

}  // namespace

DialogTitle dialogTitle(Icon icon, const QString &title, const QString &hint)
{
    DialogTitle row;
    row.layout = new QHBoxLayout;
    row.layout->setContentsMargins(0, 0, 0, 0);
    row.layout->setSpacing(8);
    row.icon = new QLabel;
    row.icon->setPixmap(iconPixmap(icon, theme::color(theme::Role::accent), kIconSide));
    row.icon->setFixedSize(kIconSide, kIconSide);
    row.layout->addWidget(row.icon);
    row.title = text(title, 17, theme::Role::text, QFont::Bold);
    row.layout->addWidget(row.title);
    // Aligned to the bottom, so the 12-pixel hint sits low beside the 17-pixel title and is not
    // centred on it. An empty hint adds no label and no extra spacing.
    if (!hint.isEmpty())
        row.layout->addWidget(text(hint, 12, theme::Role::mutedText, QFont::Normal), 0, Qt::AlignBottom);
    // The stretch takes up the spare width and pushes the close button to the right end.
    row.layout->addStretch(1);
    row.close = closeButton();
    row.layout->addWidget(row.close);
    return row;
}
