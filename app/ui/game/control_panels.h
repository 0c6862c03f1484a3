#pragma once
// The game's commands in their three places: the control card of the left column, the left rail
// and the portrait action bar. Each refresh sets texts and enabled states from the model.

#include "ui/game/screen_model.h"

#include <QWidget>

#include <map>

class CardButton;
class RailButton;
namespace kit {
class IconButton;
}  // namespace kit
class TurnMark;
class PillSwitch;
class QLabel;

class ControlCard : public QWidget {
    Q_OBJECT
public:
    ControlCard(const ScreenActions &actions, QWidget *parent = nullptr);
    void refresh(const ScreenModel &model);
    CardButton *button(Command command) const { return buttons_.at(command); }
    // Puts the compact stone-label selector under the review button, after a hairline.
    void setStoneLabelRow(QWidget *row);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int labelRowAt_ = 0;
    std::map<Command, CardButton *> buttons_;
    std::map<Command, std::function<void()>> actions_;
    QWidget *confirmRow_;
    QWidget *confirmDivider_;
    PillSwitch *confirmSwitch_;
};

// The rail's and the action bar's buttons for the seven commands.
class CommandButtons {
public:
    void build(const ScreenActions &actions, QWidget *parent);
    void refresh(const ScreenModel &model);
    RailButton *button(Command command) const { return buttons_.at(command); }

private:
    std::map<Command, RailButton *> buttons_;
    std::map<Command, std::function<void()>> actions_;
};

class LeftRail : public QWidget {
    Q_OBJECT
public:
    LeftRail(const ScreenActions &actions, const std::function<void()> &expand, QWidget *parent = nullptr);
    void refresh(const ScreenModel &model, bool showToggle);
    RailButton *button(Command command) const { return buttons_.button(command); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    kit::IconButton *toggle_;
    TurnMark *mark_;
    QLabel *caption_;
    RailButton *result_;
    CommandButtons buttons_;
};

class PortraitActionBar : public QWidget {
    Q_OBJECT
public:
    PortraitActionBar(const ScreenActions &actions, QWidget *parent = nullptr);
    void refresh(const ScreenModel &model);
    RailButton *button(Command command) const { return buttons_.button(command); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    CommandButtons buttons_;
    RailButton *restart_;
    RailButton *next_;
    RailButton *problemUndo_;
    ScreenActions actions_;
};
