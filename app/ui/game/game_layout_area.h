#pragma once
// The game screen's layout area under the header and the banner: focus mode, the landscape row
// (left column or rail, the board with its info bar, right column or rail) or the portrait column
// (status bar, board, AI drawer, action bar). Widgets are made once; each refresh sets texts,
// enabled states and geometry, so a focused text field in a panel keeps its focus.

#include "ui/game/screen_layout.h"
#include "ui/game/screen_model.h"

#include <QWidget>

#include <vector>

class BoardView;
class BoardInfoBar;
class ControlCard;
namespace kit {
class IconButton;
}  // namespace kit
class LeftRail;
class PortraitActionBar;
class PortraitStatusBar;
class QLabel;
class QScrollArea;
class RightColumn;
class RightRail;
class StateBars;
class StatusCard;
class StudyPanel;
class TurnMark;
class QVBoxLayout;

class GameLayoutArea : public QWidget {
    Q_OBJECT
public:
    // The screen's own layout state; it lives as long as the screen and is not stored.
    struct Flags {
        bool focusMode = false;
        bool leftRail = false;
        bool rightCollapsed = false;
        double drawerRatio = 0;
        double drawerMax = 0.6;  // written by every portrait pass
        double pageHeight = 0;   // likewise
    };

    GameLayoutArea(const ScreenActions &actions, QWidget *parent = nullptr);

    void refresh(const ScreenModel &model);
    Flags &flags() { return flags_; }
    const Flags &flags() const { return flags_; }
    layout::Arrangement arrangement() const { return arrangement_; }
    // Lays the widgets out again after a flag changed.
    void relayout();

    // The AI panel: shut the portrait drawer, or open it to its usual fraction.
    void collapseAiPanel();
    void expandAiPanel();

    // The board toolbars: the strip (under the right column, or in place of the portrait action
    // bar) and focus mode's stack above the board.
    void setStateBars(StateBars *strip, StateBars *stack);
    // Study mode's panel under the board in portrait (its two-column form).
    void setStudyPortraitPanel(StudyPanel *panel);
    ControlCard *controlCard() const { return controlCard_; }

    BoardView *boardView() const { return board_; }
    RightColumn *rightColumn() const { return right_; }
    // The left column's place for the opponent card, under the control card.
    QVBoxLayout *leftColumnSlot() const { return leftSlot_; }
    // Screen metrics a platform may report; zero here.
    double bottomInset = 0;
    double keyboardInset = 0;

    // Called when the arrangement's shape (landscape/portrait) turns, for the zoom reset.
    std::function<void(layout::Arrangement)> onArrangementChanged;
    std::function<void()> leaveFocusMode;
    // Called by every landscape pass that shows the full left column (not the rail).
    std::function<void()> onFullLeftColumn;
    // Called when the portrait drawer comes to its peek or leaves it (opened, or not portrait).
    std::function<void(bool shut)> onDrawerShutChanged;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildBoard();
    void buildLeftColumn();
    void buildRightColumn();
    void buildPortrait();
    void buildFocusMode();
    void layoutFocus();
    void layoutLandscape();
    void layoutPortrait();
    void layoutStudyPortrait();
    void hideAll();
    void keepFocusFrom(QWidget *gone);
    // The widgets an arrangement may show, and those the current pass placed.
    std::vector<QWidget *> arrangedWidgets() const;
    void place(QWidget *w);
    void dragDrawer(double dy);
    void releaseDrawer(double velocity);

    ScreenModel model_;
    ScreenActions actions_;
    Flags flags_;
    layout::Arrangement arrangement_ = layout::Arrangement::landscape;

    BoardView *board_ = nullptr;
    BoardInfoBar *info_ = nullptr;
    QScrollArea *leftScroll_ = nullptr;
    StatusCard *statusCard_ = nullptr;
    ControlCard *controlCard_ = nullptr;
    QVBoxLayout *leftSlot_ = nullptr;
    LeftRail *leftRail_ = nullptr;
    RightColumn *right_ = nullptr;
    RightRail *rightRail_ = nullptr;
    PortraitStatusBar *portraitStatus_ = nullptr;
    PortraitActionBar *actionBar_ = nullptr;
    class Plain;
    class Drawer;
    Plain *scrim_ = nullptr;
    Plain *tapCatcher_ = nullptr;
    Drawer *drawer_ = nullptr;
    QWidget *drawerHandle_ = nullptr;
    kit::IconButton *drawerClose_ = nullptr;
    QWidget *focusPill_ = nullptr;
    TurnMark *focusMark_ = nullptr;
    QLabel *focusText_ = nullptr;
    kit::IconButton *focusExit_ = nullptr;
    StateBars *stateStrip_ = nullptr;
    StateBars *stateStack_ = nullptr;
    StudyPanel *studyPortrait_ = nullptr;
    std::vector<QWidget *> placed_;
    bool drawerShut_ = false;

    double dragStartY_ = 0;
    double lastDragY_ = 0;
    qint64 lastDragTime_ = 0;
    double dragVelocity_ = 0;
};
