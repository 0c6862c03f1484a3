#pragma once
// The texts every dialog is made of: the font of a size and weight, labels drawn in a colour role
// of the theme, the small grey note, the red error line, a drawn icon that is no button, a
// bulleted line, and the thin divider between a dialog's sections.

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

class QFrame;
class QWidget;

namespace kit {

// The application's font at a size in logical pixels and a weight.
QFont font(qreal pixels, int weight = QFont::Normal);

// A label in plain text (never rich text: nicknames, notices, notes and the backend's messages
// pass through here, and rich text would load the images and files they name), drawn in `color`
// on any ground, a white list's too.
QLabel *label(const QString &text, qreal pixels, theme::Role color = theme::Role::onSurface, int weight = QFont::Normal,
              QWidget *parent = nullptr);
// Gives a label made elsewhere the same font and colour.
void styleLabel(QLabel *label, qreal pixels, theme::Role color, int weight = QFont::Normal);

// A small grey note, wrapped: a version line, a card's "生成中…".
QLabel *note(const QString &text, QWidget *parent = nullptr);

// The red line under a form that says what went wrong; hidden while it has nothing to say.
QLabel *errorLine();

// A drawn icon that is no button, as large as an IconButton of the same side draws it.
QLabel *iconLabel(Icon icon, int side, theme::Role ink = theme::Role::secondaryText);

// A list item: a small round dot in `dot`, level with the middle of the label's first line, and
// the label (word-wrapped) beside it. The row takes the label.
QWidget *bulletLine(QLabel *label, theme::Role dot);

// The one-pixel line between a dialog's sections.
QFrame *divider();

// The one-pixel line the style sheet draws by its name ("hairline"), between a card's rows.
QFrame *hairline(QWidget *parent = nullptr);

// A divider with words in its middle, a line on each side ("或使用以下方式登录").
QWidget *dividerWithWords(const QString &words);

// A drawn icon that is no button, `padding` pixels inside its side (a settings row's mark).
QLabel *iconLabel(Icon icon, int side, theme::Role ink, qreal padding, QWidget *parent);

// A section's title in a text dialog: the font the label inherits, bold.
QLabel *sectionTitle(const QString &text, QWidget *parent = nullptr);

// A plain-text label whose look the style sheet gives by its object name (a panel's rows).
QLabel *namedLabel(const QString &text, const char *objectName, QWidget *parent = nullptr);

// A label in one of the style sheet's looks for labels ("body", "muted"), at a size and weight of
// the font it inherits.
QLabel *lookLabel(const QString &text, qreal pixels, int weight, const char *look, QWidget *parent = nullptr);

// A label (or a label of a kind of QLabel: a BalancedLabel) at a size and weight of the font it
// inherits, drawn in a role of the theme: the settings rows' small type by default.
template <typename Label = QLabel>
Label *smallLabel(const QString &text, QWidget *parent, theme::Role color = theme::Role::mutedText,
                  int weight = QFont::Normal, double pixels = 12.5)
{
    auto *label = new Label(text, parent);
    label->setFont(theme::font(label->font(), pixels, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::color(color));
    label->setPalette(palette);
    return label;
}

}  // namespace kit
