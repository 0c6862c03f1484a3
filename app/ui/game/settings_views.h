#pragma once
// The settings dialog's building blocks: the card frame, the section label and the switch card.
// (The opponent card and the stone-label selector are the left column's, in opponent_card.h and
// stone_label_row.h.)

#include "ui/kit/icons.h"

#include <QPointer>
#include <QWidget>

class GameController;
class QAbstractButton;
class QButtonGroup;
class PillSwitch;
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
QWidget *sectionLabel(Icon icon, const QString &title, QWidget *parent);

// `_toggleCard`: a card with a hand icon, the title over the subtitle, and a switch.
class ToggleCard : public SettingsCard {
    Q_OBJECT
public:
    ToggleCard(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    PillSwitch *toggle() const { return toggle_; }
    void setValue(bool on);

signals:
    void switched(bool on);

private:
    PillSwitch *toggle_;
};
