#pragma once
// The buttons every dialog and panel is made of: the flat text button, the action button that
// turns into a spinner while its action runs, and the round icon button. How the keyboard presses
// them is the kit's rule for every button (keyboard_rules.h).

#include "ui/kit/icons.h"
#include "ui/kit/painted_button.h"
#include "ui/kit/theme.h"

#include <QIcon>
#include <QPushButton>
#include <QToolButton>

#include <optional>

class Spinner;

namespace kit {

// A flat button with green text and no frame; a quiet one (a dialog's "取消") has grey text.
QPushButton *textButton(const QString &text, bool quiet = false, QWidget *parent = nullptr);

// An icon for a button, greyed while the button is disabled.
QIcon buttonIcon(Icon icon, theme::Role color);

// A button in one of four looks; while busy a spinner replaces its text and it is disabled.
class ActionButton : public QPushButton {
public:
    enum class Look { filled, outlined, text, danger };
    ActionButton(const QString &text, Look look, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    void setLook(Look look);
    // The label without the spinner's blanking.
    QString label() const { return label_; }
    void setLabel(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    QString label_;
    Look look_;
    bool busy_ = false;
    Spinner *spinner_ = nullptr;
};

// A flat round button with an icon and a tooltip, `side` pixels across.
class IconButton : public PaintedButton {
    Q_OBJECT
public:
    enum class Look {
        onCard,   // a dialog's: grey ink (lighter while disabled), a faint dark disc under the pointer
        onPanel,  // the page's panels: dark green-grey ink, a white disc under the pointer or filled
    };
    IconButton(Icon icon, int side, const QString &tooltip = QString(), Look look = Look::onCard,
               QWidget *parent = nullptr);
    void setIcon(Icon icon);
    // Its own ink in place of the look's.
    void setInk(theme::Role ink);
    // A white disc behind the icon at all times (a button over the board).
    void setFilled(bool filled);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Icon icon_;
    int side_;
    Look look_;
    std::optional<theme::Role> ink_;
    bool filled_ = false;
};

// A round icon button of a dialog in `ink` (a list row's share and delete).
IconButton *iconButton(Icon icon, theme::Role ink, const QString &tooltip, int side = 34);

// A card's button in the style sheet's card look ("cardButton"; compact: "cardButtonCompact"), as
// the chat's cards have them.
QPushButton *cardButton(const QString &text, bool compact, QWidget *parent = nullptr);

// A flat 32-pixel button with a 20-pixel icon and a tooltip (a panel's step back and forth), named.
QToolButton *stepButton(Icon icon, const QString &tooltip, const char *objectName, QWidget *parent = nullptr);
// A 36-pixel-high button with an 18-pixel icon beside its text, as wide as its row gives it, in a
// look of the style sheet, named.
QToolButton *iconTextButton(Icon icon, const QString &text, const char *objectName, const char *look,
                            QWidget *parent = nullptr);
// Enables or disables a stepButton or an iconTextButton, its icon in the accent or greyed.
void setToolButtonEnabled(QToolButton *button, bool enabled);

}  // namespace kit
