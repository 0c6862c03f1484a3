#pragma once
// The settings of the game in hand, as the left column and the settings dialog show them: the
// card frame, the section label, the switch card, the opponent card (rank, board size, colour)
// and the stone-label selector. Each view reads the controller in refresh(); each choice calls one
// controller operation and the views redraw from its notification.

#include "ui/shell_icons.h"

#include <QPointer>
#include <QWidget>

class GameController;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

// `_card`: a white rounded card with a faint shadow; its content goes into `column()`.
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCard(QWidget *parent = nullptr);
    QVBoxLayout *column() const { return column_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVBoxLayout *column_;
};

// `_sectionLabel`: a green icon and the title in bold, side by side.
QWidget *sectionLabel(ShellIcon icon, const QString &title, QWidget *parent);

// `_toggleCard`: a card with a hand icon, the title over the subtitle, and a switch.
class ToggleCard : public SettingsCard {
    Q_OBJECT
public:
    ToggleCard(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    QCheckBox *toggle() const { return toggle_; }
    void setValue(bool on);

signals:
    void switched(bool on);

private:
    QCheckBox *toggle_;
};

// Whether the board operations are open: not reviewing, no whole-game analysis, not studying.
bool boardOpsEnabled(const GameController &c);

class OpponentCard : public SettingsCard {
    Q_OBJECT
public:
    explicit OpponentCard(GameController *controller, QWidget *parent = nullptr);
    void refresh();

private:
    QWidget *row(ShellIcon icon, const QString &label, QWidget *control);

    QPointer<GameController> c_;
    QLabel *sectionIcon_;
    QWidget *errorBox_;
    QLabel *errorText_;
    QWidget *rankRow_;
    QComboBox *rank_;
    QComboBox *size_;
    QWidget *colourRow_;
    QAbstractButton *colour_;
};

class StoneLabelRow : public QWidget {
    Q_OBJECT
public:
    StoneLabelRow(GameController *controller, bool dense, QWidget *parent = nullptr);
    void refresh();

private:
    QPointer<GameController> c_;
    QButtonGroup *group_;
};
