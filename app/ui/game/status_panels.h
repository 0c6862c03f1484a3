#pragma once
// The compact status displays: the status card of the left column, the portrait status bar, the
// turn marker they share and the row of quick-action chips.

#include "ui/game/screen_model.h"
#include "ui/kit/card_frame.h"

#include <QWidget>

class FittingLabel;
class QLabel;
class QHBoxLayout;
class Spinner;
class StatusChip;
namespace kit {
class IconButton;
}  // namespace kit

// A stone of the side to move, a timeline mark in review, or a spinner while the AI thinks.
class TurnMark : public QWidget {
    Q_OBJECT
public:
    explicit TurnMark(int side, QWidget *parent = nullptr);
    void refresh(bool thinking, bool reviewing, bool blackToPlay, bool flat = false);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int side_;
    Spinner *spinner_;
    bool reviewing_ = false;
    bool black_ = true;
    bool flat_ = false;
};

// "停止朗读", "隐藏形势", "取消回看", each only while it applies.
class QuickActions : public QWidget {
    Q_OBJECT
public:
    QuickActions(const ScreenActions &actions, QWidget *parent = nullptr);
    void refresh(const ScreenModel &model, bool compact);
    bool empty() const;
    // Keeps the row's height while no chip shows, so that what lies under it never moves.
    void reserveRow();

private:
    StatusChip *stop_;
    StatusChip *territory_;
    StatusChip *lookBack_;
};

// The status card: a CardFrame like the left column's other cards. It and the portrait status bar
// offer "查看结果" once the game is over.
class StatusCard : public CardFrame {
    Q_OBJECT
public:
    StatusCard(const ScreenActions &actions, const std::function<void()> &collapseToRail, QWidget *parent = nullptr);
    void refresh(const ScreenModel &model, bool compactChips);

private:
    TurnMark *mark_;
    FittingLabel *title_;
    QWidget *resultButton_;
    QWidget *leadLine_;
    QLabel *lead_;
    QLabel *captures_;
    QuickActions *chips_;
};

class PortraitStatusBar : public QWidget {
    Q_OBJECT
public:
    PortraitStatusBar(const ScreenActions &actions, std::function<void()> onTap, QWidget *parent = nullptr);
    void refresh(const ScreenModel &model, bool compactChips);

protected:
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    TurnMark *mark_;
    FittingLabel *title_;
    QWidget *resultButton_;
    QLabel *lead_;
    QuickActions *chips_;
    std::function<void()> onTap_;
};

// A small grey label and its value, the card's label lines.
QWidget *labelLine(const QString &label, QLabel **value, QWidget *parent);
