/*
 * Builds the small text, icon and line widgets of a dialog and returns each as a plain pointer,
 * owned by no one until a parent is passed in or a layout takes it. label() creates a QLabel and
 * styleLabel() gives it text format, font and colour; note(), errorLine() and dividerWithWords()
 * go through this pair and so show plain text too. Theme colours are read once, while a widget is
 * built, except by the bullet's dot, which reads its colour at each paint.
 */
#include "ui/kit/labels.h"

#include "ui/kit/style_sheet.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kit {

namespace {

constexpr qreal kGlyphShare = 0.56;  // of an icon's side, as the round icon button draws it

// The dot of a list item, drawn where the first line of its label has its middle.
class BulletDot : public QWidget {
public:
    // Only the width is fixed: the row's layout stretches the dot to the label's height, so both
    // share a top edge and a y measured in the label holds here too.
    BulletDot(QLabel *label, theme::Role colour) : label_(label), colour_(colour) { setFixedWidth(14); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QFontMetricsF metrics(label_->font());
        // With no top margin and a line height of 16 the dot's centre is at 8, however many lines
        // the label wraps into.
        const qreal y = label_->contentsMargins().top() + metrics.height() / 2;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::color(colour_));
        painter.drawEllipse(QPointF(4, y), 3, 3);
    }

private:
    // Not owned, and read at each paint, so the label must live as long as the dot; bulletLine()
    // makes both children of one row.
    QLabel *label_;
    theme::Role colour_;
};

}  // namespace

QFont font(qreal pixels, int weight)
{
    // Starts from the application's font, not a widget's, so a font set on a parent has no effect
    // here.
    return theme::font(QApplication::font(), pixels, weight);
}

QLabel *label(const QString &text, qreal pixels, theme::Role color, int weight, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    styleLabel(l, pixels, color, weight);
    return l;
}

void styleLabel(QLabel *l, qreal pixels, theme::Role color, int weight)
{
    l->setTextFormat(Qt::PlainText);
    l->setFont(font(pixels, weight));
    // A changed copy goes back, which keeps the label's other palette colours.
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, theme::color(color));
    l->setPalette(palette);
    // Drawn in that colour also on a white list (a Base background would make it draw in Text).
    l->setForegroundRole(QPalette::WindowText);
    // Where a rule of the style sheet colours labels (inside a styled button), the sheet's look of
    // the same role holds.
    if (color == theme::Role::mutedText)
        theme::setLook(l, "muted");
    else if (color == theme::Role::danger)
        theme::setLook(l, "danger");
    else if (color == theme::Role::accent)
        theme::setLook(l, "accent");
}

QLabel *note(const QString &text, QWidget *parent)
{
    QLabel *l = label(text, 12, theme::Role::mutedText, QFont::Normal, parent);
    l->setWordWrap(true);
    return l;
}

QLabel *errorLine()
{
    QLabel *line = label(QString(), 13, theme::Role::danger);
    line->setObjectName(QStringLiteral("errorLine"));
    line->setWordWrap(true);
    // Hidden explicitly, it stays out of sight when its parent is shown; setting a text is not
    // enough, the caller must also show it.
    line->hide();
    return line;
}

QLabel *iconLabel(Icon icon, int side, theme::Role ink)
{
    auto *drawn = new QLabel;
    drawn->setFixedSize(side, side);
    // For a side of 32 the padding is 32 * 0.44 / 2 = 7.04, which leaves 17.92 pixels, 0.56 of the
    // side, for the glyph.
    drawn->setPixmap(iconPixmap(icon, theme::color(ink), side, side * (1 - kGlyphShare) / 2));
    return drawn;
}

QWidget *bulletLine(QLabel *label, theme::Role dot)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(new BulletDot(label, dot));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return line;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    // A plain QFrame has no frame shape and paints nothing by itself; this fill with the Window
    // colour is the whole line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, theme::color(theme::Role::surfaceWarm));
    line->setPalette(palette);
    return line;
}

QFrame *hairline(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setObjectName(QStringLiteral("hairline"));
    return line;
}

QWidget *dividerWithWords(const QString &words)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto line = [] {
        auto *l = new QFrame;
        l->setFrameShape(QFrame::HLine);
        l->setObjectName(QStringLiteral("loginDividerLine"));
        return l;
    };
    // Both lines have stretch 1 and the words none, so the words stay centred while the lines
    // share the spare width.
    layout->addWidget(line(), 1);
    layout->addWidget(label(words, 12, theme::Role::mutedText));
    layout->addWidget(line(), 1);
    return row;
}

QLabel *iconLabel(Icon icon, int side, theme::Role ink, qreal padding, QWidget *parent)
{
    auto *drawn = new QLabel(parent);
    drawn->setPixmap(iconPixmap(icon, theme::color(ink), side, padding));
    drawn->setFixedSize(side, side);
    return drawn;
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    return title;
}

QLabel *namedLabel(const QString &text, const char *objectName, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // A record's own result and the AI's explanation pass through here: plain text only.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QString::fromLatin1(objectName));
    return l;
}

QLabel *lookLabel(const QString &text, qreal pixels, int weight, const char *look, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Resizes the font the label already has, unlike font(), which starts from the application's.
    l->setFont(theme::font(l->font(), pixels, weight));
    theme::setLook(l, look);
    return l;
}

}  // namespace kit
