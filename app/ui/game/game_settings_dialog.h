#pragma once
// "对局设置": the opponent card, the move-confirmation switch and the stone-label selector in a
// narrow dialog that redraws on every controller notification.

#include <QPointer>
#include <QWidget>

class GameController;
class OpponentCard;
class StoneLabelRow;
class ToggleCard;

class GameSettingsDialog : public QWidget {
    Q_OBJECT
public:
    explicit GameSettingsDialog(GameController *controller, QWidget *parent = nullptr);
    void refresh();
    QSize sizeHint() const override { return {360, 480}; }

private:
    QPointer<GameController> c_;
    OpponentCard *opponent_;
    ToggleCard *confirm_;
    StoneLabelRow *labels_;
};
